// SPDX-License-Identifier: MIT
#include "imageio/photo_metadata.h"

#include <exiv2/exiv2.hpp>

#include <mutex>
#include <stdexcept>
#include <string>

namespace photo_metadata {
namespace {

// The literal keeps its embedded zeros, so the EXIF header is six bytes and the Photoshop header
// fourteen, and `startsWith` matches the zeros too.
const QByteArray EXIF_HEADER = QByteArrayLiteral("Exif\0\0");
const QByteArray PHOTOSHOP_HEADER = QByteArrayLiteral("Photoshop 3.0\0");

const Exiv2::byte* bytes(const QByteArray& block) {
    return reinterpret_cast<const Exiv2::byte*>(block.constData());
}

QString text_of(const Exiv2::Metadatum& datum) {
    // Trimmed, so a field of spaces counts as empty.
    return QString::fromStdString(datum.toString()).trimmed();
}

template <typename Key, typename Data> QString text_at(const Data& data, const char* key) {
    const auto it = data.findKey(Key(key));
    // An empty string when the key is absent.
    return it == data.end() ? QString() : text_of(*it);
}

// exiv2 throws on malformed input and may throw from the standard library below it.
template <typename Fn> bool guarded(Fn fn) {
    try {
        fn();
        return true;
    } catch (...) {
        return false;
    }
}

// Strips the optional header. Fewer than 8 bytes cannot hold a TIFF header and give empty data.
// After a throw, anything already decoded is cleared, so callers see all or nothing. `order` is
// written only on success.
Exiv2::ExifData decode_exif(const QByteArray& block, Exiv2::ByteOrder* order = nullptr) {
    Exiv2::ExifData exif;
    const QByteArray tiff = block.startsWith(EXIF_HEADER) ? block.mid(EXIF_HEADER.size()) : block;
    if (tiff.size() < 8) return exif;
    if (!guarded([&] {
            const Exiv2::ByteOrder found =
                Exiv2::ExifParser::decode(exif, bytes(tiff), uint32_t(tiff.size()));
            if (order) *order = found;
        }))
        exif.clear();
    return exif;
}

Exiv2::XmpData decode_xmp(const QByteArray& packet) {
    Exiv2::XmpData xmp;
    // A packet of whitespace alone never reaches the parser.
    if (packet.trimmed().isEmpty()) return xmp;
    if (!guarded([&] {
            // A non-zero result or a throw both leave the data empty.
            if (Exiv2::XmpParser::decode(xmp, packet.toStdString()) != 0) xmp.clear();
        }))
        xmp.clear();
    return xmp;
}

// The IPTC datasets of a Photoshop resource block, or of bare datasets (0x1C first).
Exiv2::IptcData decode_iptc(const QByteArray& block) {
    Exiv2::IptcData iptc;
    QByteArray data =
        block.startsWith(PHOTOSHOP_HEADER) ? block.mid(PHOTOSHOP_HEADER.size()) : block;
    if (data.startsWith("8BIM")) {
        const Exiv2::byte* record = nullptr;
        uint32_t header = 0, size = 0;
        if (!guarded([&] {
                // `record` points into `data` at the IPTC resource, and `header` is the length of
                // the resource header before its datasets.
                if (Exiv2::Photoshop::locateIptcIrb(bytes(data), long(data.size()), &record,
                                                    &header, &size) != 0)
                    record = nullptr;
            }) ||
            !record)
            return iptc;
        // For example, with the record at offset 10 and a header of 12, the datasets start at 22.
        // `size` must then fit in `data.size() - 22`, so a length read from the block never
        // reaches past its end.
        const qsizetype at = qsizetype(record - bytes(data)) + header;
        if (at < 0 || at > data.size() || size > quint64(data.size() - at)) return iptc;
        data = data.mid(at, size);
    }
    // Bare datasets, and the payload found above, must begin with the 0x1C tag marker; anything
    // else gives no IPTC.
    if (data.isEmpty() || data[0] != '\x1c') return iptc;
    if (!guarded([&] {
            if (Exiv2::IptcParser::decode(iptc, bytes(data), uint32_t(data.size())) != 0)
                iptc.clear();
        }))
        iptc.clear();
    return iptc;
}

// A date of any of the three forms as "YYYY:MM:DD HH:MM:SS" or "YYYY:MM:DD"; empty when it is
// no real date.
QString normalised_date(const QString& text) {
    const std::optional<tokens::Taken> taken = tokens::taken_time(text);
    if (!taken) return {};
    const QString date = taken->date.toString(QStringLiteral("yyyy:MM:dd"));
    if (!taken->time) return date;
    return date + u' ' + taken->time->toString(QStringLiteral("HH:mm:ss"));
}

// Lent to the XMP toolkit through the callback in `init`; the toolkit locks and unlocks it itself.
std::mutex xmp_toolkit;

} // namespace

void init() {
    static std::once_flag once;
    // Concurrent first callers wait here until the one running the lambda has finished.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The toolkit calls this with `lock` true to take the mutex and false to release it.
        Exiv2::XmpParser::initialize(
            [](void*, bool lock) { lock ? xmp_toolkit.lock() : xmp_toolkit.unlock(); }, nullptr);
    });
}

tokens::PhotoFacts facts(const Blocks& blocks) {
    tokens::PhotoFacts facts;
    const Exiv2::ExifData exif = decode_exif(blocks.exif);
    facts.make = text_at<Exiv2::ExifKey>(exif, "Exif.Image.Make");
    facts.model = text_at<Exiv2::ExifKey>(exif, "Exif.Image.Model");
    facts.lens = text_at<Exiv2::ExifKey>(exif, "Exif.Photo.LensModel");

    // The candidates go in order of preference: DateTimeOriginal first and DateTime last.
    QStringList dates{text_at<Exiv2::ExifKey>(exif, "Exif.Photo.DateTimeOriginal")};
    const Exiv2::XmpData xmp = decode_xmp(blocks.xmp);
    dates << text_at<Exiv2::XmpKey>(xmp, "Xmp.photoshop.DateCreated")
          << text_at<Exiv2::XmpKey>(xmp, "Xmp.xmp.CreateDate");
    const Exiv2::IptcData iptc = decode_iptc(blocks.iptc);
    const QString iptc_date = text_at<Exiv2::IptcKey>(iptc, "Iptc.Application2.DateCreated");
    const QString iptc_time = text_at<Exiv2::IptcKey>(iptc, "Iptc.Application2.TimeCreated");
    // The IPTC time, when present, is joined to the date with 'T' so both are parsed as one text.
    dates << (iptc_time.isEmpty() ? iptc_date : iptc_date + u'T' + iptc_time);
    dates << text_at<Exiv2::ExifKey>(exif, "Exif.Image.DateTime");
    // The first candidate that normalises to a non-empty date wins; `taken` stays empty when none
    // does.
    for (const QString& date : dates) {
        facts.taken = normalised_date(date);
        if (!facts.taken.isEmpty()) break;
    }
    return facts;
}

QByteArray exif_with_rights(const QByteArray& block, const Rights& rights) {
    // The order used when the block is empty or cannot be decoded, since `decode_exif` sets it
    // only on success.
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    Exiv2::ExifData exif = decode_exif(block, &order);
    Exiv2::Blob blob;
    // A fresh text: assigning to an entry of the block would keep that entry's type, which a
    // damaged block may give as anything.
    const auto set_text = [&](const char* name, const QString& text) {
        if (text.isEmpty()) return;
        const Exiv2::ExifKey key(name);
        // The key is looked up again after each erase, so every duplicate entry goes, not only the
        // first.
        for (auto it = exif.findKey(key); it != exif.end(); it = exif.findKey(key))
            exif.erase(it);
        const Exiv2::AsciiValue value(text.toStdString());
        exif.add(key, &value);
    };
    const auto write = [&] {
        set_text("Exif.Image.Copyright", rights.copyright);
        set_text("Exif.Image.Artist", rights.artist);
        // Cleared because a first attempt that threw may have left part of its output.
        blob.clear();
        Exiv2::ExifParser::encode(blob, order, exif);
    };
    // On failure the block's contents are dropped and the two texts are written alone,
    // little-endian. This second attempt is not guarded, so its exception reaches the caller.
    if (!guarded(write)) {
        exif.clear();
        order = Exiv2::littleEndian;
        write();
    }
    // The result always carries the "Exif\0\0" header, whether or not the input did.
    return EXIF_HEADER +
           QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

QByteArray xmp_with_rights(const QByteArray& packet, const Rights& rights) {
    Exiv2::XmpData xmp = decode_xmp(packet);
    std::string out;
    const auto write = [&] {
        if (!rights.copyright.isEmpty()) {
            const Exiv2::XmpKey key("Xmp.dc.rights");
            for (auto it = xmp.findKey(key); it != xmp.end(); it = xmp.findKey(key))
                xmp.erase(it);
            Exiv2::LangAltValue value;
            value.value_["x-default"] = rights.copyright.toStdString();
            xmp.add(key, &value);
        }
        if (!rights.artist.isEmpty()) {
            const Exiv2::XmpKey key("Xmp.dc.creator");
            for (auto it = xmp.findKey(key); it != xmp.end(); it = xmp.findKey(key))
                xmp.erase(it);
            Exiv2::XmpArrayValue value(Exiv2::xmpSeq);
            // The artist text goes in as an item of an ordered array.
            value.read(rights.artist.toStdString());
            xmp.add(key, &value);
        }
        // Without the wrapper, the toolkit adds no 2 KB of padding for editing in place.
        if (Exiv2::XmpParser::encode(out, xmp,
                                     Exiv2::XmpParser::useCompactFormat |
                                         Exiv2::XmpParser::omitPacketWrapper) != 0)
            throw std::runtime_error("XMP not written");
    };
    if (!guarded(write)) {
        // The second attempt writes the two values into empty data and is unguarded, so its
        // failure propagates.
        xmp.clear();
        write();
    }
    return QByteArray::fromStdString(out);
}

} // namespace photo_metadata
