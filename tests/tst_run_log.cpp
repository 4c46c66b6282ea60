// SPDX-License-Identifier: MIT
// The summary of a run in words: the totals as before for a run that simply ended, the
// cancelled and skipped counts added otherwise.
#include "app/run_log.h"
#include "testutil.h"

#include <QApplication>
#include <QTest>

class TestRunLog : public QObject {
    Q_OBJECT

private slots:
    void summary_data() {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("ended normally") << 9 << 0 << 1 << 0 << QStringList{};
        QTest::newRow("skip run") << 464 << 56 << 0 << 0
                                  << QStringList{"Skipped (name exists): 56"};
        QTest::newRow("cancelled")
            << 56 << 0 << 0 << 464 << QStringList{"Cancelled: 464 not processed"};
        QTest::newRow("cancelled after skips")
            << 50 << 6 << 0 << 464
            << QStringList{"Cancelled: 464 not processed", "Skipped (name exists): 6"};
    }
    void summary() {
        QFETCH(int, written);
        QFETCH(int, skipped);
        QFETCH(int, failed);
        QFETCH(int, cancelled);
        QFETCH(QStringList, counts);
        RunSummary s;
        s.written = written;
        s.skipped = skipped;
        s.failed = failed;
        s.cancelled = cancelled;
        s.total = written + skipped + failed + cancelled;
        const QString totals = QString("Batch processing finished.\n\nTotal: %1\nSuccess: %2\n"
                                       "Failed: %3")
                                   .arg(s.total)
                                   .arg(written)
                                   .arg(failed);
        QCOMPARE(run_log::headline(s), QString("Finished: total %1, success %2, failed %3")
                                           .arg(s.total)
                                           .arg(written)
                                           .arg(failed));
        QCOMPARE(run_log::counts(s), counts);
        QCOMPARE(run_log::box_text(s),
                 counts.isEmpty() ? totals : totals + "\n" + counts.join('\n'));
    }

    // What stopped the run itself is one more failure, listed after the files'.
    void run_error_counts_as_a_failure() {
        RunSummary s;
        s.total = 2;
        s.failed = 1;
        JobOutcome bad;
        bad.source = "/in/a.jpg";
        bad.status = JobStatus::Failed;
        bad.detail = "/in/a.jpg: the file is empty";
        s.failures << bad;
        s.run_error = "std::bad_alloc: out of memory";
        QCOMPARE(run_log::headline(s), "Finished: total 2, success 0, failed 2");
        QCOMPARE(run_log::failures(s),
                 (QStringList{"[Failure] /in/a.jpg :: /in/a.jpg: the file is empty",
                              "[Failure] Batch task error: std::bad_alloc: out of memory"}));
    }
};

TESSARIN_TEST_MAIN(TestRunLog)
#include "tst_run_log.moc"
