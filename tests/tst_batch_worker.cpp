// SPDX-License-Identifier: MIT
// The batch worker: report order, counts, cancel, and jobs of one run that meet at one name.
#include "testutil_fixtures.h"

#include "app/i18n.h"
#include "app/run_log.h"
#include "batch/batch_worker.h"
#include "engine/context.h"
#include "testutil.h"
#include "testutil_threads.h"
#include "base/thread_priority.h"
#include "imageio/vips_include.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace output_options;

namespace {

// Everything a worker emitted, in the order the test's thread received it.
struct Record {
    // Log and progress events are kept in arrival order, so tests can check how outcomes and
    // progress interleave.
    QStringList events; // "log <text>", "progress <done>/<total> <name>", "finished"
    int finished = 0;
    // total and success stay -1 until a summary arrives, so a missing summary cannot pass for an
    // empty run.
    int total = -1;
    int success = -1;
    QStringList errors;

    // Only the per-file outcome lines, without progress or finish.
    QStringList logs() const { return events.filter(QRegularExpression("^log ")); }
};

// Files only, hidden ones included, so a leftover temporary file written by a job would show up.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

OutputOptions options(const QString& out_dir, const QString& dup = DUP_RENAME,
                      const QString& naming = NAMING_SUFFIX) {
    // Every run keeps the source format at quality 90; only the folder, the duplicate rule and the
    // naming vary.
    return {out_dir, naming, FORMAT_ORIGINAL, 90, dup};
}

} // namespace

class TestBatchWorker : public QObject {
    Q_OBJECT
    QTemporaryDir _in;

    QString src(const QString& name) const { return _in.filePath(name); }

    // Runs the worker to its end; `first_report` runs on the worker's thread at its first report.
    static Record run(BatchWorker& worker, const std::function<void()>& first_report = {}) {
        Record r;
        QObject receiver;
        // Each outcome, and later the summary, is acknowledged to the worker through received() as
        // the test's thread handles it.
        connect(&worker, &BatchWorker::sig_outcome, &receiver, [&](const JobOutcome& outcome) {
            worker.received();
            r.events << "log " + run_log::line(outcome);
        });
        connect(&worker, &BatchWorker::sig_progress, &receiver,
                [&](int done, int total, const QString& name) {
                    r.events << QString("progress %1/%2 %3").arg(done).arg(total).arg(name);
                });
        connect(&worker, &BatchWorker::sig_finished, &receiver, [&](const RunSummary& summary) {
            worker.received();
            r.events << "finished";
            ++r.finished;
            r.total = summary.total;
            r.success = summary.written;
            for (const JobOutcome& failure : summary.failures)
                r.errors << run_log::failure(failure);
            if (!summary.run_error.isEmpty())
                r.errors << i18n::tr("log_batch_err") + summary.run_error;
        });
        // A direct connection runs the callback on the worker's thread at the very first progress,
        // before later jobs are reported; the default queued delivery would run it only after
        // run() spins the event loop.
        if (first_report)
            connect(
                &worker, &BatchWorker::sig_progress, &worker,
                [&](int done) {
                    if (done == 1) first_report();
                },
                Qt::DirectConnection);
        worker.start();
        // QTRY_COMPARE returns from its function on failure, and run() returns a Record, so the
        // macro sits in a lambda; it waits up to 120 s for the summary.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(r.finished, 1, 120000); }();
        // The thread is joined, and then events posted before it ended are delivered, so the
        // record is complete.
        worker.wait();
        QCoreApplication::processEvents();
        return r;
    }

private slots:
    void initTestCase() {
        // Five PNGs, a to e, with widths 10 to 14, so each output can be traced to its source by
        // width.
        for (int i = 0; i < 5; ++i)
            QVERIFY(testutil::write_fixture(src(QString("%1.png").arg(QChar('a' + i))), 10 + i, 8));
        // A .png that holds text, so decoding it fails.
        QFile fake(src("fake.png"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not an image");
        // Same stem in eight folders, told apart by their widths.
        for (int i = 0; i < 8; ++i) {
            QVERIFY(QDir(_in.path()).mkpath(QString("d%1").arg(i)));
            QVERIFY(testutil::write_fixture(src(QString("d%1/same.png").arg(i)), 20 + i, 6));
        }
        // Large enough that the pool cannot finish them all before the worker sees the cancel.
        QVERIFY(QDir(_in.path()).mkdir("many"));
        // Forty 1200 x 900 JPEGs, p00 to p39.
        for (int i = 0; i < 40; ++i)
            QVERIFY(testutil::write_fixture(src(QString("many/p%1.jpg").arg(i, 2, 10, QChar('0'))),
                                            1200, 900));
    }

    // Jobs min(4, cores); the jobs' libvips workers together about the cores; the pixel loops'
    // pool as wide as the machine.
    void limits_for_machine_data() {
        QTest::addColumn<int>("logical");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("pipeline");
        QTest::addColumn<int>("kernel");
        // In these rows the pipeline threads equal logical divided by jobs, rounded down: 16/4 =
        // 4, 6/4 = 1, 2/2 = 1; a count of 0 is treated like 1.
        QTest::newRow("count unknown") << 0 << 1 << 1 << 1;
        QTest::newRow("one") << 1 << 1 << 1 << 1;
        QTest::newRow("two") << 2 << 2 << 1 << 2;
        QTest::newRow("six") << 6 << 4 << 1 << 6;
        QTest::newRow("sixteen") << 16 << 4 << 4 << 16;
    }

    void limits_for_machine() {
        QFETCH(int, logical);
        QFETCH(int, jobs);
        QFETCH(int, pipeline);
        QFETCH(int, kernel);
        const engine::Limits l = engine::Limits::for_machine(logical);
        QCOMPARE(l.job_threads, jobs);
        QCOMPARE(l.pipeline_threads, pipeline);
        QCOMPARE(l.kernel_threads, kernel);
    }

    void three_files_report_in_order() {
        QTemporaryDir out;
        BatchWorker worker({src("a.png"), src("b.png"), src("c.png")}, {}, options(out.path()));
        const Record r = run(worker);
        // Three pairs of log and progress, then finished: 7 events.
        QCOMPARE(r.events.size(), 7);
        QSet<QString> names;
        for (int i = 0; i < 3; ++i) {
            // The name is read from the log line, and the progress right after it must carry the
            // same name with the count i + 1; the jobs may finish in any order, so the names are
            // compared as a set.
            const QString name = r.events[2 * i].mid(QString("log [OK] ").size());
            QVERIFY2(r.events[2 * i].startsWith("log [OK] "), qPrintable(r.events[2 * i]));
            QCOMPARE(r.events[2 * i + 1], QString("progress %1/3 %2").arg(i + 1).arg(name));
            names << name;
        }
        QCOMPARE(names, (QSet<QString>{"a.png", "b.png", "c.png"}));
        QCOMPARE(r.events.last(), "finished");
        QCOMPARE(r.total, 3);
        QCOMPARE(r.success, 3);
        QCOMPARE(r.errors, QStringList());
        QCOMPARE(entries(out.path()),
                 (QStringList{"a_processed.png", "b_processed.png", "c_processed.png"}));
    }

    // Whatever order the jobs finish in, Image_000k comes from the k-th file of the list.
    void sequence_follows_the_list() {
        QTemporaryDir out;
        const QStringList files = {src("e.png"), src("c.png"), src("a.png"), src("d.png"),
                                   src("b.png")};
        BatchWorker worker(files, {}, options(out.path(), DUP_RENAME, NAMING_SEQUENCE));
        QCOMPARE(run(worker).success, 5);
        for (int k = 1; k <= 5; ++k) {
            // For example, e.png is 14 wide, so Image_0001.png must be 14 wide too.
            const int width = testutil::decode_written(files[k - 1]).width();
            const QString name = QString("Image_%1.png").arg(k, 4, 10, QChar('0'));
            QCOMPARE(testutil::decode_written(out.filePath(name)).width(), width);
        }
    }

    void skipped_and_failed() {
        QTemporaryDir out;
        // An empty file already holding a.png's output name, so DUP_SKIP skips a.png.
        QFile existing(out.filePath("a_processed.png"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        BatchWorker worker({src("a.png"), src("fake.png")}, {}, options(out.path(), DUP_SKIP));
        const Record r = run(worker);
        QCOMPARE(r.total, 2);
        QCOMPARE(r.success, 0);
        QCOMPARE(r.errors.size(), 1);
        // A failure line starts with the source path and " :: ", and the same line appears in the
        // log after "[Failed] ".
        QVERIFY2(r.errors[0].startsWith(src("fake.png") + " :: "), qPrintable(r.errors[0]));
        const QStringList logs = r.logs();
        QCOMPARE(
            QSet<QString>(logs.begin(), logs.end()),
            (QSet<QString>{"log [Skipped] Name exists: a.png", "log [Failed] " + r.errors[0]}));
        QCOMPARE(entries(out.path()), QStringList{"a_processed.png"});
    }

    void cancel_before_start() {
        QTemporaryDir out;
        BatchWorker worker({src("a.png"), src("b.png"), src("c.png")}, {}, options(out.path()));
        // Cancelled before start: the summary still counts all 3 files, but no log or progress is
        // sent.
        worker.cancel();
        const Record r = run(worker);
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(r.total, 3);
        QCOMPARE(r.success, 0);
        QCOMPARE(r.errors, QStringList());
        QVERIFY(entries(out.path()).isEmpty());
    }

    // Jobs already running finish and are reported; the log, the summary and the folder agree.
    void cancel_while_running() {
        QTemporaryDir out;
        QStringList files;
        for (int i = 0; i < 40; ++i)
            files << src(QString("many/p%1.jpg").arg(i, 2, 10, QChar('0')));
        BatchWorker worker(files, {}, options(out.path()));
        // The cancel comes at the first progress, while other jobs may already be running.
        const Record r = run(worker, [&] { worker.cancel(); });
        QCOMPARE(r.finished, 1);
        QCOMPARE(r.events.last(), "finished");
        QCOMPARE(r.total, 40);
        QCOMPARE(r.errors, QStringList());
        const QStringList written = entries(out.path());
        // The written files, the log lines, the progress events and the success count must all
        // agree.
        QCOMPARE(written.size(), r.success);
        QCOMPARE(r.logs().size(), r.success);
        QCOMPARE(r.events.filter(QRegularExpression("^progress ")).size(), r.success);
        QVERIFY2(r.success >= 1 && r.success < 40, qPrintable(QString::number(r.success)));
        for (const QString& name : written) {
            // No dot-named temporary file is left behind, and every output is a real JPEG.
            QVERIFY(!name.startsWith('.'));
            QCOMPARE(testutil::sniff_format(testutil::read_bytes(out.filePath(name))), "jpeg");
        }
    }

    void same_name_in_parallel_data() {
        QTest::addColumn<QString>("dup");
        QTest::addColumn<int>("written");
        // Eight inputs share one output name. Rename and overwrite both end with eight distinct
        // outputs, and skip with one; the distinct widths show that no output replaced another.
        QTest::newRow("rename keeps all") << DUP_RENAME << 8;
        QTest::newRow("skip writes one") << DUP_SKIP << 1;
        QTest::newRow("overwrite keeps all") << DUP_OVERWRITE << 8;
    }

    void same_name_in_parallel() {
        QFETCH(QString, dup);
        QFETCH(int, written);
        QTemporaryDir out;
        QStringList files;
        for (int i = 0; i < 8; ++i)
            files << src(QString("d%1/same.png").arg(i));
        BatchWorker worker(files, {}, options(out.path(), dup));
        const Record r = run(worker);
        QCOMPARE(r.success, written);
        QCOMPARE(r.logs().filter("[Skipped]").size(), 8 - written);
        QSet<int> widths;
        for (const QString& name : entries(out.path()))
            widths << testutil::decode_written(out.filePath(name)).width();
        QCOMPARE(widths.size(), written); // no output replaced another
    }

    // The output folder is the input folder, and some inputs carry the very names the run
    // produces. Each input is a JPEG of its own width, so every output shows where it came from.
    void own_inputs_are_never_written_data() {
        QTest::addColumn<QString>("naming");
        QTest::addColumn<QString>("dup");
        QTest::addColumn<QStringList>("inputs");  // list order; "sub/../x" spells x another way
        QTest::addColumn<QString>("out");         // the output folder, relative to the inputs'
        QTest::addColumn<QStringList>("outputs"); // "written name<source name"; none: skipped

        // Under suffix naming, a.jpg's output a_processed.jpg is itself an input, so even
        // overwrite renames it to a_processed_1.jpg. Under skip, a.jpg's job is skipped, hence
        // mid(1).
        const QStringList suffix = {"a.jpg", "a_processed.jpg"};
        const QStringList suffix_out = {"a_processed_1.jpg<a.jpg",
                                        "a_processed_processed.jpg<a_processed.jpg"};
        const QStringList prefix = {"b.jpg", "new_b.jpg"};
        const QStringList prefix_out = {"new_b_1.jpg<b.jpg", "new_new_b.jpg<new_b.jpg"};
        // Each job's number names the other input.
        const QStringList sequence = {"Image_0002.jpg", "Image_0001.jpg"};
        const QStringList sequence_out = {"Image_0001_1.jpg<Image_0002.jpg",
                                          "Image_0002_1.jpg<Image_0001.jpg"};
        const QStringList dups = {DUP_OVERWRITE, DUP_RENAME, DUP_SKIP};
        for (const QString& dup : dups) {
            const bool skip = dup == DUP_SKIP;
            QTest::addRow("suffix, %s", qPrintable(dup))
                << NAMING_SUFFIX << dup << suffix << "." << (skip ? suffix_out.mid(1) : suffix_out);
            QTest::addRow("prefix, %s", qPrintable(dup))
                << NAMING_PREFIX << dup << prefix << "." << (skip ? prefix_out.mid(1) : prefix_out);
            QTest::addRow("sequence, %s", qPrintable(dup))
                << NAMING_SEQUENCE << dup << sequence << "."
                << (skip ? QStringList() : sequence_out);
        }
        // "sub/../a_processed.jpg" names the same file as the input a_processed.jpg, so the clash
        // must still be found.
        QTest::newRow("input spelled another way")
            << NAMING_SUFFIX << DUP_OVERWRITE << QStringList{"a.jpg", "sub/../a_processed.jpg"}
            << "." << suffix_out;
        QTest::newRow("output folder spelled another way")
            << NAMING_SUFFIX << DUP_OVERWRITE << suffix << "sub/.." << suffix_out;
        QTest::newRow("output folder through a link")
            << NAMING_PREFIX << DUP_OVERWRITE << prefix << "link" << prefix_out;
    }

    void own_inputs_are_never_written() {
        QFETCH(QString, naming);
        QFETCH(QString, dup);
        QFETCH(QStringList, inputs);
        QFETCH(QString, out);
        QFETCH(QStringList, outputs);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        // A link to the folder itself, so "link" names the input folder by another path.
        QVERIFY(QFile::link(dir.path(), dir.filePath("link")));
        QStringList files;
        QMap<QString, QByteArray> before;
        for (int i = 0; i < inputs.size(); ++i) {
            const QString name = QFileInfo(inputs[i]).fileName();
            // Widths 20, 21, and so on tell the inputs apart; a .jpg name makes write_fixture
            // write a JPEG.
            QVERIFY(testutil::write_fixture(dir.filePath(name), 20 + i, 8));
            before[name] = testutil::read_bytes(dir.filePath(name));
            files << dir.filePath(inputs[i]);
        }
        BatchWorker worker(files, {}, options(dir.filePath(out), dup, naming));
        const Record r = run(worker);
        QCOMPARE(r.errors, QStringList());
        QCOMPARE(r.success, outputs.size());
        QCOMPARE(r.logs().filter("[Skipped]").size(), inputs.size() - outputs.size());

        // Every input must be byte-identical after the run.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(testutil::read_bytes(dir.filePath(it.key())) == it.value(),
                     qPrintable(it.key() + " changed"));
        // The folder must then hold exactly the inputs plus the expected outputs.
        QStringList expected = before.keys();
        for (const QString& output : outputs) {
            const QString name = output.section(u'<', 0, 0);
            const QString source = output.section(u'<', 1);
            expected << name;
            QCOMPARE(testutil::decode_written(dir.filePath(name)).width(),
                     testutil::decode_written(dir.filePath(source)).width());
        }
        expected.sort();
        QCOMPARE(entries(dir.path()), expected);
    }

    // Tests run as root, so a folder below a regular file stands in for an unwritable one.
    // libvips' workers serve whichever thread asks next and keep the priority of the thread that
    // started them: a run that gives way lowers those the window started at the normal priority.
    void a_run_that_gives_way_lowers_the_library_workers() {
#ifndef Q_OS_LINUX
        QSKIP("thread priorities are set on Linux only");
#endif
        // A worker started from this thread, at the normal priority.
        vips::VImage::black(64, 64).linear(1.0, 3.0).copy_memory();
        // Counts the libvips worker threads whose nice value is below 10.
        const auto normal = [] {
            int n = 0;
            for (const testutil::ThreadSeen& t : testutil::threads_named("libvips worker"))
                n += t.nice < 10;
            return n;
        };
        // At least one such worker exists first, so the final 0 shows that workers were lowered,
        // not that none were there.
        QVERIFY(normal() > 0);
        QTemporaryDir out;
        // Give-way is on only for this run and is turned off right after it.
        thread_priority::set_workers_give_way(true);
        BatchWorker worker({src("a.png"), src("b.png")}, {}, options(out.path()));
        const Record r = run(worker);
        thread_priority::set_workers_give_way(false);
        QCOMPARE(r.success, 2);
        QCOMPARE(normal(), 0);
    }

    void output_folder_cannot_be_created() {
        QTemporaryDir out;
        QFile blocker(out.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // "file" is a regular file, so the folder "file/sub" cannot be made.
        BatchWorker worker({src("a.png"), src("b.png")}, {}, options(out.filePath("file/sub")));
        const Record r = run(worker);
        // The run fails as a whole: there is no log or progress per file, only the summary with
        // one run error.
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(r.total, 2);
        QCOMPARE(r.success, 0);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors[0].startsWith("Batch task error: ") &&
                     r.errors[0].contains("Not a directory"),
                 qPrintable(r.errors[0]));
    }
};

TESSARIN_TEST_MAIN(TestBatchWorker)
#include "tst_batch_worker.moc"
