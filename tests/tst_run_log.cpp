// SPDX-License-Identifier: MIT
// The summary of a run in words: the totals as before for a run that simply ended, the
// cancelled and skipped counts added otherwise.
#include "app/i18n.h"
#include "app/run_log.h"
#include "app/run_progress.h"
#include "testutil.h"

#include <QApplication>
#include <QTest>

// Registers FailureKind with Qt's meta-type system, so that QTest::addColumn<FailureKind> and
// QFETCH in the failure_line rows can store and read back values of this type.
Q_DECLARE_METATYPE(FailureKind)

class TestRunLog : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a run's four per-file counts, the extra count lines expected from
    // run_log::counts, whether Cancel was pressed and the expected first line of the box. The last
    // row shows that the first line follows the Cancel flag, not the cancelled count.
    void summary_data() {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<bool>("user_cancelled"); // Cancel was pressed
        QTest::addColumn<QString>("first_line");
        const QString finished = "Batch processing finished.";
        const QString stopped = "Batch processing cancelled.";
        // A failed file adds no count line: failures are reported only through the
        // Total/Success/Failed lines, so counts stays empty.
        QTest::newRow("ended normally") << 9 << 0 << 1 << 0 << QStringList{} << false << finished;
        QTest::newRow("skip run") << 464 << 56 << 0 << 0
                                  << QStringList{"Skipped (name exists): 56"} << false << finished;
        QTest::newRow("cancelled")
            << 56 << 0 << 0 << 464 << QStringList{"Cancelled: 464 not processed"} << true
            << stopped;
        // With both present, the cancelled line comes before the skipped line.
        QTest::newRow("cancelled after skips")
            << 50 << 6 << 0 << 464
            << QStringList{"Cancelled: 464 not processed", "Skipped (name exists): 6"} << true
            << stopped;
        // Every file had begun when Cancel came: nothing is left out, yet the run was stopped.
        QTest::newRow("cancelled with all files begun")
            << 3 << 0 << 0 << 0 << QStringList{} << true << stopped;
    }
    // Builds a RunSummary whose total is the sum of the four counts, then checks the one-line
    // headline, the extra count lines and the full text of the summary box against one another.
    void summary() {
        QFETCH(int, written);
        QFETCH(int, skipped);
        QFETCH(int, failed);
        QFETCH(int, cancelled);
        QFETCH(QStringList, counts);
        QFETCH(bool, user_cancelled);
        QFETCH(QString, first_line);
        RunSummary s;
        s.written = written;
        s.skipped = skipped;
        s.failed = failed;
        s.cancelled = cancelled;
        // For the "cancelled after skips" row: 50 + 6 + 0 + 464 = 520.
        s.total = written + skipped + failed + cancelled;
        // The box's fixed part: the first line, a blank line, then total, success (the written
        // count) and failed. Skipped and cancelled files reach the box only through the count
        // lines.
        const QString totals = QString("%1\n\nTotal: %2\nSuccess: %3\nFailed: %4")
                                   .arg(first_line)
                                   .arg(s.total)
                                   .arg(written)
                                   .arg(failed);
        // The headline always says "Finished" and never names skipped or cancelled files. For the
        // "cancelled" row it reads "Finished: total 520, success 56, failed 0".
        QCOMPARE(run_log::headline(s), QString("Finished: total %1, success %2, failed %3")
                                           .arg(s.total)
                                           .arg(written)
                                           .arg(failed));
        QCOMPARE(run_log::counts(s), counts);
        // Count lines follow the Failed line after one newline, and only when there are any.
        // Otherwise the box ends at the Failed line with no trailing newline.
        QCOMPARE(run_log::box_text(s, user_cancelled),
                 counts.isEmpty() ? totals : totals + "\n" + counts.join('\n'));
    }

    // The summary box's first line says how the run ended, in either language.
    void box_first_line_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("first_line");
        QTest::newRow("en finished") << "en" << false << "Batch processing finished.";
        QTest::newRow("en cancelled") << "en" << true << "Batch processing cancelled.";
        QTest::newRow("zh finished") << "zh" << false << QString::fromUtf8("批量处理结束。");
        QTest::newRow("zh cancelled") << "zh" << true << QString::fromUtf8("批量处理已取消。");
    }
    void box_first_line() {
        QFETCH(QString, lang);
        QFETCH(bool, cancelled);
        QFETCH(QString, first_line);
        // The language is switched before building the text, because box_text takes its words from
        // the active catalogue.
        i18n::use_language(lang);
        RunSummary s;
        // Two files, both written, so the box is not built from an empty summary.
        s.total = s.written = 2;
        // section('\n', 0, 0) keeps only the text before the first newline, so only the first line
        // is compared.
        QCOMPARE(run_log::box_text(s, cancelled).section('\n', 0, 0), first_line);
        // English is restored, because the other tests compare English text.
        i18n::use_language("en");
    }

    // What stopped the run itself is listed after the files' failures but counts no file: the
    // files it never reached are "not processed", so the counts add up to the total.
    void run_error_leaves_files_not_processed() {
        RunSummary s;
        s.total = 3;
        s.failed = 1;
        // One failed plus two cancelled makes the total of 3. The run error adds no count of its
        // own.
        s.cancelled = 2;
        JobOutcome bad;
        // A name's byte that is not UTF-8 (0xE9), kept exactly, shown as \xE9.
        bad.source = "/in/caf" + QString(QChar(0xDCE9)) + ".jpg";
        bad.status = JobStatus::Failed;
        bad.detail = "the file is empty";
        s.failures << bad;
        // The run error is not a file's failure. failures() lists it last, behind "Batch task
        // error:", and headline and counts leave it out.
        s.run_error = "std::bad_alloc: out of memory";
        QCOMPARE(run_log::headline(s), "Finished: total 3, success 0, failed 1");
        // Here the two unreached files are worded "Not processed: 2", not the "Cancelled: … not
        // processed" line of the summary rows.
        QCOMPARE(run_log::counts(s), QStringList{"Not processed: 2"});
        // The failure list uses the tag "[Failure]", while line() below tags the same outcome
        // "[Failed]".
        QCOMPARE(run_log::failures(s),
                 (QStringList{"[Failure] /in/caf\\xE9.jpg :: the file is empty",
                              "[Failure] Batch task error: std::bad_alloc: out of memory"}));
        QCOMPARE(run_log::line(bad), "[Failed] /in/caf\\xE9.jpg :: the file is empty");
    }

    // A failed file's line names the file once; causes in fixed words are worded by the
    // catalogue, any other keeps its own words after the failed step's.
    void failure_line_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("line");
        const QString src = "/in/a b.jpg";
        // The detail starts with the source path and ": ". That prefix is dropped, so the path
        // appears once, from bad.source.
        QTest::newRow("decoder names the file")
            << "en" << FailureKind::Decode << src + ": truncated PNG data"
            << "[Failed] /in/a b.jpg :: truncated PNG data";
        QTest::newRow("libvips' words")
            << "en" << FailureKind::Decode << src + ": VipsJpeg: Premature end of JPEG file"
            << "[Failed] /in/a b.jpg :: VipsJpeg: Premature end of JPEG file";
        // A cause in fixed words is replaced whole by its catalogue wording.
        QTest::newRow("Chinese, fixed words")
            << "zh" << FailureKind::Decode << src + ": truncated PNG data"
            << "[失败] /in/a b.jpg :: PNG 数据不完整";
        // A cause with values is matched as a pattern: both numbers are carried into the
        // translated wording.
        QTest::newRow("Chinese, words with values")
            << "zh" << FailureKind::Decode
            << src + ": the image is too large (20000 x 20000 pixels, at most 178956970 allowed)"
            << "[失败] /in/a b.jpg :: 图片过大（20000 × 20000 像素，最多允许 178956970）";
        QTest::newRow("Chinese, not an image")
            << "zh" << FailureKind::Decode
            << src + ": not a JPEG, PNG, BMP, WEBP, TIFF or GIF image"
            << "[失败] /in/a b.jpg :: 不是支持的图片格式";
        // English gives a decoder's unrecognised words as they are (see "libvips' words"). Chinese
        // puts the decode step's phrase before them.
        QTest::newRow("Chinese, libvips' words")
            << "zh" << FailureKind::Decode << src + ": VipsJpeg: Premature end of JPEG file"
            << "[失败] /in/a b.jpg :: 无法读取图片：VipsJpeg: Premature end of JPEG file";
        // Another file's name stays; only its cause is worded.
        QTest::newRow("Chinese, the font's cause")
            << "zh" << FailureKind::Render << "/f/x.ttf: font file not found"
            << "[失败] /in/a b.jpg :: /f/x.ttf: 找不到字体文件";
        QTest::newRow("Chinese, the overlay's cause")
            << "zh" << FailureKind::Render << "/f/logo.png: overlay file not found"
            << "[失败] /in/a b.jpg :: /f/logo.png: 找不到叠加图片文件";
        // The Write kind puts the write step's phrase before the system's error words.
        QTest::newRow("Chinese, the system's words")
            << "zh" << FailureKind::Write << "No space left on device"
            << "[失败] /in/a b.jpg :: 无法写入输出文件：No space left on device";
        // Only a prefix that is the source itself is dropped.
        QTest::newRow("another file of the same stem")
            << "en" << FailureKind::Render << "/in/a b.jpg.png: corrupt PNG header"
            << "[Failed] /in/a b.jpg :: /in/a b.jpg.png: corrupt PNG header";
    }
    void failure_line() {
        QFETCH(QString, lang);
        QFETCH(FailureKind, kind);
        QFETCH(QString, detail);
        QFETCH(QString, line);
        JobOutcome bad;
        bad.source = "/in/a b.jpg";
        bad.status = JobStatus::Failed;
        bad.kind = kind;
        bad.detail = detail;
        i18n::use_language(lang);
        // The line is built before English is restored, so that a failing QCOMPARE, which returns
        // at once, cannot leave Chinese active for later tests.
        const QString got = run_log::line(bad);
        i18n::use_language(i18n::LANG_EN);
        QCOMPARE(got, line);
    }

    // The progress row's words: rate and time left only once a few files have finished.
    void progress_status_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("elapsed_ms");
        QTest::addColumn<QString>("status");
        // Two files finished are too few for an estimate, so only the current name is shown.
        QTest::newRow("first files: name only") << "en" << 2 << 520 << 900LL << "a.jpg";
        // Five files done but no time elapsed gives no rate, so again only the name is shown.
        QTest::newRow("no time passed") << "en" << 5 << 520 << 0LL << "a.jpg";
        // 56 files in 16 s is 3.5 photos/s. The 464 files left take 464 / 3.5 ≈ 132.6 s, shown as
        // 2:13.
        QTest::newRow("minutes left")
            << "en" << 56 << 520 << 16000LL << "a.jpg  ·  3.5 photos/s  ·  2:13 left";
        // Three files done is already enough for a rate: 3 in 3 s is 1.0/s. The 9997 files left
        // take 9997 s = 2 h 46 min 37 s, shown with an hours field.
        QTest::newRow("hours left")
            << "en" << 3 << 10000 << 3000LL << "a.jpg  ·  1.0 photos/s  ·  2:46:37 left";
        // 520 files in 100 s is 5.2/s. Nothing is left, so the time shows 0:00.
        QTest::newRow("last file")
            << "en" << 520 << 520 << 100000LL << "a.jpg  ·  5.2 photos/s  ·  0:00 left";
        QTest::newRow("Chinese") << "zh" << 56 << 520 << 16000LL
                                 << "a.jpg  ·  3.5 张/秒  ·  剩余 2:13";
    }
    void progress_status() {
        QFETCH(QString, lang);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(qint64, elapsed_ms);
        QFETCH(QString, status);
        i18n::use_language(lang);
        // estimate turns the counts and elapsed milliseconds into figures, and status formats them
        // with the current file's name in the active language.
        QCOMPARE(run_progress::status("a.jpg", run_progress::estimate(done, total, elapsed_ms)),
                 status);
        i18n::use_language(i18n::LANG_EN);
    }
};

TESSARIN_TEST_MAIN(TestRunLog)
#include "tst_run_log.moc"
