// SPDX-License-Identifier: MIT
// BMP files: the completeness check on forged and cut headers, and the valid variants Qt's
// reader refuses or misreads, decoded as other readers decode them.
#include "imageio/bmp_check.h"
#include "imageio/image_io.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// A BITMAPINFOHEADER file of w x h at `bits` per pixel, uncompressed, with `data` pixel bytes.
QByteArray bmp(qint32 w, qint32 h, quint16 bits, int data) {
    QByteArray d(54 + data, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, d.data() + at); };
    d[0] = 'B', d[1] = 'M';
    put32(2, quint32(d.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(w));
    put32(22, quint32(h));
    qToLittleEndian<quint16>(1, d.data() + 26);
    qToLittleEndian<quint16>(bits, d.data() + 28);
    return d;
}

// The same, run-length coded (4 or 8 bits) with the given pixel data.
QByteArray rle(qint32 w, qint32 h, quint16 bits, const QByteArray& data) {
    QByteArray d = bmp(w, h, bits, 0) + data;
    qToLittleEndian<quint32>(bits == 4 ? 2 : 1, d.data() + 30);
    return d;
}

// A 3 x 2 picture in four colours: red, green, blue over white, red, green.
const QList<QRgb> PALETTE = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                             qRgb(255, 255, 255)};
const QList<QList<int>> INDICES = {{0, 1, 2}, {3, 0, 1}};

QImage expected_picture() {
    QImage image(3, 2, QImage::Format_RGBA8888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(x, y, QColor(PALETTE[INDICES[y][x]]));
    return image;
}

// The rows of INDICES at `bits` per pixel (8, 4 or 1; at 1 bit an index above 1 counts as 1),
// or as 24-bit colours at 24, each padded to four bytes, bottom row first unless `top_down`.
QByteArray pixel_rows(int bits, bool top_down) {
    QByteArray out;
    for (int r = 0; r < 2; ++r) {
        const QList<int>& row = INDICES[top_down ? r : 1 - r];
        QByteArray line;
        if (bits == 24) {
            for (int i : row)
                line += char(qBlue(PALETTE[i])) + QByteArray(1, char(qGreen(PALETTE[i]))) +
                        char(qRed(PALETTE[i]));
        } else {
            quint32 packed = 0; // from the top bit down
            for (int x = 0; x < 3; ++x)
                packed |= quint32(bits == 1 ? std::min(row[x], 1) : row[x])
                          << (32 - bits * (x + 1));
            line.resize(4);
            qToBigEndian(packed, line.data());
        }
        line.resize((line.size() + 3) / 4 * 4, '\0');
        out += line;
    }
    return out;
}

// A BMP of the 3 x 2 picture: a Windows (40-byte) header, or with `os2` an OS/2 version 1
// (12-byte) one, whose palette has `entries` of PALETTE's colours.
QByteArray picture_bmp(int bits, bool top_down, bool os2, int entries) {
    const int entry = os2 ? 3 : 4;
    const int header = os2 ? 12 : 40;
    QByteArray palette;
    for (int i = 0; i < entries; ++i) {
        const QRgb c = PALETTE[i % PALETTE.size()];
        palette += QByteArray(1, char(qBlue(c))) + char(qGreen(c)) + char(qRed(c));
        if (entry == 4) palette += '\0';
    }
    const QByteArray rows = pixel_rows(bits, top_down);
    QByteArray d(14 + header, '\0');
    d[0] = 'B', d[1] = 'M';
    qToLittleEndian<quint32>(quint32(d.size() + palette.size() + rows.size()), d.data() + 2);
    qToLittleEndian<quint32>(quint32(d.size() + palette.size()), d.data() + 10);
    qToLittleEndian<quint32>(quint32(header), d.data() + 14);
    if (os2) {
        qToLittleEndian<quint16>(3, d.data() + 18);
        qToLittleEndian<quint16>(2, d.data() + 20);
        qToLittleEndian<quint16>(1, d.data() + 22);
        qToLittleEndian<quint16>(quint16(bits), d.data() + 24);
    } else {
        qToLittleEndian<qint32>(3, d.data() + 18);
        qToLittleEndian<qint32>(top_down ? -2 : 2, d.data() + 22);
        qToLittleEndian<quint16>(1, d.data() + 26);
        qToLittleEndian<quint16>(quint16(bits), d.data() + 28);
        qToLittleEndian<quint32>(quint32(bits <= 8 ? entries : 0), d.data() + 46);
    }
    return d + palette + rows;
}

} // namespace

class TestBmpCheck : public QObject {
    Q_OBJECT
private slots:
    void cut_and_forged_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("cause"); // empty: complete
        const QString cut = "truncated BMP data";
        // Rows are padded to four bytes: 3 pixels of 24 bits take 12 bytes a row.
        QTest::newRow("complete") << bmp(3, 2, 24, 24) << "";
        QTest::newRow("one byte short") << bmp(3, 2, 24, 23) << cut;
        QTest::newRow("top-down rows") << bmp(3, -2, 24, 24) << "";
        QTest::newRow("short header") << QByteArray("BM\0\0", 4) << "truncated BMP header";
        // Stride times height passes 64 bits; found by fuzzing.
        QTest::newRow("forged huge size") << bmp(0x61000009, 0x4e0000a0, 0x4101, 16) << cut;
        QTest::newRow("largest header") << bmp(INT_MAX, INT_MAX, 0xffff, 16) << cut;
        // Run-length data: runs of 255 pixels (two bytes each), then end of bitmap.
        const QByteArray end_of_bitmap("\0\1", 2);
        QTest::newRow("rle runs") << rle(255, 2, 8, "\xff\x07\xff\x07" + end_of_bitmap) << "";
        QTest::newRow("rle without end") << rle(4, 2, 4, "\x04\x12") << cut;
        // A 67 M pixel claim in two bytes; found by fuzzing, its decode ran for half a minute.
        const QString bomb = "BMP run-length data too short for the image size";
        QTest::newRow("rle4 bomb") << rle(8192, 8192, 4, end_of_bitmap) << bomb;
        QTest::newRow("rle8 bomb") << rle(INT_MAX, INT_MAX, 8, end_of_bitmap) << bomb;
    }

    void cut_and_forged() {
        QFETCH(QByteArray, file);
        QFETCH(QString, cause);
        QCOMPARE(bmp_check::missing_data(file), cause);
    }

    void variants_decode_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("expected");
        const QImage picture = expected_picture();
        QTest::newRow("bottom-up 8-bit") << picture_bmp(8, false, false, 4) << picture;
        QTest::newRow("top-down 8-bit") << picture_bmp(8, true, false, 4) << picture;
        QTest::newRow("top-down 4-bit") << picture_bmp(4, true, false, 4) << picture;
        QTest::newRow("top-down 24-bit") << picture_bmp(24, true, false, 0) << picture;
        QImage two_colours = picture;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                two_colours.setPixelColor(x, y, QColor(PALETTE[std::min(INDICES[y][x], 1)]));
        QTest::newRow("top-down 1-bit") << picture_bmp(1, true, false, 2) << two_colours;
        QTest::newRow("os/2 8-bit, full palette") << picture_bmp(8, false, true, 256) << picture;
        // The pixel data starts where the header says, after the four entries given.
        QTest::newRow("os/2 8-bit, four of 256 entries")
            << picture_bmp(8, false, true, 4) << picture;
        QTest::newRow("os/2 4-bit, four of 16 entries")
            << picture_bmp(4, false, true, 4) << picture;
        // An index past the entries given is black.
        QImage black_white = picture;
        black_white.setPixelColor(0, 1, Qt::black);
        QTest::newRow("os/2 8-bit, three entries, index 3 used")
            << picture_bmp(8, false, true, 3) << black_white;
    }
    void variants_decode() {
        QFETCH(QByteArray, file);
        QFETCH(QImage, expected);
        QTemporaryDir dir;
        const QString path = testutil::write_bytes(dir.filePath("v.bmp"), file);
        QCOMPARE(testutil::to_qimage(image_io::decode_image(path)), expected);
    }

    void unsupported_kinds_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const auto with = [](QByteArray file, int at, quint32 value, int width = 4) {
            if (width == 2)
                qToLittleEndian<quint16>(quint16(value), file.data() + at);
            else
                qToLittleEndian<quint32>(value, file.data() + at);
            return file;
        };
        const QByteArray plain = picture_bmp(24, false, false, 0);
        QTest::newRow("2 bits") << with(plain, 28, 2, 2) << "unsupported BMP bit depth 2";
        QTest::newRow("64 bits") << with(plain, 28, 64, 2) << "unsupported BMP bit depth 64";
        QTest::newRow("JPEG inside") << with(plain, 30, 4) << "unsupported BMP compression JPEG";
        QTest::newRow("PNG inside") << with(plain, 30, 5) << "unsupported BMP compression PNG";
        QTest::newRow("alpha bit fields")
            << with(plain, 30, 6) << "unsupported BMP compression alpha bit fields";
        QTest::newRow("CMYK") << with(plain, 30, 11) << "unsupported BMP compression CMYK";
        QTest::newRow("RLE4 at 24 bits")
            << with(plain, 30, 2) << "unsupported BMP compression RLE4 at 24 bits per pixel";
        QTest::newRow("RLE8 top-down")
            << with(picture_bmp(8, true, false, 4), 30, 1)
            << "unsupported BMP compression RLE8 in rows stored top-down";
        QTest::newRow("56-byte header")
            << with(plain, 14, 56) << "unsupported BMP header of 56 bytes";
    }
    void unsupported_kinds() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QCOMPARE(bmp_check::unsupported(file), message);
        QTemporaryDir dir;
        const QString path = testutil::write_bytes(dir.filePath("u.bmp"), file);
        try {
            image_io::decode_image(path);
            QFAIL("decoded");
        } catch (const image_io::ImageError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), path + ": " + message);
        }
    }
};

TESSARIN_TEST_MAIN(TestBmpCheck)
#include "tst_bmp_check.moc"
