// SPDX-License-Identifier: MIT
// A JPEG's own EXIF thumbnail stands in for the photo on the strip only when it shows the photo
// as the decode would: large enough, of the photo's shape, turned and coloured as the photo is.
// Anything else, damaged blocks included, falls back to decoding the photo.
#include "imageio/embedded_thumb.h"
#include "imageio/image_io.h"
#include "preview/thumbs.h"
#include "testutil.h"
#include "testutil_fixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdlib>

using vips::VImage;

namespace {

const QColor PHOTO(200, 40, 30);
const QColor THUMB(30, 60, 200);
const QColor THUMB_RIGHT(40, 190, 60);

// A JPEG made by Qt, without metadata: `left` on the left half, `right` on the right one.
QByteArray jpeg(QSize size, QColor left, QColor right) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    QPainter(&image).fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(),
                              right);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return out;
}

QByteArray jpeg(QSize size, QColor colour) {
    return jpeg(size, colour, colour);
}

void put16(QByteArray& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(QByteArray& out, quint32 v) {
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
}

void entry(QByteArray& out, int tag, int type, quint32 value) {
    put16(out, tag);
    put16(out, type);
    put32(out, 1);
    put32(out, value);
}

// A little-endian EXIF block: the orientation in the first directory, and the second one
// pointing at `thumb`, placed after it; `offset` and `length` replace the true values when set.
QByteArray exif_block(int orientation, const QByteArray& thumb, qint64 offset = -1,
                      qint64 length = -1) {
    constexpr quint32 IFD1 = 8 + 2 + 12 + 4, DATA = IFD1 + 2 + 2 * 12 + 4;
    QByteArray out("II*\0", 4);
    put32(out, 8);
    put16(out, 1);
    entry(out, 0x0112, 3, quint32(orientation));
    put32(out, IFD1);
    put16(out, 2);
    entry(out, 0x0201, 4, quint32(offset >= 0 ? offset : DATA));
    entry(out, 0x0202, 4, quint32(length >= 0 ? length : thumb.size()));
    put32(out, 0);
    return out + thumb;
}

QByteArray segment(char marker, const QByteArray& payload) {
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) + payload;
}

// `photo` with `segments` right after its start marker.
QByteArray with_segments(const QByteArray& photo, const QByteArray& segments) {
    return photo.left(2) + segments + photo.mid(2);
}

QByteArray exif_segment(const QByteArray& block) {
    return segment('\xE1', QByteArray("Exif\0\0", 6) + block);
}

QByteArray icc_segment(int seq, int count, const QByteArray& chunk) {
    return segment('\xE2', QByteArray("ICC_PROFILE\0", 12) + char(seq) + char(count) + chunk);
}

std::optional<image_io::Reduced> read_thumb(const QByteArray& bytes,
                                            int side = thumbs::THUMB_SIZE) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return embedded_thumb::read(buffer, side);
}

VImage decode_png(const QByteArray& png) {
    return VImage::new_from_buffer(png.constData(), size_t(png.size()), "");
}

bool near(const std::vector<double>& pixel, QColor colour, int tolerance = 6) {
    return pixel.size() >= 3 && std::abs(pixel[0] - colour.red()) <= tolerance &&
           std::abs(pixel[1] - colour.green()) <= tolerance &&
           std::abs(pixel[2] - colour.blue()) <= tolerance;
}

QByteArray describe(const std::vector<double>& pixel) {
    QStringList parts;
    for (double v : pixel)
        parts << QString::number(v);
    return parts.join(',').toUtf8();
}

} // namespace

class TestEmbeddedThumb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void fits_data() {
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same shape") << QSize(160, 90) << QSize(1600, 900) << true;
        QTest::newRow("camera's rounding, 0.2 % off")
            << QSize(196, 110) << QSize(5640, 3172) << true;
        QTest::newRow("0.6 % off") << QSize(160, 106) << QSize(3000, 2000) << true;
        QTest::newRow("a pixel too tall, 1.1 % off") << QSize(160, 91) << QSize(1600, 900) << false;
        QTest::newRow("black bars, 4:3 of 3:2") << QSize(160, 120) << QSize(6000, 4000) << false;
        QTest::newRow("turned the other way") << QSize(90, 160) << QSize(1600, 900) << false;
        QTest::newRow("smaller than the square") << QSize(80, 45) << QSize(1600, 900) << false;
        QTest::newRow("longer side just reaches it") << QSize(88, 66) << QSize(4000, 3000) << true;
        QTest::newRow("photo smaller than the square") << QSize(64, 48) << QSize(64, 48) << true;
        // 8.5 rows exactly: 1 % would refuse both 8 and 9, half a pixel takes them.
        QTest::newRow("panorama, rounded row") << QSize(160, 9) << QSize(16000, 850) << true;
        QTest::newRow("panorama, a row off") << QSize(160, 10) << QSize(16000, 850) << false;
        QTest::newRow("empty thumbnail") << QSize(0, 0) << QSize(1600, 900) << false;
    }
    void fits() {
        QFETCH(QSize, thumb);
        QFETCH(QSize, photo);
        QFETCH(bool, expected);
        QCOMPARE(embedded_thumb::fits(thumb, photo, thumbs::THUMB_SIZE), expected);
    }

    // Each row is a file on disk; the strip's pair shows the thumbnail's colours when it is used
    // and the photo's otherwise.
    void chosen_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QSize>("pair");
        const QByteArray photo = jpeg({1600, 900}, PHOTO);
        const QByteArray thumb = jpeg({160, 90}, THUMB);
        const auto with_exif = [&](const QByteArray& block) {
            return with_segments(photo, exif_segment(block));
        };
        const QSize wide(88, 50);
        QTest::newRow("fits") << with_exif(exif_block(1, thumb)) << true << wide;
        QTest::newRow("too small")
            << with_exif(exif_block(1, jpeg({80, 45}, THUMB))) << false << wide;
        // Cropped to 4:3 by an editor that kept the old thumbnail.
        QTest::newRow("edited to another shape")
            << with_segments(jpeg({1200, 900}, PHOTO), exif_segment(exif_block(1, thumb))) << false
            << QSize(88, 66);
        QTest::newRow("offset past the block")
            << with_exif(exif_block(1, thumb, 100'000)) << false << wide;
        QTest::newRow("offset wrapping 32 bits")
            << with_exif(exif_block(1, thumb, 0xFFFFFFF0)) << false << wide;
        QTest::newRow("length past the block")
            << with_exif(exif_block(1, thumb, -1, 0xFFFFFFFF)) << false << wide;
        QTest::newRow("thumbnail cut short")
            << with_exif(exif_block(1, thumb.left(thumb.size() / 2))) << false << wide;
        QTest::newRow("thumbnail not a JPEG")
            << with_exif(
                   exif_block(1, testutil::read_bytes(testutil::data_path("engine/sample.png"))))
            << false << wide;
        QTest::newRow("grey thumbnail of a colour photo") << with_exif(exif_block(1, [] {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            QImage grey(160, 90, QImage::Format_Grayscale8);
            grey.fill(90);
            grey.save(&buffer, "JPG", 95);
            return out;
        }())) << false << wide;
    }
    void chosen() {
        QFETCH(QByteArray, file);
        QFETCH(bool, used);
        QFETCH(QSize, pair);
        const std::optional<image_io::Reduced> embedded = read_thumb(file);
        QCOMPARE(bool(embedded), used);

        const QString path = testutil::write_bytes(
            _dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".jpg"),
            file);
        const std::optional<thumbs::ThumbPair> made = thumbs::make_thumbs(path);
        QVERIFY(made);
        const VImage sharp = decode_png(made->sharp);
        QCOMPARE(QSize(sharp.width(), sharp.height()), pair);
        const std::vector<double> middle = sharp.getpoint(pair.width() / 2, pair.height() / 2);
        QVERIFY2(near(middle, used ? THUMB : PHOTO), describe(middle).constData());
    }

    // The thumbnail is stored as the photo is and turns with it: orientation 6 turns the stored
    // picture clockwise, so its left half comes out on top.
    void turned_with_the_photo() {
        const QByteArray file =
            with_segments(jpeg({1600, 900}, PHOTO),
                          exif_segment(exif_block(6, jpeg({160, 90}, THUMB, THUMB_RIGHT))));
        const std::optional<image_io::Reduced> embedded = read_thumb(file);
        QVERIFY(embedded);
        QCOMPARE(embedded->full_size, QSize(900, 1600));
        QCOMPARE(QSize(embedded->image.width(), embedded->image.height()), QSize(90, 160));

        const QString path = testutil::write_bytes(_dir.filePath("turned.jpg"), file);
        const std::optional<thumbs::ThumbPair> made = thumbs::make_thumbs(path);
        QVERIFY(made);
        const VImage sharp = decode_png(made->sharp);
        QCOMPARE(QSize(sharp.width(), sharp.height()), QSize(49, 88));
        QVERIFY2(near(sharp.getpoint(24, 10), THUMB), describe(sharp.getpoint(24, 10)).constData());
        QVERIFY2(near(sharp.getpoint(24, 78), THUMB_RIGHT),
                 describe(sharp.getpoint(24, 78)).constData());
    }

    // The photo's colour profile applies to its thumbnail's pixels, as the decode applies it to
    // the photo's; a profile whose chunks do not add up leaves the choice to the decode.
    void profile_applies_data() {
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole profile") << true;
        QTest::newRow("chunk 2 of 1") << false;
    }
    void profile_applies() {
        QFETCH(bool, whole);
        const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        QVERIFY(!icc.isEmpty());
        const QByteArray file = with_segments(
            jpeg({1600, 900}, PHOTO), icc_segment(whole ? 1 : 2, 1, icc) +
                                          exif_segment(exif_block(1, jpeg({160, 90}, PHOTO))));
        const std::optional<image_io::Reduced> embedded = read_thumb(file);
        QCOMPARE(bool(embedded), whole);
        if (!whole) return;
        const QString path = testutil::write_bytes(_dir.filePath("profiled.jpg"), file);
        const std::vector<double> decoded = image_io::decode_image(path).getpoint(800, 450);
        QVERIFY2(!near(decoded, PHOTO, 10), describe(decoded).constData()); // the profile mattered
        const std::vector<double> shown = embedded->image.getpoint(80, 45);
        QVERIFY2(near(shown, QColor(int(decoded[0]), int(decoded[1]), int(decoded[2])), 4),
                 (describe(shown) + " against " + describe(decoded)).constData());
    }

private:
    QTemporaryDir _dir;
};

TESSARIN_TEST_MAIN(TestEmbeddedThumb)
#include "tst_embedded_thumb.moc"
