// SPDX-License-Identifier: MIT
// The formats of phones and new browsers: HEIC, AVIF and JPEG XL read by content (turned once,
// colour-true, with their EXIF), and AVIF and JPEG XL written.
#include "imageio/image_io.h"
#include "imageio/photo_facts.h"
#include "model/output_formats.h"
#include "model/output_options.h"
#include "preview/preview_engine.h"
#include "preview/thumbs.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include <QApplication>
#include <QColorSpace>
#include <QColorTransform>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <libheif/heif.h>

using namespace testutil;

namespace {

const QColor RED(230, 20, 20), GREEN(20, 200, 40), BLUE(20, 40, 230), WHITE(250, 250, 250);

// 64 x 32, one colour per quadrant, so every turn and mirror shows.
QImage quadrants() {
    QImage image(64, 32, QImage::Format_RGB888);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, y < 16 ? (x < 32 ? RED : GREEN) : (x < 32 ? BLUE : WHITE));
    return image;
}

// A TIFF block as phones write EXIF: Make, Orientation and the capture date.
QByteArray exif_block(int orientation) {
    QByteArray out("MM\0\x2A\0\0\0\x08", 8);
    const QByteArray make("Phonemaker\0", 11), date("2024:05:06 07:08:09\0", 20);
    const auto put16 = [&](quint16 v) { out += char(v >> 8), out += char(v & 0xFF); };
    const auto put32 = [&](quint32 v) { put16(quint16(v >> 16)), put16(quint16(v & 0xFFFF)); };
    const quint32 texts = 8 + 2 + 3 * 12 + 4;
    put16(3);
    put16(0x010F), put16(2), put32(quint32(make.size())), put32(texts);
    put16(0x0112), put16(3), put32(1), put16(quint16(orientation)), put16(0);
    put16(0x0132), put16(2), put32(quint32(date.size())), put32(texts + quint32(make.size()));
    put32(0);
    return out + make + date;
}

// A HEIF file written by libheif: `stored` as the pixels, the rotation and mirror of EXIF
// `orientation` in the container, the same orientation in its EXIF; with `thumb_side`, a
// thumbnail item of `thumbnail` reduced to fit that square.
// With `icc`, that colour profile rides in the file.
void write_heif(const QString& path, const QImage& stored, int orientation, bool av1,
                const QImage& thumbnail = {}, int thumb_side = 0, const QByteArray& icc = {}) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                        &encoder);
    QVERIFY(encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    const auto to_heif = [](const QImage& source) {
        const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
        heif_image* image = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        return image;
    };
    heif_image* image = to_heif(stored);
    if (!icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", icc.constData(), size_t(icc.size()));
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    heif_image_handle* handle = nullptr;
    QCOMPARE(heif_context_encode_image(ctx, image, encoder, options, &handle).code,
             heif_error_Ok);
    const QByteArray exif = exif_block(orientation);
    QCOMPARE(heif_context_add_exif_metadata(ctx, handle, exif.constData(), int(exif.size())).code,
             heif_error_Ok);
    if (!thumbnail.isNull()) {
        heif_image* small = to_heif(thumbnail);
        heif_image_handle* thumb = nullptr;
        QCOMPARE(heif_context_encode_thumbnail(ctx, small, handle, encoder, options, thumb_side,
                                               &thumb)
                     .code,
                 heif_error_Ok);
        heif_image_handle_release(thumb);
        heif_image_release(small);
    }
    QCOMPARE(heif_context_write_to_file(ctx, QFile::encodeName(path).constData()).code,
             heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
}

// `image` as a photo tagged with EXIF `orientation` is meant to be seen.
QImage upright(const QImage& image, int orientation) {
    QTransform turn;
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: turn.rotate(180); break;
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: turn.rotate(90); break;
    case 7: return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8: turn.rotate(270); break;
    default: return image;
    }
    return image.transformed(turn);
}

bool near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour at the middle of each quarter of `image`, as "tl tr bl br".
QList<QColor> quarter_colours(const QImage& image) {
    const int w = image.width(), h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
            image.pixelColor(w / 4, 3 * h / 4), image.pixelColor(3 * w / 4, 3 * h / 4)};
}

bool same_quarters(const QImage& got, const QImage& expected) {
    const QList<QColor> a = quarter_colours(got), b = quarter_colours(expected);
    for (int i = 0; i < 4; ++i)
        if (!near(a[i], b[i])) return false;
    return got.size() == expected.size();
}

// A chart of saturated and muted colours in 4 x 4 blocks.
QImage colour_chart() {
    const QColor colours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {200, 60, 30},
                              {40, 170, 90}, {70, 80, 210}, {230, 200, 40}, {150, 120, 100}};
    QImage image(32, 8, QImage::Format_RGB888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixelColor(x, y, colours[(y / 4) * 4 + x / 8]);
    return image;
}


// A photo of a phone's folder: where it lies, how it is stored and what it must come out as.
struct Shot {
    const char* name; // under the folder
    int orientation;  // in the container (HEIF) or the EXIF (JPEG)
    bool p3;          // pixels in Display P3, with its profile
};
const Shot PHONE_FOLDER[] = {
    {"IMG_0001.heic", 6, false},      {"IMG_0002.HEIC", 3, true}, {"IMG_0003.jpg", 6, true},
    {"IMG_0004.jpeg", 1, false},      {"burst/IMG_0005.avif", 8, true},
    {"burst/IMG_0006.jpg", 8, false},
};

void write_shot(const QString& path, const Shot& shot) {
    const QByteArray icc = shot.p3 ? QColorSpace(QColorSpace::DisplayP3).iccProfile() : QByteArray();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "jpg" && suffix != "jpeg")
        return write_heif(path, quadrants(), shot.orientation, suffix == "avif", {}, 0, icc);
    vips::VImage image =
        from_qimage(quadrants()).extract_band(0, vips::VImage::option()->set("n", 3));
    const QByteArray exif = QByteArray("Exif\0\0", 6) + exif_block(shot.orientation);
    image.set(VIPS_META_EXIF_NAME, nullptr, const_cast<char*>(exif.constData()),
              size_t(exif.size()));
    if (shot.p3)
        image.set(VIPS_META_ICC_NAME, nullptr, const_cast<char*>(icc.constData()),
                  size_t(icc.size()));
    image.jpegsave(QFile::encodeName(path).constData(),
                   vips::VImage::option()->set("strip", false)->set("Q", 98));
}

// The quarters' colours a viewer shows: P3 pixels brought into sRGB.
QList<QColor> shown_colours(const QImage& image, bool p3) {
    QList<QColor> colours = quarter_colours(image);
    if (!p3) return colours;
    const QColorTransform to_srgb =
        QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb);
    for (QColor& c : colours)
        c = to_srgb.map(c);
    return colours;
}

int run_cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TESSARIN_CLI), args);
    if (!p.waitForFinished(180000)) return -1;
    if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The file's pixels as libvips' loader gives them, before any colour or orientation handling.
QImage raw_pixels(const QString& path) {
    return to_qimage(vips::VImage::new_from_file(QFile::encodeName(path).constData()));
}

} // namespace

class TestPhoneFormats : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    JobOutcome write(const QString& source, const QString& format, int quality = 90,
                     bool keep_metadata = false) {
        const QString out = _dir.filePath(QStringLiteral("out_%1_%2_%3")
                                              .arg(QFileInfo(source).fileName(), format)
                                              .arg(quality));
        if (!QDir().mkpath(out)) qFatal("cannot make %s", qPrintable(out));
        output_options::OutputOptions opts{out, output_options::NAMING_SUFFIX, format, quality,
                                           output_options::DUP_RENAME};
        opts.keep_metadata = keep_metadata;
        return run_one(source, {}, opts);
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // The name does not decide: each file is read by its first bytes, whatever it is called.
    void read_by_content_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saver"); // the suffix libvips writes it by
        QTest::addColumn<bool>("has_exif");
        QTest::addColumn<QString>("kept_as"); // under "Keep Original", by the name's extension
        QTest::newRow("heic") << "phone.heic" << ".heic" << true << "jpg";
        QTest::newRow("heic named .jpg") << "misnamed.jpg" << ".heic" << true << "jpg";
        QTest::newRow("avif") << "browser.avif" << ".avif" << true << "jpg";
        QTest::newRow("jpeg xl") << "modern.jxl" << ".jxl" << false << "jpg";
        QTest::newRow("jpeg xl named .png") << "misnamed.png" << ".jxl" << false << "png";
        QTest::newRow("tif") << "scan-film.tif" << ".tif" << false << "jpg";
    }
    void read_by_content() {
        QFETCH(QString, name);
        QFETCH(QString, saver);
        QFETCH(bool, has_exif);
        QFETCH(QString, kept_as);
        const QString path = _dir.filePath(name);
        vips::VImage image = from_qimage(quadrants()).extract_band(0, vips::VImage::option()->set("n", 3));
        const QByteArray exif = QByteArray("Exif\0\0", 6) + exif_block(1);
        image.set(VIPS_META_EXIF_NAME, nullptr, const_cast<char*>(exif.constData()),
                  size_t(exif.size()));
        void* buffer = nullptr;
        size_t size = 0;
        auto* options = vips::VImage::option()->set("strip", false);
        if (saver != ".tif") options->set("Q", 95);
        if (saver == ".avif") options->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1);
        image.write_to_buffer(QFile::encodeName(saver).constData(), &buffer, &size, options);
        write_bytes(path, QByteArray(static_cast<const char*>(buffer), qsizetype(size)));
        g_free(buffer);

        QVERIFY(same_quarters(to_qimage(image_io::decode_image(path)), quadrants()));
        QCOMPARE(preview_engine::probe(path).dims, QSize(64, 32));
        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        QCOMPARE(QImage::fromData(pair->sharp).size(), QSize(64, 32));
        // Tokens read the EXIF the file carries, from the header as from the decoded picture.
        const QString make = has_exif ? QStringLiteral("Phonemaker") : QString();
        QCOMPARE(photo_facts::read(path).make, make);
        QCOMPARE(photo_facts::of_image(image_io::decode_image(path)).make, make);
        // Under "original" they become JPEG files, as TIFF and GIF do.
        const JobOutcome out = write(path, output_options::FORMAT_ORIGINAL);
        QCOMPARE(out.status, JobStatus::Written);
        QCOMPARE(QFileInfo(out.target).suffix(), kept_as);
        QCOMPARE(sniff_format(read_bytes(out.target)), kept_as == "jpg" ? "jpeg" : kept_as);
    }

    // The container turns the picture and the EXIF says the same: turned once, everywhere.
    void rotated_heic_is_turned_once_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("av1");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("heic %d", o) << o << false;
        QTest::newRow("avif 6") << 6 << true;
        QTest::newRow("avif 8") << 8 << true;
    }
    void rotated_heic_is_turned_once() {
        QFETCH(int, orientation);
        QFETCH(bool, av1);
        const QString path =
            _dir.filePath(QStringLiteral("turned%1.%2").arg(orientation).arg(av1 ? "avif" : "heic"));
        write_heif(path, quadrants(), orientation, av1);
        const QImage expected = upright(quadrants(), orientation);

        QVERIFY(same_quarters(to_qimage(image_io::decode_image(path)), expected));
        QCOMPARE(preview_engine::probe(path).dims, expected.size());
        const preview_engine::Base base = preview_engine::load_base_sized(path, 1000);
        QCOMPARE(base.full_size, expected.size());
        QImage shown(base.picture.rgba_bytes(), base.picture.width(), base.picture.height(),
                     base.picture.width() * 4, QImage::Format_RGBA8888);
        QVERIFY(same_quarters(shown.copy(), expected));

        // Kept metadata says orientation 1 over upright pixels, so no viewer turns it again.
        const JobOutcome out = write(path, output_options::FORMAT_JPEG, 95, true);
        QCOMPARE(out.status, JobStatus::Written);
        const vips::VImage written = decode_written(out.target);
        QVERIFY(same_quarters(to_qimage(written), expected));
        QCOMPARE(written.get_int(VIPS_META_ORIENTATION), 1);
        QCOMPARE(photo_facts::of_image(written).make, QStringLiteral("Phonemaker"));
    }

    // The strip takes the file's own thumbnail where it has one that fits.
    void heif_thumbnail_stands_for_the_photo_data() {
        QTest::addColumn<int>("thumb_side");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("fitting thumbnail") << 96 << GREEN;
        QTest::newRow("thumbnail too small") << 40 << RED;
        QTest::newRow("no thumbnail") << 0 << RED;
    }
    void heif_thumbnail_stands_for_the_photo() {
        QFETCH(int, thumb_side);
        QFETCH(QColor, shown);
        const QString path = _dir.filePath(QStringLiteral("thumbed%1.heic").arg(thumb_side));
        QImage photo(400, 200, QImage::Format_RGB888);
        photo.fill(RED);
        // A thumbnail of another colour shows which one the strip used.
        QImage thumb(200, 100, QImage::Format_RGB888);
        thumb.fill(GREEN);
        write_heif(path, photo, 1, false, thumb_side ? thumb : QImage(), thumb_side);
        const std::optional<thumbs::ThumbPair> pair = thumbs::make_thumbs(path);
        QVERIFY(pair);
        const QImage sharp = QImage::fromData(pair->sharp);
        QCOMPARE(sharp.size(), QSize(88, 44));
        QVERIFY(near(sharp.pixelColor(44, 22), shown));
    }

    // Wide-gamut phone photos come out in sRGB, as JPEG sources with a profile do.
    void display_p3_becomes_srgb_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("heic") << "heic";
        QTest::newRow("avif") << "avif";
        QTest::newRow("jpeg xl") << "jxl";
    }
    void display_p3_becomes_srgb() {
        QFETCH(QString, suffix);
        const QString path = _dir.filePath("p3." + suffix);
        vips::VImage chart = from_qimage(colour_chart()).extract_band(0, vips::VImage::option()->set("n", 3));
        const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        chart.set(VIPS_META_ICC_NAME, nullptr, const_cast<char*>(icc.constData()), size_t(icc.size()));
        auto* options = vips::VImage::option()->set("strip", false)->set("Q", 100);
        if (suffix == "avif") options->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1);
        chart.write_to_file(QFile::encodeName(path).constData(), options);
        // The codec's own loss is not the profile's doing: the reference is the stored pixels
        // converted by Qt.
        QImage reference = raw_pixels(path).convertToFormat(QImage::Format_RGB888);
        const QImage stored = reference;
        reference.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        reference.convertToColorSpace(QColorSpace::SRgb);
        const QImage decoded =
            to_qimage(image_io::decode_image(path)).convertToFormat(QImage::Format_RGB888);
        QVERIFY2(testutil::max_difference(decoded, reference) <= 2,
                 qPrintable(QString::number(testutil::max_difference(decoded, reference))));
        QVERIFY(testutil::max_difference(decoded, stored) > 10); // the profile mattered
    }

    // A phone's folder in one batch (a burst in a subfolder, the tree kept): every photo comes
    // out upright, P3 brought into sRGB, and named by the tokens of its own EXIF.
    void phone_folder_data() {
        QTest::addColumn<int>("shot"); // in PHONE_FOLDER
        for (int i = 0; i < int(std::size(PHONE_FOLDER)); ++i)
            QTest::newRow(PHONE_FOLDER[i].name) << i;
    }
    void phone_folder() {
        QFETCH(int, shot);
        const QString folder = _dir.filePath("phone"), out = _dir.filePath("phone_out");
        if (!QFileInfo::exists(out)) { // one run for every row
            for (const Shot& s : PHONE_FOLDER) {
                const QString path = folder + "/" + s.name;
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                write_shot(path, s);
            }
            write_bytes(_dir.filePath("none.json"), "{}");
            QCOMPARE(run_cli({"batch", "--params", _dir.filePath("none.json"), "--out", out,
                              "--recursive", "--keep-structure", "--format", "jpeg", "--quality",
                              "98", "--naming", "pattern:{camera}_{date}_{name}", folder}),
                     0);
        }
        const Shot& s = PHONE_FOLDER[shot];
        const QString name = QString::fromLatin1(s.name);
        const QString written = out + "/" + QFileInfo(name).path() + "/Phonemaker_2024-05-06_" +
                                QFileInfo(name).completeBaseName() + ".jpg";
        QVERIFY2(QFileInfo::exists(written), qPrintable(written));
        const QImage got = to_qimage(decode_written(written));
        const QImage expected = upright(quadrants(), s.orientation);
        QCOMPARE(got.size(), expected.size());
        const QList<QColor> colours = quarter_colours(got);
        const QList<QColor> wanted = shown_colours(expected, s.p3);
        const QList<QColor> stored = quarter_colours(expected);
        bool profile_matters = false; // the stored values alone would be told apart
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(near(colours[i], wanted[i], 12),
                     qPrintable(QStringLiteral("quarter %1: %2 for %3")
                                    .arg(i)
                                    .arg(colours[i].name(), wanted[i].name())));
            profile_matters = profile_matters || !near(stored[i], wanted[i], 12);
        }
        QCOMPARE(profile_matters, s.p3);
    }

    // AVIF and JPEG XL outputs: their own files, transparency kept, the quality applied, and
    // the metadata each can carry.
    void writes_avif_and_jpeg_xl_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("leading"); // bytes 4 to 12 for AVIF, 0 to 2 for JPEG XL
        QTest::addColumn<bool>("carries_exif");
        QTest::newRow("avif") << output_options::FORMAT_AVIF << QByteArray("ftypavif") << true;
        QTest::newRow("jpeg xl") << output_options::FORMAT_JXL << QByteArray("\xFF\x0A") << false;
    }
    void writes_avif_and_jpeg_xl() {
        QFETCH(QString, format);
        QFETCH(QByteArray, leading);
        QFETCH(bool, carries_exif);
        // Half transparent, half a busy pattern, so quality changes the size.
        QImage picture(96, 64, QImage::Format_RGBA8888);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                picture.setPixelColor(x, y, x < 48 ? QColor(0, 0, 0, 0)
                                                   : QColor((x * 37) % 256, (y * 53) % 256,
                                                            (x * y) % 256));
        vips::VImage source = from_qimage(picture);
        const QByteArray exif = QByteArray("Exif\0\0", 6) + exif_block(1);
        source.set(VIPS_META_EXIF_NAME, nullptr, const_cast<char*>(exif.constData()),
                   size_t(exif.size()));
        const QString path = _dir.filePath("source_" + format + ".png");
        source.pngsave(QFile::encodeName(path).constData());

        const JobOutcome high = write(path, format, 90, true);
        QCOMPARE(high.status, JobStatus::Written);
        QCOMPARE(high.target, QDir(QFileInfo(high.target).path())
                                  .filePath("source_" + format + "_processed" +
                                            output_formats::find(format)->ext));
        const QByteArray bytes = read_bytes(high.target);
        QVERIFY(leading.startsWith("ftyp") ? bytes.mid(4, 8) == leading : bytes.startsWith(leading));
        const vips::VImage back = decode_written(high.target);
        QCOMPARE(back.width(), 96);
        QCOMPARE(back.bands(), 4);
        QVERIFY(back.extract_band(3).getpoint(10, 10)[0] <= 2);
        QCOMPARE(photo_facts::of_image(back).make, carries_exif ? QStringLiteral("Phonemaker") : QString());

        const JobOutcome plain = write(path, format, 90, false);
        QVERIFY(!photo_facts::of_image(decode_written(plain.target)).make.size());
        const JobOutcome low = write(path, format, 20, false);
        QVERIFY(read_bytes(low.target).size() < read_bytes(plain.target).size());
    }
};

TESSARIN_TEST_MAIN(TestPhoneFormats)
#include "tst_phone_formats.moc"
