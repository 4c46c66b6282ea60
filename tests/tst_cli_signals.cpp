// SPDX-License-Identifier: MIT
// A batch stopped from outside (a scheduler's SIGTERM, a closed terminal's SIGHUP, Ctrl+C, a
// second signal, SIGKILL) leaves complete outputs only: no staging file, nothing truncated.
#include "testutil_fixtures.h"

#include "imageio/image_io.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace

class TestCliSignals : public QObject {
    Q_OBJECT
    QTemporaryDir _in;
    QStringList _photos;

private slots:
    void initTestCase() {
        // Enough work that the run is still going when the first file is reported.
        for (int i = 0; i < 24; ++i) {
            const QString path = _in.filePath(QString("p%1.jpg").arg(i, 2, 10, QChar('0')));
            QVERIFY(testutil::write_fixture(path, 2400, 1600));
            _photos << path;
        }
        const QString params = _in.filePath("params.json");
        testutil::write_bytes(params, R"({"text_watermark": {"content": "Studio", "font_size": 90,
            "font_path": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "tile": true}})");
    }

    void stopped_run_leaves_whole_files_data() {
        QTest::addColumn<QList<int>>("stops");
        QTest::addColumn<int>("exit_code"); // -1: killed by the last signal
        QTest::newRow("SIGINT") << QList<int>{SIGINT} << 130;
        QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << 143;
        QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << 129;
        QTest::newRow("second signal") << QList<int>{SIGTERM, SIGINT} << -1;
        QTest::newRow("SIGKILL") << QList<int>{SIGKILL} << -1;
    }
    void stopped_run_leaves_whole_files() {
        QFETCH(QList<int>, stops);
        QFETCH(int, exit_code);
        QTemporaryDir out;
        QProcess p;
        p.start(QStringLiteral(TESSARIN_CLI),
                QStringList{"batch", "--events", "--params", _in.filePath("params.json"), "--out",
                            out.path()} +
                    _photos);
        QVERIFY(p.waitForStarted());
        // Stopped once the first file is reported, while others are being written.
        QByteArray out_text;
        while (!out_text.contains("\"event\":\"file\"")) {
            QVERIFY2(p.waitForReadyRead(60000), "no file reported");
            out_text += p.readAllStandardOutput();
        }
        for (const int sig : stops) {
            ::kill(pid_t(p.processId()), sig);
            QTest::qWait(20);
        }
        // It may have ended already, during the wait between two signals.
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(120000));
        out_text += p.readAllStandardOutput();
        if (exit_code < 0) {
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), exit_code);
            const QJsonObject finish =
                QJsonDocument::fromJson(out_text.trimmed().split('\n').last()).object();
            QCOMPARE(finish["event"], "finish");
            QCOMPARE(finish["cancelled"], true);
            // Every file is accounted for: written, or never started.
            QVERIFY(finish["success"].toInt() < _photos.size());
            QCOMPARE(finish["success"].toInt() + finish["failed"].toInt() +
                         finish["not_processed"].toInt(),
                     _photos.size());
        }
        // Every file there is an output, complete.
        for (const QString& name : entries(out.path())) {
            QVERIFY2(name.endsWith("_processed.jpg"), qPrintable(name));
            try {
                image_io::decode_image(out.filePath(name));
            } catch (const image_io::ImageError& e) {
                QFAIL(e.what());
            }
        }
    }
};

TESSARIN_TEST_MAIN(TestCliSignals)
#include "tst_cli_signals.moc"
