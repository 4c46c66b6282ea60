// SPDX-License-Identifier: MIT
// tessarin-cli batch end to end: path expansion, output, summary, exit codes.
#include "testutil_fixtures.h"

#include "imageio/vips_include.h"
#include "testutil.h"

#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {

// Outcome of one run of the batch subcommand; exit_code stays -1 when the process timed out or did
// not end normally, so no real exit code can be mistaken for that case.
struct CliRun {
    int exit_code = -1;
    QStringList out; // stdout lines
    QString err;
};

// Runs the CLI binary with "batch" put in front of the given arguments and collects its result;
// the default environment is the caller's own, and a modified copy is passed where a run needs
// extra variables.
CliRun run_cli(const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TESSARIN_CLI), QStringList{"batch"} + args);
    CliRun r;
    // After 120 seconds without finishing, the untouched CliRun is returned, with exit code -1 and
    // no output, so a hanging run fails the comparisons instead of blocking the suite.
    if (!p.waitForFinished(120000)) return r;
    // A crash reports NormalExit as false; mapping it to -1 keeps a crashed process from passing
    // as exit code 0.
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // SkipEmptyParts drops the empty piece after the final newline, so out.last() is the last
    // printed line and out.size() counts only real lines.
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// Runs tessarin-cli batch as a child process against image fixtures made once in _in and shared by
// every slot; slots that write into their input folder or need their own files make private
// temporary folders.
class TestCliBatch : public QObject {
    Q_OBJECT
    QTemporaryDir _in;
    // Path of a parameter file holding only "{}", passed as --params wherever default settings are
    // enough.
    QString _params;
    // Bytes of a small JPEG that keep_metadata plants as the EXIF thumbnail of its source, so the
    // run can be checked for dropping it.
    QByteArray _thumbnail; // a small JPEG

    // Only builds the path; nothing checks that the file exists, which lets missing.png name a
    // file that is never created.
    QString src(const QString& name) const { return _in.filePath(name); }

private slots:
    void initTestCase() {
        // mkpath makes both levels at once, so folder/deeper exists before its fixture is written.
        QVERIFY(QDir(_in.path()).mkpath("folder/deeper"));
        // Name order b, c, d differs from the order the widths suggest.
        QVERIFY(testutil::write_fixture(src("folder/c.png"), 31, 8));
        // Each fixture gets its own width (32, 31, 30, 29, 28), so the width read back from an
        // output tells which source it came from.
        QVERIFY(testutil::write_fixture(src("folder/b.jpg"), 32, 8));
        QVERIFY(testutil::write_fixture(src("folder/d.webp"), 30, 8));
        // One level below folder: folder expansion must leave it out, and the total of 5 in
        // folder_and_files shows that it does.
        QVERIFY(testutil::write_fixture(src("folder/deeper/e.png"), 29, 8));
        QVERIFY(testutil::write_fixture(src("loose.bmp"), 28, 8));
        // An empty non-image file inside folder; expansion must skip it, and usage_errors passes
        // it alone as the only path to get the "supported image" complaint.
        QFile note(src("folder/notes.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        // An image extension over text content: it passes path expansion but fails when decoded.
        QFile fake(src("fake.png"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not an image");
        // The picture of the metadata tests, stored on its side (24 x 16 upright).
        QVERIFY(testutil::write_fixture(src("meta_base.jpg"), 16, 24, QColor(90, 140, 60)));
        // Made only to take its bytes for _thumbnail.
        QVERIFY(testutil::write_fixture(src("thumb.jpg"), 4, 6));
        _thumbnail = testutil::read_bytes(src("thumb.jpg"));
        // Written last, after every image, so the shared parameter file exists before any slot
        // runs.
        _params = src("params.json");
        QFile params(_params);
        QVERIFY(params.open(QIODevice::WriteOnly));
        params.write("{}");
    }

    // A folder gives its images one level deep in name order; the sequence numbers show it. A
    // path that is not there fails the run, named, and takes no number.
    void folder_and_files() {
        // The target new/dir does not exist yet, so the run must create nested folders itself.
        QTemporaryDir out;
        const CliRun r =
            run_cli({"--params", _params, "--out", out.filePath("new/dir"), "--naming", "sequence",
                     "--format", "png", src("folder"), src("loose.bmp"), src("missing.png")});
        // Exit code 1 comes from the single missing path; the four other files still succeed.
        QCOMPARE(r.exit_code, 1);
        // Seven lines: the missing path first, four OK lines, the summary, then the recap of the
        // failure.
        QCOMPARE(r.out.size(), 7);
        QCOMPARE(r.out.filter(QRegularExpression("^\\[OK\\] ")).size(), 4);
        // The missing path is reported before any image is processed, and it is named by its full
        // path.
        QCOMPARE(r.out.first(), "[Failed] " + src("missing.png") + " :: not found");
        // mid(5) takes the summary and the recap; total 5 counts the missing path with the four
        // images.
        QCOMPARE(r.out.mid(5), (QStringList{"Finished: total 5, success 4, failed 1",
                                            "[Failure] " + src("missing.png") + " :: not found"}));
        const QDir dir(out.filePath("new/dir"));
        // Sequence order is name order within folder (b, c, d), then loose.bmp from the next
        // argument; e.png is absent because it sits one level too deep.
        const QList<int> widths = {32, 31, 30, 28}; // b.jpg, c.png, d.webp, loose.bmp
        // QDir::Hidden is included so a hidden leftover file in the output would also break the
        // comparison.
        QCOMPARE(
            dir.entryList(QDir::Files | QDir::Hidden),
            (QStringList{"Image_0001.png", "Image_0002.png", "Image_0003.png", "Image_0004.png"}));
        // arg(k + 1, 4, 10, '0') pads to four digits, e.g. k = 0 gives "Image_0001.png", expected
        // to have width 32 from b.jpg.
        for (int k = 0; k < 4; ++k)
            QCOMPARE(testutil::decode_written(
                         dir.filePath(QString("Image_%1.png").arg(k + 1, 4, 10, QChar('0'))))
                         .width(),
                     widths[k]);
    }

    // One undecodable file fails the run with exit code 1 while the other file is still written at
    // the requested quality.
    void failed_file_exits_1() {
        QTemporaryDir out;
        const CliRun r = run_cli({"--params", _params, "--out", out.path(), "--format", "jpeg",
                                  "--quality", "70", src("fake.png"), src("loose.bmp")});
        QCOMPARE(r.exit_code, 1);
        // Only the part before the reason is fixed, since the decoder's wording is not checked.
        const QString failure = src("fake.png") + " :: ";
        // filter with a plain string matches substrings, so any reason after " :: " is accepted.
        QCOMPARE(r.out.filter("[Failed] " + failure).size(), 1);
        // OK lines carry only the file name while failures carry the full path, as these two
        // filters show.
        QCOMPARE(r.out.filter("[OK] loose.bmp").size(), 1);
        QVERIFY(r.out.contains("Finished: total 2, success 1, failed 1"));
        // The failure recap is the last line of output, after the summary.
        QVERIFY2(r.out.last().startsWith("[Failure] " + failure), qPrintable(r.out.last()));
        // The default naming adds "_processed" and --format jpeg gives the .jpg extension.
        const QByteArray written = testutil::read_bytes(out.filePath("loose_processed.jpg"));
        // The quantisation value read from the written JPEG shows that --quality 70 reached the
        // encoder.
        QCOMPARE(testutil::jpeg_dc_quant(written), 10); // quality 70
    }

    // A folder written into itself under "overwrite": the inputs stay as they were.
    void folder_into_itself_keeps_its_inputs() {
        // A private folder, since this run writes into its own input folder.
        QTemporaryDir dir;
        // Widths 20 and 21 tell the outputs apart; a.jpg's default target is a_processed.jpg,
        // which is already an input.
        QVERIFY(testutil::write_fixture(dir.filePath("a.jpg"), 20, 8));
        QVERIFY(testutil::write_fixture(dir.filePath("a_processed.jpg"), 21, 8));
        const QByteArray a = testutil::read_bytes(dir.filePath("a.jpg"));
        const QByteArray a_processed = testutil::read_bytes(dir.filePath("a_processed.jpg"));
        // Input and output are the same folder, and overwrite would allow replacing existing
        // names.
        const CliRun r =
            run_cli({"--params", _params, "--out", dir.path(), "--dup", "overwrite", dir.path()});
        QCOMPARE(r.exit_code, 0);
        // Total 2 shows that only the two existing files were read, not outputs the run wrote
        // meanwhile.
        QVERIFY(r.out.contains("Finished: total 2, success 2, failed 0"));
        // Both inputs are byte for byte unchanged, so overwrite never replaced a file the run
        // reads.
        QCOMPARE(testutil::read_bytes(dir.filePath("a.jpg")), a);
        QCOMPARE(testutil::read_bytes(dir.filePath("a_processed.jpg")), a_processed);
        // a.jpg's output takes the "_1" form because its plain target is an input; width 20 proves
        // its source.
        QCOMPARE(testutil::decode_written(dir.filePath("a_processed_1.jpg")).width(), 20);
        // The second input gets the normal suffix, giving a_processed_processed.jpg with width 21.
        QCOMPARE(testutil::decode_written(dir.filePath("a_processed_processed.jpg")).width(), 21);
    }

    // The image library's start-up is made to fail, and the run must end with exit code 1 before
    // creating anything.
    void image_library_refusing_to_start_exits_1() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The library named by PRELOAD_REFUSE_VIPS is preloaded into the child only, through the
        // environment passed to run_cli.
        env.insert("LD_PRELOAD", PRELOAD_REFUSE_VIPS);
        // AddressSanitizer aborts when its runtime is not first in the library list, which
        // preloading would cause; this setting turns that check off.
        env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        QTemporaryDir out;
        const CliRun r =
            run_cli({"--params", _params, "--out", out.filePath("new"), src("loose.bmp")}, env);
        QCOMPARE(r.exit_code, 1);
        // Both the fixed prefix and the preloaded library's own reason must appear on standard
        // error.
        QVERIFY2(r.err.contains("the image library could not be started: ") &&
                     r.err.contains("refused for the test"),
                 qPrintable(r.err));
        // The output folder does not exist afterwards, so the failure comes before output folder
        // creation.
        QVERIFY(!QFileInfo::exists(out.filePath("new")));
    }

    // --lang switches this run only; no settings file is written.
    void chinese_summary() {
        // One file with --dup skip into an empty folder, so it is processed and reported as
        // success.
        QTemporaryDir out;
        const CliRun r = run_cli({"--params", _params, "--out", out.path(), "--dup", "skip",
                                  "--lang", "zh", src("loose.bmp")});
        QCOMPARE(r.exit_code, 0);
        // The whole standard output is compared: the OK line and the summary are translated, and
        // no recap follows because nothing failed.
        QCOMPARE(r.out, (QStringList{"[成功] loose.bmp", "处理结束：总数 1，成功 1，失败 0"}));
        // The application-data folder that testutil::isolate_appdata gives must still be empty
        // after the run.
        QVERIFY(QDir(testutil::isolate_appdata().path())
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
    }

    // Each row gives arguments with placeholders (P, OUT, IN, NOTES, BAD) and the text the last
    // complaint line must contain.
    void usage_errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("complaint");
        const QString p = "--params", o = "--out";
        // Options only, no input path: the complaint names PATH.
        QTest::newRow("no path") << QStringList{p, "P", o, "OUT"} << "PATH";
        QTest::newRow("no --out") << QStringList{p, "P", "IN"} << "--out";
        QTest::newRow("no --params") << QStringList{o, "OUT", "IN"} << "--params";
        QTest::newRow("unknown naming")
            << QStringList{p, "P", o, "OUT", "--naming", "Suffix", "IN"} << "--naming";
        // The full message is checked here, since a "/" inside the pattern is refused for a reason
        // of its own.
        QTest::newRow("naming pattern with a separator")
            << QStringList{p, "P", o, "OUT", "--naming", "pattern:{year}/{name}", "IN"}
            << "--naming: the naming pattern holds a path separator";
        QTest::newRow("unknown format")
            << QStringList{p, "P", o, "OUT", "--format", "gif", "IN"} << "--format";
        QTest::newRow("unknown policy")
            << QStringList{p, "P", o, "OUT", "--dup", "keep", "IN"} << "--dup";
        // Both 0 and 101 are refused, the values just outside 1 to 100.
        QTest::newRow("quality 0")
            << QStringList{p, "P", o, "OUT", "--quality", "0", "IN"} << "--quality";
        QTest::newRow("quality 101")
            << QStringList{p, "P", o, "OUT", "--quality", "101", "IN"} << "--quality";
        QTest::newRow("quality not a number")
            << QStringList{p, "P", o, "OUT", "--quality", "high", "IN"} << "--quality";
        QTest::newRow("unknown language")
            << QStringList{p, "P", o, "OUT", "--lang", "fr", "IN"} << "--lang";
        // The complaint names the unknown option by "fast", so only that part is matched.
        QTest::newRow("unknown option") << QStringList{p, "P", o, "OUT", "--fast", "IN"} << "fast";
        // The only path is the empty notes file, which gives nothing to process; this is a usage
        // error with code 2, not a run failure.
        QTest::newRow("no supported image")
            << QStringList{p, "P", o, "OUT", "NOTES"} << "supported image";
    }

    // Every usage error exits with code 2, prints a complaint and one pointer to --help on
    // standard error, and neither prints to standard output nor creates the output folder.
    void usage_errors() {
        QFETCH(QStringList, args);
        QFETCH(QString, complaint);
        QTemporaryDir out;
        // A malformed JSON file, reachable under the BAD placeholder.
        QFile bad(out.filePath("bad.json"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{ not json");
        bad.close();
        // OUT points at a folder that does not exist, so the check after the run can tell whether
        // anything created it.
        const QMap<QString, QString> fill = {{"P", _params},
                                             {"OUT", out.filePath("result")},
                                             {"IN", src("loose.bmp")},
                                             {"NOTES", src("folder/notes.txt")},
                                             {"BAD", bad.fileName()}};
        // fill.value(a, a) returns the argument itself when it is no placeholder, so option names
        // and literal values pass through unchanged.
        for (QString& a : args)
            a = fill.value(a, a);
        const CliRun r = run_cli(args);
        // Code 2 keeps usage errors apart from failed runs, which exit with 1.
        QCOMPARE(r.exit_code, 2);
        // The complaint, then one line pointing at the options, not the whole usage.
        // (A note on a path dropped may come before.)
        const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
        // The size guard comes first so that lines[lines.size() - 2] is never read out of range.
        QVERIFY2(lines.size() >= 2 && lines[lines.size() - 2].contains(complaint),
                 qPrintable(r.err));
        QCOMPARE(lines.last(), "Try 'tessarin-cli batch --help' for the options.");
        // The full usage text must not be printed, only the pointer line.
        QVERIFY(!r.err.contains("Usage:"));
        QVERIFY(r.out.isEmpty());
        // No output folder is created, since the run stops while reading its arguments.
        QVERIFY(!QFileInfo::exists(out.filePath("result")));
    }

    // A name that is not valid UTF-8 (Latin-1 "é"), listed by its folder or given by name, is
    // processed under its own bytes; the log shows it readable.
    void name_not_utf8_is_processed_data() {
        // false lists the folder; true passes the plain file and the Latin-1 file by name.
        QTest::addColumn<bool>("by_name");
        QTest::newRow("in a folder") << false;
        QTest::newRow("given by name") << true;
    }
    void name_not_utf8_is_processed() {
        QFETCH(bool, by_name);
        QTemporaryDir dir;
        QVERIFY(testutil::write_fixture(dir.filePath("plain.png"), 8, 8));
        // The raw path bytes with the single byte \xE9, which is not valid UTF-8 on its own.
        const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xE9.png";
        // Written under a plain name with width 9, unlike plain.png's 8, then renamed by raw
        // bytes, so the output's width identifies it.
        QVERIFY(testutil::write_fixture(dir.filePath("copy.png"), 9, 8));
        QCOMPARE(
            ::rename(QFile::encodeName(dir.filePath("copy.png")).constData(), latin1.constData()),
            0);
        QTemporaryDir out;
        // QProcess would pass the name as UTF-8 text; the shell passes its bytes.
        const QString given =
            by_name ? "\"$3/plain.png\" \"$(printf '%s/caf\\351.png' \"$3\")\"" : "\"$3\"";
        QProcess p;
        // With sh -c, the words after the script become $0, $1, $2 and $3; exec replaces the
        // shell, so the exit code is the CLI's own.
        p.start("sh", {"-c", "exec \"$0\" batch --params \"$1\" --out \"$2\" " + given,
                       TESSARIN_CLI, _params, out.path(), dir.path()});
        QVERIFY(p.waitForFinished(60000));
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // On failure, the printed output and standard error explain why.
        QVERIFY2(p.exitCode() == 0, qPrintable(lines.join('\n') + p.readAllStandardError()));
        // The log shows the byte as the escaped text "\xE9", readable as UTF-8.
        QVERIFY(lines.contains("[OK] caf\\xE9.png"));
        QVERIFY(lines.contains("Finished: total 2, success 2, failed 0"));
        // The output name keeps the source's raw bytes and only adds the suffix.
        const QByteArray written = QFile::encodeName(out.path()) + "/caf\xE9_processed.png";
        // Opened by its bytes through libvips; width 9 proves it is the renamed copy.
        QCOMPARE(vips::VImage::new_from_file(written.constData()).width(), 9);
        // QTemporaryDir cannot remove what Qt cannot name.
        QCOMPARE(::unlink(written.constData()) + ::unlink(latin1.constData()), 0);
    }

    // A report that cannot be written (a full disk) is an error with the system's reason; the run
    // stops and says so rather than ending "successfully" with its record lost.
    void full_disk_data() {
        // The command text goes straight into the shell line, so "batch --events" becomes two
        // words.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("events") << "batch --events"
                                << "cannot write the events to standard output: No space left";
        QTest::newRow("log") << "batch"
                             << "cannot write the log to standard output: No space left";
        QTest::newRow("plan") << "plan"
                              << "cannot write the plan to standard output: No space left";
    }
    // Standard output goes to /dev/full, where every write fails with "No space left on device";
    // the CLI must exit 1 and put the reason on standard error.
    void full_disk() {
        QFETCH(QString, command);
        QFETCH(QString, complaint);
        QTemporaryDir out;
        QProcess p;
        // The redirection is in the script, so the CLI itself opens nothing; its output already
        // points at /dev/full.
        p.start("sh",
                {"-c", "exec \"$0\" " + command + " --params \"$1\" --out \"$2\" \"$3\" >/dev/full",
                 TESSARIN_CLI, _params, out.path(), src("loose.bmp")});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        // startsWith also checks the "tessarin-cli: " prefix in front of the complaint.
        QVERIFY2(err.startsWith("tessarin-cli: " + complaint), qPrintable(err));
    }

    // A read-only output folder (a mount of its own: root writes through permission bits) fails
    // every file as a write, before any is decoded: the damaged source would fail otherwise.
    void read_only_folder_fails_unread() {
        // The folder that the read-only mount will cover; it is also passed as --out.
        QTemporaryDir out;
        QProcess p;
        // unshare -r maps the caller to root in a new user namespace and -m gives a private mount
        // namespace, so the read-only tmpfs covers out only for this process tree.
        p.start("unshare",
                {"-rm", "sh", "-c", "mount -t tmpfs -o ro,size=64k tmpfs \"$0\" && exec \"$@\"",
                 out.path(), QStringLiteral(TESSARIN_CLI), "batch", "--events", "--params", _params,
                 "--out", out.path(), src("folder/b.jpg"), src("fake.png")});
        // Inside the script, $0 is the folder to mount over and "$@" is the CLI command with all
        // its arguments.
        QVERIFY(p.waitForFinished(60000));
        const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
        // Where namespaces are not allowed, unshare fails and the events are missing; the slot is
        // skipped rather than failed.
        if (p.exitCode() != 1 || lines.size() < 2) QSKIP("no mount namespace here");
        // One event line for the start, one per file, one for the finish.
        QCOMPARE(lines.size(), 4); // start, two files, finish
        for (const QByteArray& line : lines.mid(1, 2)) {
            const QJsonObject file = QJsonDocument::fromJson(line).object();
            QCOMPARE(file["status"], "failed");
            QVERIFY2(file["reason"].toString().contains("Read-only file system"), line.constData());
        }
    }

    // --keep-metadata: camera data, XMP and IPTC survive; the orientation is reset because the
    // pixels are upright now, the EXIF thumbnail is gone, and the colour profile is sRGB after a
    // conversion, else the source's own. Without the option nothing but pixels is written.
    // --strip-gps keeps all that but the location, in EXIF and in XMP.
    void keep_metadata_data() {
        // Rows vary the source container, its colour profile, the output format, --keep-metadata,
        // --strip-gps and whether the run goes through a plan.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("wide_gamut");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("strip_gps");
        // When true, the options are turned into a plan first and batch then runs from that plan.
        QTest::addColumn<bool>("planned"); // through plan, then batch --plan
        // A JPEG kept as JPEG with an sRGB profile, which must come back byte for byte.
        QTest::newRow("jpeg") << "camera.jpg" << false << "original" << true << false << false;
        QTest::newRow("jpeg, display p3")
            << "camera.jpg" << true << "original" << true << false << false;
        QTest::newRow("jpeg to png") << "camera.jpg" << false << "png" << true << false << false;
        QTest::newRow("webp") << "camera.webp" << true << "original" << true << false << false;
        // Without --keep-metadata, a wide-gamut source still ends up with no profile at all.
        QTest::newRow("without the option")
            << "camera.jpg" << true << "original" << false << false << false;
        QTest::newRow("planned jpeg")
            << "camera.jpg" << true << "original" << true << false << true;
        QTest::newRow("planned webp")
            << "camera.webp" << false << "original" << true << false << true;
        QTest::newRow("planned, without the option")
            << "camera.jpg" << false << "original" << false << false << true;
        QTest::newRow("jpeg, location removed")
            << "camera.jpg" << false << "original" << true << true << false;
        QTest::newRow("webp to png, location removed")
            << "camera.webp" << false << "png" << true << true << false;
        QTest::newRow("planned, location removed")
            << "camera.jpg" << false << "original" << true << true << true;
    }
    void keep_metadata() {
        QFETCH(QString, source);
        QFETCH(bool, wide_gamut);
        QFETCH(QString, format);
        QFETCH(bool, keep);
        QFETCH(bool, strip_gps);
        QFETCH(bool, planned);
        // Display P3 when wide_gamut is set; such a source must be converted to sRGB, otherwise
        // its own profile bytes are kept.
        const QColorSpace space(wide_gamut ? QColorSpace::DisplayP3 : QColorSpace::SRgb);
        const QByteArray icc = space.iccProfile();
        // The GPS data sits once as an attribute and once as an element, so removal is checked in
        // both forms; "kept-xmp" marks that the packet survived.
        const QByteArray xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:Description "
                               "exif:GPSLatitude='45,12.5N' exif:Make='Cam'><exif:GPSLongitude>"
                               "9,11.2E</exif:GPSLongitude></rdf:Description>kept-xmp</x:xmpmeta>";
        // A Photoshop resource block holding one IPTC record (2:116, copyright).
        const QByteArray iptc = QByteArray("Photoshop 3.0\0"
                                           "8BIM\x04\x04\0\0\0\0\0\x0D"
                                           "\x1C\x02\x74\0\x08Jane Doe\0",
                                           40);
        // Each row gets its own file in the shared folder: runs of non-word characters in the row
        // tag become "_", e.g. "jpeg, display p3" gives "jpeg_display_p3_camera.jpg".
        const QString in = src(
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "_") +
            "_" + source);
        // meta_base.jpg is stored at 16 x 24, so a 24 x 16 result shows the orientation was
        // applied.
        vips::VImage stored = vips::VImage::new_from_file(QFile::encodeName(src("meta_base.jpg")));
        stored = stored.copy(); // a header of one's own for the fields below
        const vips::VImage tagged = vips::VImage::new_from_file(
            QFile::encodeName(testutil::data_path("engine/oriented.jpg")));
        size_t exif_size = 0;
        // The EXIF block is taken whole from the data file, so the orientation value comes from a
        // real EXIF record.
        const void* exif = tagged.get_blob("exif-data", &exif_size);
        stored.set("exif-data", nullptr, const_cast<void*>(exif), exif_size); // orientation 6
        // Extra fields set on top of the copied EXIF; the check after writing confirms they
        // reached the file.
        stored.set("exif-ifd0-Copyright", "Jane Doe 2026");
        stored.set("exif-ifd3-GPSLatitudeRef", "N");
        stored.set("jpeg-thumbnail-data", nullptr, const_cast<char*>(_thumbnail.constData()),
                   size_t(_thumbnail.size()));
        stored.set("xmp-data", nullptr, const_cast<char*>(xmp.constData()), size_t(xmp.size()));
        stored.set("iptc-data", nullptr, const_cast<char*>(iptc.constData()), size_t(iptc.size()));
        stored.set(VIPS_META_ICC_NAME, nullptr, const_cast<char*>(icc.constData()),
                   size_t(icc.size()));
        // strip set to false so every field above is written into the source.
        stored.write_to_file(QFile::encodeName(in).constData(),
                             vips::VImage::option()->set("strip", false));
        const vips::VImage check = vips::VImage::new_from_file(QFile::encodeName(in).constData());
        // Checks that the source really carries orientation, location and, for JPEG only, a
        // thumbnail before the CLI is run.
        QCOMPARE(check.get_int(VIPS_META_ORIENTATION), 6);
        QVERIFY(check.get_typeof("exif-ifd3-GPSLatitudeRef"));
        // WebP sources are not required to hold a thumbnail, so that check applies only to .jpg.
        QVERIFY(!in.endsWith(".jpg") || check.get_typeof("jpeg-thumbnail-data"));

        QTemporaryDir out;
        QStringList args{"--params", _params, "--out", out.path(), "--format", format, in};
        // The plan is made from the same options; batch then gets only --plan, so out folder,
        // parameters and format all come from the plan.
        if (planned) {
            QProcess plan;
            plan.start(QStringLiteral(TESSARIN_CLI), QStringList{"plan"} + args);
            QVERIFY(plan.waitForFinished(60000) && plan.exitCode() == 0);
            // write_bytes' return value is used as the plan's path.
            args = QStringList{"--plan", testutil::write_bytes(in + ".plan", plan.readAll())};
        }
        // Both flags go onto the batch command line after any plan is made, so a planned run must
        // accept them there.
        if (strip_gps) args.prepend("--strip-gps");
        if (keep) args.prepend("--keep-metadata");
        const CliRun r = run_cli(args);
        QCOMPARE(r.exit_code, 0);
        const QStringList written = QDir(out.path()).entryList(QDir::Files);
        // Exactly one output file, whatever name and extension the format choice gave it.
        QCOMPARE(written.size(), 1);
        const vips::VImage back = vips::VImage::new_from_file(
            QFile::encodeName(out.filePath(written.first())).constData());
        // Width and height swapped relative to the stored source, so the pixels were turned
        // upright.
        QCOMPARE(QSize(back.width(), back.height()), QSize(24, 16)); // upright
        // Without the option, none of EXIF, XMP, IPTC or profile may be present; the remaining
        // checks apply only when metadata is kept.
        if (!keep) {
            for (const char* name : {"exif-data", "xmp-data", "iptc-data", VIPS_META_ICC_NAME})
                QVERIFY2(!back.get_typeof(name), name);
            return;
        }
        // startsWith, because libvips appends a format description to EXIF text values.
        QVERIFY(QString(back.get_string("exif-ifd0-Copyright")).startsWith("Jane Doe 2026"));
        // Orientation 1, since the pixels are already upright and must not be turned again.
        QCOMPARE(back.get_int(VIPS_META_ORIENTATION), 1);
        QVERIFY(!back.get_typeof("jpeg-thumbnail-data"));
        size_t size = 0;
        const void* got_xmp = back.get_blob("xmp-data", &size);
        const QByteArray xmp_back(static_cast<const char*>(got_xmp), qsizetype(size));
        QVERIFY(xmp_back.contains("kept-xmp"));
        QVERIFY(xmp_back.contains("exif:Make='Cam'"));
        // With --strip-gps, the location disappears from the XMP attribute, the XMP element and
        // the EXIF field alike; otherwise all three stay.
        QCOMPARE(xmp_back.contains("GPSLatitude"), !strip_gps);
        QCOMPARE(xmp_back.contains("GPSLongitude"), !strip_gps);
        QCOMPARE(bool(back.get_typeof("exif-ifd3-GPSLatitudeRef")), !strip_gps);
        // IPTC is checked only when the output is JPEG.
        if (written.first().endsWith(".jpg")) {
            const void* got_iptc = back.get_blob("iptc-data", &size);
            QVERIFY(QByteArray(static_cast<const char*>(got_iptc), qsizetype(size))
                        .contains("Jane Doe"));
        }
        // For WebP, the raw container is inspected, since libvips' own reading does not show how
        // the EXIF chunk begins.
        if (written.first().endsWith(".webp")) {
            // The container's EXIF chunk holds the TIFF header at once, no "Exif\0\0" first.
            const QByteArray file = testutil::read_bytes(out.filePath(written.first()));
            // The RIFF header comes first, so a found chunk always has an index above 0.
            const qsizetype chunk = file.indexOf("EXIF");
            QVERIFY(chunk > 0);
            // chunk + 8 skips the four-byte "EXIF" id and the four-byte size, so head holds the
            // first four payload bytes.
            const QByteArray head = file.mid(chunk + 8, 4);
            // The payload must start with a TIFF byte-order mark, little-endian or big-endian.
            QVERIFY2(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4),
                     head.toHex().constData());
        }
        const void* got_icc = back.get_blob(VIPS_META_ICC_NAME, &size);
        const QByteArray profile(static_cast<const char*>(got_icc), qsizetype(size));
        // A converted wide-gamut source must now report sRGB primaries; an sRGB source must keep
        // its exact profile bytes.
        if (wide_gamut)
            QCOMPARE(QColorSpace::fromIccProfile(profile).primaries(),
                     QColorSpace::Primaries::SRgb);
        else
            QCOMPARE(profile, icc);
    }

    // --copyright and --artist (or a preset's, or a plan's) go into EXIF and XMP in place of the
    // source's own, whether the rest is kept or not; without --keep-metadata nothing else of the
    // source is written (no camera, location, IPTC, profile, and no orientation to turn the
    // upright pixels again).
    void credits_written_data() {
        // Rows vary the output format, --keep-metadata and where the credits come from.
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("keep");
        // "plan" passes the credits to the plan subcommand, so batch gets them only through the
        // plan file.
        QTest::addColumn<QString>("route"); // "options", "preset" or "plan"
        QTest::newRow("jpeg") << "original" << false << "options";
        QTest::newRow("jpeg, kept") << "original" << true << "options";
        QTest::newRow("png") << "png" << false << "options";
        QTest::newRow("png, kept") << "png" << true << "options";
        QTest::newRow("webp") << "webp" << false << "options";
        QTest::newRow("webp, kept") << "webp" << true << "options";
        QTest::newRow("from a preset") << "original" << false << "preset";
        QTest::newRow("planned") << "webp" << false << "plan";
        QTest::newRow("planned, kept") << "original" << true << "plan";
    }
    void credits_written() {
        QFETCH(QString, format);
        QFETCH(bool, keep);
        QFETCH(QString, route);
        // A non-ASCII sign and parentheses, so encoding and regular-expression escaping are both
        // exercised.
        const QString copyright = QStringLiteral("© 2026 Ana Lima (Studio)");
        const QString artist = QStringLiteral("Ana Lima");
        // The source XMP holds an old dc:rights entry and a rating; the rights must be replaced,
        // and the rating kept only with --keep-metadata.
        const QByteArray xmp =
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
            "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
            " xmp:Rating='4'><dc:rights><rdf:Alt><rdf:li xml:lang='x-default'>Old Owner</rdf:li>"
            "</rdf:Alt></dc:rights></rdf:Description></rdf:RDF></x:xmpmeta>";
        const QByteArray iptc("Photoshop 3.0\0"
                              "8BIM\x04\x04\0\0\0\0\0\x0D"
                              "\x1C\x02\x74\0\x08Jane Doe\0",
                              40);
        // The profile only needs to exist; whether it survives depends on keep.
        const QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
        vips::VImage stored = vips::VImage::new_from_file(QFile::encodeName(src("meta_base.jpg")));
        stored = stored.copy();
        const vips::VImage tagged = vips::VImage::new_from_file(
            QFile::encodeName(testutil::data_path("engine/oriented.jpg")));
        size_t exif_size = 0;
        const void* exif = tagged.get_blob("exif-data", &exif_size);
        stored.set("exif-data", nullptr, const_cast<void*>(exif), exif_size); // orientation 6
        stored.set("exif-ifd0-Make", "Cam");
        stored.set("exif-ifd0-Copyright", "Old Owner");
        stored.set("exif-ifd3-GPSLatitudeRef", "N");
        stored.set("xmp-data", nullptr, const_cast<char*>(xmp.constData()), size_t(xmp.size()));
        stored.set("iptc-data", nullptr, const_cast<char*>(iptc.constData()), size_t(iptc.size()));
        stored.set(VIPS_META_ICC_NAME, nullptr, const_cast<char*>(icc.constData()),
                   size_t(icc.size()));
        // The file name comes from the row tag, with runs of non-word characters made "_", so each
        // row writes a source of its own.
        const QString in = src(
            "credits_" +
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "_") +
            ".jpg");
        stored.write_to_file(QFile::encodeName(in).constData(),
                             vips::VImage::option()->set("strip", false));

        QTemporaryDir out;
        QStringList args{"--out", out.path(), "--format", format, in};
        if (route == "preset") {
            const QJsonObject preset{
                {"output", QJsonObject{{"copyright", copyright}, {"artist", artist}}}};
            args << "--params"
                 << testutil::write_bytes(src("credits_preset.json"),
                                          QJsonDocument(preset).toJson());
        } else {
            args << "--params" << _params << "--copyright" << copyright << "--artist" << artist;
        }
        // The plan is made with the credit options, so the planned run must carry them in the
        // plan.
        if (route == "plan") {
            QProcess plan;
            plan.start(QStringLiteral(TESSARIN_CLI), QStringList{"plan"} + args);
            QVERIFY(plan.waitForFinished(60000) && plan.exitCode() == 0);
            args = QStringList{"--plan", testutil::write_bytes(in + ".plan", plan.readAll())};
        }
        // Added to the batch command after planning, as in keep_metadata.
        if (keep) args.prepend("--keep-metadata");
        const CliRun r = run_cli(args);
        QCOMPARE(r.exit_code, 0);
        const QStringList written = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        const vips::VImage back = vips::VImage::new_from_file(
            QFile::encodeName(out.filePath(written.first())).constData());
        // Upright whichever route and format were used.
        QCOMPARE(QSize(back.width(), back.height()), QSize(24, 16));
        // libvips shows an EXIF text as "value (value, ASCII, n components, n bytes)".
        const auto exif_text = [&](const char* field) {
            return back.get_typeof(field) ? QString::fromUtf8(back.get_string(field)) : QString();
        };
        QVERIFY2(exif_text("exif-ifd0-Copyright").startsWith(copyright + " ("),
                 qPrintable(exif_text("exif-ifd0-Copyright")));
        QVERIFY2(exif_text("exif-ifd0-Artist").startsWith(artist + " ("),
                 qPrintable(exif_text("exif-ifd0-Artist")));
        size_t size = 0;
        const void* got_xmp = back.get_blob("xmp-data", &size);
        const QString xmp_back =
            QString::fromUtf8(static_cast<const char*>(got_xmp), qsizetype(size));
        QVERIFY2(QRegularExpression("<dc:rights>\\s*<rdf:Alt>\\s*<rdf:li xml:lang=.x-default.>" +
                                    QRegularExpression::escape(copyright) + "</rdf:li>")
                     .match(xmp_back)
                     .hasMatch(),
                 qPrintable(xmp_back));
        QVERIFY(QRegularExpression("<dc:creator>\\s*<rdf:Seq>\\s*<rdf:li>" + artist + "</rdf:li>")
                    .match(xmp_back)
                    .hasMatch());
        // The old rights text is gone from the XMP, even with --keep-metadata.
        QVERIFY(!xmp_back.contains("Old Owner"));
        // Rating, make, location and profile are present exactly when metadata is kept.
        QCOMPARE(xmp_back.contains("Rating"), keep);
        QCOMPARE(exif_text("exif-ifd0-Make").startsWith("Cam"), keep);
        QCOMPARE(bool(back.get_typeof("exif-ifd3-GPSLatitudeRef")), keep);
        QCOMPARE(bool(back.get_typeof(VIPS_META_ICC_NAME)), keep);
        // IPTC survives only with keep and only in a JPEG output.
        QCOMPARE(bool(back.get_typeof("iptc-data")), keep && written.first().endsWith(".jpg"));
        // Orientation may be absent or 1; either way the upright pixels are not turned again.
        QVERIFY(!back.get_typeof(VIPS_META_ORIENTATION) ||
                back.get_int(VIPS_META_ORIENTATION) == 1);
    }

    // A credit that would break a plan's line, or a file's text block, is refused where it enters.
    void credit_with_a_line_break_is_refused() {
        // A newline in --artist is a usage error, exit code 2, and no file is written.
        QTemporaryDir out;
        const CliRun r = run_cli({"--params", _params, "--out", out.path(), "--artist", "Ana\nLima",
                                  src("folder/b.jpg")});
        QCOMPARE(r.exit_code, 2);
        QVERIFY2(r.err.contains("--artist holds a control character"), qPrintable(r.err));
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }
};

TESSARIN_TEST_MAIN(TestCliBatch)
#include "tst_cli_batch.moc"
