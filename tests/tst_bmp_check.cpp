// SPDX-License-Identifier: MIT
// The BMP completeness check on forged and cut headers.
#include "core/bmp_check.h"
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
    }

    void cut_and_forged() {
        QFETCH(QByteArray, file);
        QFETCH(QString, cause);
        QCOMPARE(bmp_check::missing_data(file), cause);
    }
};

TESSARIN_TEST_MAIN(TestBmpCheck)
#include "tst_bmp_check.moc"
