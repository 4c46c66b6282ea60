// SPDX-License-Identifier: MIT
// Decoding: the six formats by content, nothing else, damaged files and oversized images refused
// with the file named.
#include "imageio/image_io.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace testutil;

namespace {

// Standard reflected CRC-32 as PNG chunks use, computed bit by bit; it lets the crafted chunks
// pass a decoder's checks, or fail them on purpose.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFF;
    for (char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Lays out one PNG chunk: big-endian body length, type, body, then the CRC over type and body but
// not over the length.
QByteArray png_chunk(const QByteArray& type, const QByteArray& body) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(body.size(), out.data());
    out += type + body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(type + body), crc.data());
    return out + crc;
}

// An 8-bit RGB PNG announcing width x height, with grey rows as its data (`rows` of them, the
// whole height when -1), or junk instead of compressed data when rows is 0.
QByteArray png_file(quint32 width, quint32 height, int rows = -1, bool bad_checksum = false) {
    // IHDR's 13 bytes: width and height big-endian, then depth and colour type; the compression,
    // filter and interlace bytes stay zero.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    QByteArray raw;
    for (int r = 0; r < (rows < 0 ? int(height) : rows); ++r)
        raw += '\0' + QByteArray(int(width) * 3, '\x80'); // filter byte, then the pixels
    // qCompress puts a 4-byte length before its zlib stream, dropped here; with rows 0, eight zero
    // bytes stand in place of the data.
    QByteArray idat = png_chunk("IDAT", rows == 0 ? QByteArray(8, '\0') : qCompress(raw).mid(4));
    // Flipping the lowest bit of the chunk's final byte spoils its CRC while the compressed data
    // stays intact.
    if (bad_checksum) idat[idat.size() - 1] = static_cast<char>(idat[idat.size() - 1] ^ 1);
    return "\x89PNG\r\n\x1A\n" + png_chunk("IHDR", ihdr) + idat + png_chunk("IEND", {});
}

// A BMP whose header announces width x height at 24 bits.
QByteArray bmp_header(qint32 width, qint32 height) {
    // A 14-byte file header plus a 40-byte info header, with the pixel data offset set to 54; no
    // pixel data follows, so only the announced size is there.
    QByteArray d(54, '\0');
    d[0] = 'B', d[1] = 'M';
    qToLittleEndian<quint32>(54, d.data() + 10);
    qToLittleEndian<quint32>(40, d.data() + 14);
    qToLittleEndian<qint32>(width, d.data() + 18);
    qToLittleEndian<qint32>(height, d.data() + 22);
    qToLittleEndian<quint16>(1, d.data() + 26);
    qToLittleEndian<quint16>(24, d.data() + 28);
    return d;
}

// A run-length BMP (4 bits) of width x height whose data ends at once.
QByteArray rle4_bomb(qint32 width, qint32 height) {
    // Adds two bytes of run-length data, then rewrites the bit depth to 4 and the compression
    // field at offset 30 to 2.
    QByteArray d = bmp_header(width, height) + QByteArray("\0\1", 2);
    qToLittleEndian<quint16>(4, d.data() + 28);
    qToLittleEndian<quint32>(2, d.data() + 30);
    return d;
}

// Decoding must throw ImageError whose message starts with the path and ": " and contains cause;
// an empty cause checks only the path prefix.
void expect_refusal(const QString& path, const QString& cause) {
    try {
        image_io::decode_image(path);
        QFAIL("decoded");
    } catch (const image_io::ImageError& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.startsWith(path + ": "), e.what());
        QVERIFY2(message.contains(cause), e.what());
    }
}

} // namespace

class TestEngineImageIo : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // The fixtures hold four quadrants: (200, 50, 20), (20, 100, 200) / (20, 180, 50),
    // (240, 230, 200).
    void formats_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("tolerance");
        // Lossy JPEG and WebP get 12 levels of slack, the others must match exactly, and every
        // sampled pixel must be fully opaque.
        QTest::newRow("jpeg") << "sample.jpg" << 12;
        QTest::newRow("png") << "sample.png" << 0;
        QTest::newRow("bmp") << "sample.bmp" << 0;
        QTest::newRow("bmp rle8") << "sample_rle8.bmp" << 0;
        QTest::newRow("webp") << "sample.webp" << 12;
        QTest::newRow("tiff") << "sample.tif" << 0;
        QTest::newRow("gif") << "sample.gif" << 0;
    }
    void formats() {
        QFETCH(QString, file);
        QFETCH(int, tolerance);
        const QImage image = to_qimage(image_io::decode_image(data_path("engine/" + file)));
        QCOMPARE(image.size(), QSize(64, 48));
        // The sample points are the centres of the four 32 x 24 quadrants of the 64 x 48 fixtures.
        const std::pair<QPoint, QColor> quadrants[] = {{{16, 12}, QColor(200, 50, 20)},
                                                       {{48, 12}, QColor(20, 100, 200)},
                                                       {{16, 36}, QColor(20, 180, 50)},
                                                       {{48, 36}, QColor(240, 230, 200)}};
        for (const auto& [at, colour] : quadrants) {
            const QColor got = image.pixelColor(at);
            QVERIFY2(qAbs(got.red() - colour.red()) <= tolerance &&
                         qAbs(got.green() - colour.green()) <= tolerance &&
                         qAbs(got.blue() - colour.blue()) <= tolerance && got.alpha() == 255,
                     qPrintable(got.name()));
        }
    }

    void format_follows_content_not_name_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::newRow("png named jpg") << "sample.png"
                                       << "photo.jpg";
        QTest::newRow("jpeg named gif") << "sample.jpg"
                                        << "anim.gif";
        QTest::newRow("gif without extension") << "sample.gif"
                                               << "noext";
    }
    void format_follows_content_not_name() {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        // Copies a fixture under a misleading name; a width of 64 shows it was decoded by its
        // content.
        const QString path =
            write_bytes(_dir.filePath(name), read_bytes(data_path("engine/" + fixture)));
        QCOMPARE(image_io::decode_image(path).width(), 64);
    }

    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");
        QTest::newRow("text named jpg")
            << "notes.jpg" << QByteArray("just some words\n") << "not a JPEG";
        QTest::newRow("svg named png")
            << "vector.png"
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>")
            << "not a JPEG";
        QTest::newRow("pdf") << "doc.png" << QByteArray("%PDF-1.4\n%\xE2\xE3\n") << "not a JPEG";
        QTest::newRow("icon") << "icon.bmp" << QByteArray("\0\0\1\0\1\0\x10\x10", 8)
                              << "not a JPEG";
        QTest::newRow("empty") << "empty.png" << QByteArray() << "empty";
        // 20000 x 20000 is 400 million pixels; with junk in place of the data, the refusal has to
        // come from the header alone.
        QTest::newRow("png over the pixel limit")
            << "huge.png" << png_file(20000, 20000, 0) << "too large";
        // Only the 54-byte header exists, so here too the announced size alone must cause the
        // refusal.
        QTest::newRow("bmp over the pixel limit")
            << "huge.bmp" << bmp_header(20000, 20000) << "too large";
        // It announces 8192 x 8192, that is 67,108,864 pixels, backed by only two bytes of
        // run-length data.
        QTest::newRow("bmp run-length bomb")
            << "bomb.bmp" << rle4_bomb(8192, 8192) << "run-length data too short";
        // libpng only warns about these three; the image must not come out black
        QTest::newRow("png junk data") << "junk.png" << png_file(4, 4, 0) << "corrupt";
        QTest::newRow("png missing rows") << "short.png" << png_file(4, 4, 2) << "corrupt";
        QTest::newRow("png bad checksum") << "crc.png" << png_file(4, 4, -1, true) << "corrupt";
        // A text chunk announcing 2 GB in a file of a hundred bytes: the PNG libraries would
        // allocate and clear all of it first. Found by fuzzing.
        QByteArray text_bomb = png_file(4, 4);
        // Offset 33 is just past the 8-byte signature and the 25-byte IHDR chunk, so the text
        // chunk sits before IDAT.
        text_bomb.insert(33, QByteArray("\x78\0\0\x0D" "tEXtComment\0hello", 21));
        QTest::newRow("png chunk longer than the file")
            << "text_bomb.png" << text_bomb << "truncated PNG data";
    }
    void refused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        expect_refusal(write_bytes(_dir.filePath(name), bytes), cause);
    }

    void intact_crafted_png_decodes() {
        const QString path = write_bytes(_dir.filePath("crafted.png"), png_file(4, 4));
        // The intact crafted file must decode to exactly a solid grey 128 image of its 4 x 4 size.
        QCOMPARE(to_qimage(image_io::decode_image(path)), solid(4, 4, QColor(128, 128, 128)));
    }

    // With an empty cause only the path prefix of the message is checked.
    void missing_file_is_refused() { expect_refusal(_dir.filePath("nowhere.jpg"), ""); }
    // A folder path must fail the same way, with the path named.
    void folder_is_refused() { expect_refusal(_dir.path(), ""); }

    void truncated_data() {
        QTest::addColumn<QString>("fixture");
        for (const char* f : {"sample.jpg", "sample.png", "sample.bmp", "sample_rle8.bmp",
                              "sample.webp", "sample.tif", "sample.gif"})
            QTest::newRow(f) << QString(f);
    }
    void truncated() {
        QFETCH(QString, fixture);
        const QByteArray whole = read_bytes(data_path("engine/" + fixture));
        // Keeps only the first 60 % of each fixture, for example 600 of 1000 bytes.
        expect_refusal(
            write_bytes(_dir.filePath("cut_" + fixture), whole.left(whole.size() * 6 / 10)), "");
    }

    void corrupt_jpeg_data_is_refused() {
        QByteArray bytes = read_bytes(data_path("engine/sample.jpg"));
        const qsizetype scan = bytes.lastIndexOf("\xFF\xDA"); // start of the entropy-coded data
        QVERIFY(scan > 0);
        // Overwrites from 20 bytes past the scan marker up to four bytes before the end, so the
        // headers and the file's final bytes survive and only the coded data is damaged.
        for (qsizetype i = scan + 20; i < bytes.size() - 4; ++i)
            bytes[i] = static_cast<char>(0xA5);
        expect_refusal(write_bytes(_dir.filePath("damaged.jpg"), bytes), "");
    }

    void transparency_decides_the_bands_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("png opaque") << "png" << false;
        QTest::newRow("png with alpha") << "png" << true;
        QTest::newRow("bmp") << "bmp" << false; // Qt writes BMP without alpha
    }
    void transparency_decides_the_bands() {
        QFETCH(QString, format);
        QFETCH(bool, alpha);
        // RGB32 has no alpha channel; ARGB32 filled at alpha 100 makes the saved PNG truly
        // transparent.
        QImage image(5, 3, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30, alpha ? 100 : 255));
        const QString path = _dir.filePath("bands." + format);
        QVERIFY(image.save(path, qPrintable(format)));
        const vips::VImage decoded = image_io::decode_image(path);
        // Three bands for opaque files, four only when the file holds transparency.
        QCOMPARE(decoded.bands(), alpha ? 4 : 3);
        QCOMPARE(to_qimage(decoded).pixelColor(2, 1), QColor(10, 20, 30, alpha ? 100 : 255));
    }

    void decoded_image_outlives_the_file() {
        const QString path =
            write_bytes(_dir.filePath("brief.png"), read_bytes(data_path("engine/sample.png")));
        const vips::VImage image = image_io::decode_image(path);
        // The file is removed before any pixel is read, so decode_image must not depend on reading
        // the file later.
        QVERIFY(QFile::remove(path));
        QCOMPARE(to_qimage(image).pixelColor(48, 36), QColor(240, 230, 200));
    }
};

TESSARIN_TEST_MAIN(TestEngineImageIo)
#include "tst_engine_image_io.moc"
