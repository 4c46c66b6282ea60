// SPDX-License-Identifier: MIT
// The BMP completeness check on forged and cut headers.
#include "imageio/bmp_check.h"
#include "testutil.h"

#include <QApplication>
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
};

TESSARIN_TEST_MAIN(TestBmpCheck)
#include "tst_bmp_check.moc"
