// SPDX-License-Identifier: MIT
// A run shared out over processes: tessarin-cli plan, batch --plan --shard K/N, --events.
#include "testutil_fixtures.h"

#include "batch/run_plan.h"
#include "imageio/vips_include.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <unistd.h>

namespace {

// Outcome of one process: standard output stays raw bytes, so plans and events holding names that
// are not UTF-8 arrive unchanged.
struct Run {
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs any program in the given working directory for up to 180 seconds; a timeout or crash leaves
// code at -1.
Run run(const QString& program, const QStringList& args, const QString& cwd) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(180000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One JSON object per non-empty line; a line that is not JSON gives an empty object, which then
// fails the field comparisons.
QList<QJsonObject> events_of(const QByteArray& out) {
    QList<QJsonObject> events;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) events << QJsonDocument::fromJson(line).object();
    return events;
}

// Planned lines by sequence number: {source, target or "SKIP"}.
QMap<int, QStringList> plan_lines(const QByteArray& plan) {
    QMap<int, QStringList> lines;
    for (const QByteArray& line : plan.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split('\t');
        if (fields.size() == 3 && !line.startsWith('#')) lines[fields[0].toInt()] = fields.mid(1);
    }
    return lines;
}

// Every file of the folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> contents(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files[name] = testutil::read_bytes(QDir(dir).filePath(name));
    return files;
}

} // namespace

// Drives tessarin-cli plan and batch --plan --shard from the fixture root and checks that plans,
// shard runs and single runs agree.
class TestCliScaleOut : public QObject {
    Q_OBJECT
    QTemporaryDir _root;
    const QString _cli = QStringLiteral(TESSARIN_CLI);

    QString path(const QString& name) const { return _root.filePath(name); }

    // tessarin-cli from the fixture folder, where the parameter file's sticker path is relative.
    Run cli(const QStringList& args) const { return run(_cli, args, _root.path()); }

    // On failure, an empty array comes back after a warning with the CLI's error text, so later
    // counts fail instead of parsing error output.
    QByteArray make_plan(const QStringList& args) {
        const Run r = cli(QStringList{"plan", "--params", "params.json"} + args);
        if (r.code != 0) qWarning("plan: %s", qPrintable(r.err));
        return r.code == 0 ? r.out : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(QDir(_root.path()).mkpath("in"));
        QVERIFY(QDir(_root.path()).mkpath("broken"));
        // Seven sources, each in a different format, in the order that names their sequence
        // numbers 1 to 7.
        const QStringList names = {"a.jpg", "b.png", "c.webp", "d.bmp", "e.jpg", "f.png", "g.tiff"};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(testutil::write_fixture(path("in/" + names[i]), 40 - i, 24,
                                            QColor(30 * i, 200 - 20 * i, 90, 255 - 25 * i)));
        // A semi-transparent sticker, so the layers in params.json produce real pixel work.
        QVERIFY(testutil::write_fixture(path("sticker.png"), 12, 12, QColor(250, 40, 40, 180)));
        testutil::write_bytes(path("broken/fake.png"), "not an image");
        // Sticker and text watermark, so plan and batch carry non-empty layer settings.
        testutil::write_bytes(path("params.json"),
                              R"({"sticker": {"path": "sticker.png", "scale_percent": 30},
            "text_watermark": {"content": "plan", "font_size": 9, "opacity": 70}})");
    }

    // The plan names every file as the run then writes it, and writes nothing itself.
    void plan_matches_run_data() {
        // Each row gives run options, names already in the output folder, extra source images
        // placed in the output folder, and one sequence number with its expected target.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("taken");  // already in the output folder
        QTest::addColumn<QStringList>("inputs"); // images in the output folder, sources too
        QTest::addColumn<int>("seq");
        QTest::addColumn<QString>("expected"); // that file's planned target, or SKIP
        // a.jpg is sequence 1; its name is taken, so rename adds "_1".
        QTest::newRow("suffix rename, name taken")
            << QStringList{"--dup", "rename"} << QStringList{"a_processed.jpg"} << QStringList{}
            << 1 << "a_processed_1.jpg";
        // Both the plain and the "_1" name are taken, so the next free one is "_2".
        QTest::newRow("sequence rename, numbered name taken")
            << QStringList{"--naming", "sequence", "--dup", "rename"}
            << QStringList{"Image_0001.jpg", "Image_0001_1.jpg"} << QStringList{} << 1
            << "Image_0001_2.jpg";
        // b.png is sequence 2; under skip, a taken name plans no target.
        QTest::newRow("sequence png skip, name taken")
            << QStringList{"--naming", "sequence", "--format", "png", "--dup", "skip"}
            << QStringList{"Image_0002.png"} << QStringList{} << 2 << "SKIP";
        // Overwrite keeps a taken name when it is not a source: "new_" + stem, with the format's
        // extension.
        QTest::newRow("prefix jpeg overwrite, name taken")
            << QStringList{"--naming", "prefix", "--format", "jpeg", "--dup", "overwrite"}
            << QStringList{"new_b.jpg"} << QStringList{} << 2 << "new_b.jpg";
        // g.tiff is sequence 7; under the original format, a TIFF source is written as JPEG.
        QTest::newRow("tiff and bmp under original")
            << QStringList{"--quality", "60"} << QStringList{} << QStringList{} << 7
            << "g_processed.jpg";
        // x.png (source 9) would be written to new_x.png, which the run reads.
        QTest::newRow("overwrite never hits an input")
            << QStringList{"--naming", "prefix", "--dup", "overwrite"} << QStringList{}
            << QStringList{"x.png", "new_x.png"} << 9 << "new_x_1.png";
    }

    void plan_matches_run() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, inputs);
        QFETCH(int, seq);
        QFETCH(QString, expected);
        QTemporaryDir out;
        // Taken names are placeholder files with the bytes "taken".
        for (const QString& name : taken)
            testutil::write_bytes(out.filePath(name), "taken");
        QStringList args =
            QStringList{"--out", out.path()} + options + QStringList{"in", "broken/fake.png"};
        for (const QString& name : inputs) {
            QVERIFY(testutil::write_fixture(out.filePath(name), 20, 10));
            args << out.filePath(name);
        }
        // Snapshot including taken names and extra inputs, so that planning and the run can both
        // be checked for changing nothing they must not.
        const QMap<QString, QByteArray> before = contents(out.path());

        const QMap<int, QStringList> plan = plan_lines(make_plan(args));
        // Seven images plus fake.png plus any extra inputs; the undecodable file is still planned.
        QCOMPARE(plan.size(), 8 + inputs.size());
        // Making the plan wrote, removed and changed nothing in the output folder.
        QCOMPARE(contents(out.path()), before);
        const QString target = plan[seq][1];
        // Targets are compared by file name only, while "SKIP" is compared as is.
        QCOMPARE(target == "SKIP" ? target : QFileInfo(target).fileName(), expected);

        // The same arguments as the plan, run directly.
        const Run r = cli(QStringList{"batch", "--events", "--params", "params.json"} + args);
        // Exit code 1 comes from fake.png, which cannot be decoded.
        QCOMPARE(r.code, 1); // the fake image fails
        int files = 0;
        for (const QJsonObject& e : events_of(r.out)) {
            if (e["event"] != "file") continue;
            ++files;
            const QStringList& line = plan[e["seq"].toInt()];
            // Events give the source as passed, relative to _root; the plan holds absolute paths.
            QCOMPARE(QDir(_root.path()).absoluteFilePath(e["source"].toString()), line[0]);
            const QString status = e["status"].toString();
            // Every done file went exactly to its planned target, every skip was planned as SKIP,
            // and only fake.png failed.
            if (status == "done") QCOMPARE(e["target"].toString(), line[1]);
            if (status == "skipped") QCOMPARE(line[1], "SKIP");
            if (status == "failed") QCOMPARE(line[0], path("broken/fake.png"));
        }
        // Each planned line produced exactly one file event.
        QCOMPARE(files, plan.size());
        // Extra inputs in the output folder kept their bytes.
        for (const QString& name : inputs)
            QCOMPARE(testutil::read_bytes(out.filePath(name)), before[name]);
    }

    // Three shards through GNU parallel, started elsewhere, write exactly what one run writes.
    void shards_through_parallel() {
        // The parallel tool is required here; its absence fails the slot rather than skipping it.
        const QString parallel = QStandardPaths::findExecutable("parallel");
        QVERIFY2(!parallel.isEmpty(), "GNU parallel is missing: run scripts/setup.sh");
        // The shards run from elsewhere, a folder unrelated to _root, so the plan works without
        // the working directory it was made in.
        QTemporaryDir single, sharded, elsewhere;
        for (const QString& dir : {single.path(), sharded.path()})
            testutil::write_bytes(QDir(dir).filePath("Image_0003.webp"), "taken");
        const QStringList options = {"--naming", "sequence", "--dup", "rename", "in"};

        const Run one =
            cli(QStringList{"batch", "--params", "params.json", "--out", single.path()} + options);
        QCOMPARE(one.code, 0);
        const QString plan = elsewhere.filePath("plan.tsv");
        testutil::write_bytes(plan, make_plan(QStringList{"--out", sharded.path()} + options));
        // parallel substitutes 1, 2 and 3 from ":::" for "{}", starting three processes with
        // --shard 1/3, 2/3 and 3/3.
        const Run shards = run(parallel,
                               {"--will-cite", _cli, "batch", "--events", "--plan", plan, "--shard",
                                "{}/3", ":::", "1", "2", "3"},
                               elsewhere.path());
        QVERIFY2(shards.code == 0, qPrintable(shards.err));

        const QMap<QString, QByteArray> expected = contents(single.path());
        // Eight files: the taken placeholder plus seven outputs, c.webp's being renamed to
        // Image_0003_1.webp.
        QCOMPARE(expected.size(), 8);
        QVERIFY(expected.contains("Image_0003_1.webp"));
        // Same file names and same bytes as the single run.
        QCOMPARE(contents(sharded.path()).keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(testutil::read_bytes(QDir(sharded.path()).filePath(it.key())) == it.value(),
                     qPrintable(it.key()));
        QList<int> seqs;
        for (const QJsonObject& e : events_of(shards.out))
            if (e["event"] == "file") seqs << e["seq"].toInt();
        std::sort(seqs.begin(), seqs.end());
        // Across all shards, each sequence number from 1 to 7 was handled exactly once.
        QCOMPARE(seqs, (QList<int>{1, 2, 3, 4, 5, 6, 7}));

        // A shard run again (a scheduler's retry) skips what it wrote and changes nothing.
        const Run again =
            run(_cli, {"batch", "--events", "--plan", plan, "--shard", "2/3"}, elsewhere.path());
        QCOMPARE(again.code, 0);
        const QJsonObject finish = events_of(again.out).last();
        QCOMPARE(finish["event"], "finish");
        QCOMPARE(finish["shard"], "2/3"); // which task to rerun, when many logs are read together
        QCOMPARE(finish["skipped"].toInt(), 2); // lines 2 and 5
        QCOMPARE(finish["success"].toInt(), 0);
        // The rerun changed no file.
        QCOMPARE(contents(sharded.path()), expected);
    }

    // A file that took a planned name after the plan was made.
    void planned_target_appeared_data() {
        // Expected file status for each --dup policy when the planned target appears after
        // planning.
        QTest::addColumn<QString>("dup");
        QTest::addColumn<QString>("status");
        QTest::newRow("rename keeps it") << "rename"
                                         << "skipped";
        QTest::newRow("skip keeps it") << "skip"
                                       << "skipped";
        QTest::newRow("overwrite replaces it") << "overwrite"
                                               << "done";
    }

    void planned_target_appeared() {
        QFETCH(QString, dup);
        QFETCH(QString, status);
        QTemporaryDir out, plans;
        const QString plan = plans.filePath("plan.tsv");
        // Planned while a_processed.jpg does not yet exist, so the plan names it as the plain
        // target.
        testutil::write_bytes(plan, make_plan({"--out", out.path(), "--dup", dup, "in/a.jpg"}));
        // The name is taken only after planning.
        testutil::write_bytes(out.filePath("a_processed.jpg"), "someone else's");
        const Run r = cli({"batch", "--events", "--plan", plan});
        QCOMPARE(r.code, 0);
        const QList<QJsonObject> events = events_of(r.out);
        // Start, one file, finish.
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[1]["status"].toString(), status);
        const QByteArray now = testutil::read_bytes(out.filePath("a_processed.jpg"));
        // The foreign content survives exactly when the file was skipped; overwrite replaces it.
        QCOMPARE(now == "someone else's", status == "skipped");
        // One file only: rename made no "_1" copy, and no temporary file remains.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // An output folder that cannot be made stops the run before any photo is read, with one
    // clear reason; every count adds up to the total, missing paths counting as failed.
    void events_when_the_run_fails_data() {
        // Two ways to give an unusable output folder, each with its exact reason.
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("reason");
        // params.json is a regular file, so a folder below it fails with "Not a directory".
        QTest::newRow("below a file") << "params.json/out"
                                      << "cannot create the output folder params.json/out: Not a "
                                         "directory";
        QTest::newRow("a file") << "params.json"
                                << "the output folder params.json is a file, not a folder";
    }
    void events_when_the_run_fails() {
        QFETCH(QString, out);
        QFETCH(QString, reason);
        // Three sources: an existing image, an undecodable one and a missing one.
        const Run r = cli({"batch", "--events", "--params", "params.json", "--out", out, "in/a.jpg",
                           "broken/fake.png", "in/missing.jpg"});
        QCOMPARE(r.code, 1);
        const QList<QJsonObject> events = events_of(r.out);
        // Start, the missing path's failure, the folder error, then finish.
        QCOMPARE(events.size(), 4);
        QCOMPARE(events[0]["event"], "start");
        // Total counts the missing path too.
        QCOMPARE(events[0]["total"], 3);
        // The missing path is reported as given, relative, before the folder error, and carries no
        // sequence number.
        QCOMPARE(events[1], (QJsonObject{{"event", "file"},
                                         {"source", "in/missing.jpg"},
                                         {"status", "failed"},
                                         {"reason", "not found"}}));
        QCOMPARE(events[2], (QJsonObject{{"event", "error"}, {"reason", reason}}));
        // Counts add up: success 0 + skipped 0 + failed 1 + not_processed 2 = total 3.
        QCOMPARE(events[3], (QJsonObject{{"event", "finish"},
                                         {"total", 3},
                                         {"success", 0},
                                         {"skipped", 0},
                                         {"failed", 1},
                                         {"failed_sources", QJsonArray{"in/missing.jpg"}},
                                         {"cancelled", false},
                                         {"not_processed", 2}}));
        // The file given as the output folder still starts with "{", so nothing was written over
        // it.
        QCOMPARE(testutil::read_bytes(path("params.json")).left(1), "{");
    }

    // The plan's text form cannot carry a tab in a name: refused whole, nothing printed.
    void name_with_a_tab() {
        // A real file whose name holds a tab.
        QTemporaryDir dir;
        QVERIFY(testutil::write_fixture(dir.filePath("tab\there.png"), 8, 8));
        const Run r = cli({"plan", "--params", "params.json", "--out", dir.filePath("out"),
                           "in/a.jpg", dir.filePath("tab\there.png")});
        // Exit code 1 with nothing on standard output, so no partial plan is left to use.
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("tab or a line break"), qPrintable(r.err));
    }

    // A name that is not valid UTF-8 (Latin-1 "é") is planned in an escaped form that the shard
    // turns back into the very bytes, for reading and for writing; a backslash survives too.
    void name_not_utf8_through_a_plan() {
        QTemporaryDir dir, out;
        // A backslash in a name, width 7, to check the plan's escaping of backslashes.
        QVERIFY(testutil::write_fixture(dir.filePath("back\\slash.png"), 7, 8));
        // Width 9 identifies the file once it has been renamed to the Latin-1 name.
        QVERIFY(testutil::write_fixture(dir.filePath("copy.png"), 9, 8));
        const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xE9.png";
        QCOMPARE(
            ::rename(QFile::encodeName(dir.filePath("copy.png")).constData(), latin1.constData()),
            0);
        const QByteArray plan = make_plan({"--out", out.path(), dir.path()});
        // The \xE9 byte is planned as the four characters "\xE9", in both the source and the
        // target field of one line.
        QVERIFY(plan.contains('\t' + QFile::encodeName(dir.path()) + "/caf\\xE9.png\t" +
                              QFile::encodeName(out.path()) + "/caf\\xE9_processed.png\n"));
        // A literal backslash is written doubled in the plan.
        QVERIFY(plan.contains("/back\\\\slash_processed.png\n"));
        testutil::write_bytes(out.filePath("plan.tsv"), plan);
        const Run r = cli({"batch", "--plan", out.filePath("plan.tsv")});
        // On failure, standard output is shown.
        QVERIFY2(r.code == 0, r.out.constData());
        const QByteArray written = QFile::encodeName(out.path()) + "/caf\xE9_processed.png";
        // Opened by raw bytes: the shard turned "\xE9" back into the single byte for writing.
        QCOMPARE(vips::VImage::new_from_file(written.constData()).width(), 9);
        // The doubled backslash was turned back into one.
        QCOMPARE(testutil::decode_written(out.filePath("back\\slash_processed.png")).width(), 7);
        // QTemporaryDir cannot remove what Qt cannot name.
        QCOMPARE(::unlink(written.constData()) + ::unlink(latin1.constData()), 0);
    }

    // Files numbered 1 to count; the rows fit shard k of n taking every n-th sequence number from
    // k on, e.g. 7 files, shard 3 of 3 gives 3 and 6.
    void shard_lines_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("seqs");
        QTest::newRow("first of three") << 7 << 1 << 3 << QList<int>{1, 4, 7};
        QTest::newRow("last of three") << 7 << 3 << 3 << QList<int>{3, 6};
        QTest::newRow("one shard") << 3 << 1 << 1 << QList<int>{1, 2, 3};
        // Shard 4 of 5 over two files gets nothing, which is not an error.
        QTest::newRow("more shards than files") << 2 << 4 << 5 << QList<int>{};
    }

    void shard_lines() {
        QFETCH(int, count);
        QFETCH(int, k);
        QFETCH(int, n);
        QFETCH(QList<int>, seqs);
        std::vector<run_plan::PlannedFile> files;
        // Sequence number and source path only, with std::nullopt for the last field.
        for (int i = 1; i <= count; ++i)
            files.push_back({i, QString("/in/%1.png").arg(i), std::nullopt});
        QList<int> got;
        for (const run_plan::PlannedFile& f : run_plan::shard(files, k, n))
            got << f.seq;
        QCOMPARE(got, seqs);
    }

    // A plan that would make shards collide or write elsewhere is refused before any work.
    void bad_plans_data() {
        // Pairs of find and replace texts applied to a valid two-file plan, where {OUT} and {IN}
        // stand for the output and input folders.
        QTest::addColumn<QStringList>("edits"); // from, to, from, to, ...
        QTest::addColumn<QString>("complaint");
        // Changes the version in the header.
        QTest::newRow("not a plan") << QStringList{"tessarin-plan 2", "plan 3"} << "not a plan";
        // Removes the whole quality line, newline included.
        QTest::newRow("option missing") << QStringList{"# quality\t90\n", ""} << "\"quality\"";
        QTest::newRow("quality 0") << QStringList{"# quality\t90", "# quality\t0"} << "quality";
        QTest::newRow("bad layers")
            << QStringList{"\"scale_percent\":30", "\"scale_percent\":\"big\""} << "scale_percent";
        // b.png's target becomes a.jpg's, so two entries share one target.
        QTest::newRow("target twice")
            << QStringList{"b_processed.png", "a_processed.jpg"} << "target of both 1 and 2";
        // Moves a.jpg's target into the input folder.
        QTest::newRow("target elsewhere")
            << QStringList{"{OUT}/a_processed", "{IN}/a_processed"} << "directly in";
        // Points the plan's output folder at the inputs, makes a.jpg's target b.png itself and
        // skips b.png.
        QTest::newRow("target is a source")
            << QStringList{"# out_dir\t{OUT}", "# out_dir\t{IN}",       "{OUT}/a_processed.jpg",
                           "{IN}/b.png",       "{OUT}/b_processed.png", "SKIP"}
            << "a source of the plan";
        // {OUT}/hard.png is made a hard link to {IN}/b.png.
        QTest::newRow("target is a hard link to a source")
            << QStringList{"{OUT}/a_processed.jpg", "{OUT}/hard.png"} << "a source of the plan";
        QTest::newRow("no sequence number") << QStringList{"\n1\t", "\none\t"} << "line 8";
        QTest::newRow("NUL in a target")
            << QStringList{"{OUT}/b_processed.png",
                           "{OUT}/a_processed.jpg" + QString(QChar(0)) + "b"}
            << "line 9: a NUL byte";
        QTest::newRow("target missing") << QStringList{"\t{OUT}/b_processed.png", ""} << "line 9";
        // What `head -n` leaves of a plan: whole lines, but not the closing one.
        QTest::newRow("cut short") << QStringList{"# end\t2\n", ""} << "cut short";
        // The closing line counts 3 entries while the plan holds 2.
        QTest::newRow("cut short, closing line of another plan")
            << QStringList{"# end\t2", "# end\t3"} << "counts 3 entries, the plan holds 2";
        QTest::newRow("line after the closing one")
            << QStringList{"# end\t2\n", "# end\t2\n3\t{IN}/c.webp\tSKIP\n"}
            << "line 11: nothing may follow";
        QTest::newRow("stray backslash")
            << QStringList{"{OUT}/a_processed", "{OUT}/a\\processed"} << "line 8: a backslash";
    }

    // Each edited plan is refused with exit code 2 and a message naming the fault, and no output
    // is written.
    void bad_plans() {
        QFETCH(QStringList, edits);
        QFETCH(QString, complaint);
        QTemporaryDir out;
        QString plan = QString::fromUtf8(make_plan({"--out", out.path(), "in/a.jpg", "in/b.png"}));
        QStringList kept{"plan.tsv"};
        // Only the hard-link row needs the link, made before the plan is edited and then kept in
        // the folder.
        if (edits.join(' ').contains("hard.png")) {
            QCOMPARE(::link(QFile::encodeName(path("in/b.png")).constData(),
                            QFile::encodeName(out.filePath("hard.png")).constData()),
                     0);
            kept.prepend("hard.png");
        }
        // QString::replace changes the element in place and returns it, so the substituted text is
        // also what gets searched for.
        for (qsizetype i = 0; i < edits.size(); i += 2)
            plan.replace(edits[i].replace("{OUT}", out.path()).replace("{IN}", path("in")),
                         edits[i + 1].replace("{OUT}", out.path()).replace("{IN}", path("in")));
        testutil::write_bytes(out.filePath("plan.tsv"), plan.toUtf8());
        const Run r = cli({"batch", "--plan", out.filePath("plan.tsv")});
        // Code 2, the same as for command-line usage errors.
        QCOMPARE(r.code, 2);
        // The plan is at fault, not the command line: no pointer to --help.
        QVERIFY2(r.err.contains(complaint) && !r.err.contains("--help"), qPrintable(r.err));
        // entryList sorts by name, so hard.png comes before plan.tsv and only these two files may
        // exist.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), kept);
    }

    // Plans written before the closing line existed still run; a missing path is named and fails
    // the plan, which holds the rest.
    void plan_versions_data() {
        // version_1 rewrites a current plan into the older form; missing adds a path that does not
        // exist.
        QTest::addColumn<bool>("version_1");
        QTest::addColumn<bool>("missing");
        QTest::newRow("version 2") << false << false;
        QTest::newRow("version 1") << true << false;
        QTest::newRow("a missing path") << false << true;
    }
    void plan_versions() {
        QFETCH(bool, version_1);
        QFETCH(bool, missing);
        QTemporaryDir out;
        QStringList args{"plan", "--params", "params.json", "--out", out.path(), "in/a.jpg"};
        if (missing) args << "in/gone.jpg";
        const Run made = cli(args);
        // A missing path makes plan exit 1 while it still prints a plan for the rest.
        QCOMPARE(made.code, missing ? 1 : 0);
        QCOMPARE(made.err.contains("not found, not planned: in/gone.jpg"), missing);
        QByteArray plan = made.out;
        // Current plans start with version 2.
        QVERIFY(plan.startsWith("# tessarin-plan 2\n"));
        // Ends with the single entry and the closing line counting 1 entry.
        QVERIFY(plan.endsWith("\n1\t" + path("in/a.jpg").toUtf8() + '\t' +
                              out.filePath("a_processed.jpg").toUtf8() + "\n# end\t1\n"));
        // The older form: version 1 in the header and no closing line, which batch must still
        // accept.
        if (version_1) {
            plan.replace("# tessarin-plan 2", "# tessarin-plan 1");
            plan.replace("# end\t1\n", "");
        }
        testutil::write_bytes(out.filePath("plan.tsv"), plan);
        const Run r = cli({"batch", "--plan", out.filePath("plan.tsv")});
        QCOMPARE(r.code, 0);
        // The planned output was written.
        QVERIFY(QFileInfo::exists(out.filePath("a_processed.jpg")));
    }

    void shard_usage_errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("complaint");
        // 0/3 and 4/3 fall outside 1 to 3; 1-3 uses the wrong separator.
        QTest::newRow("shard 0/3") << QStringList{"--plan", "PLAN", "--shard", "0/3"} << "--shard";
        QTest::newRow("shard 4/3") << QStringList{"--plan", "PLAN", "--shard", "4/3"} << "--shard";
        QTest::newRow("shard 1-3") << QStringList{"--plan", "PLAN", "--shard", "1-3"} << "--shard";
        QTest::newRow("shard without plan")
            << QStringList{"--params", "params.json", "--out", "OUT", "--shard", "1/2", "in"}
            << "--shard needs --plan";
        // --plan already holds the parameters, so --params beside it is refused.
        QTest::newRow("plan with params")
            << QStringList{"--plan", "PLAN", "--params", "params.json"} << "--params";
        QTest::newRow("plan with a path") << QStringList{"--plan", "PLAN", "in"} << "PATH";
        QTest::newRow("missing plan") << QStringList{"--plan", "nowhere.tsv"} << "nowhere.tsv";
    }

    void shard_usage_errors() {
        QFETCH(QStringList, args);
        QFETCH(QString, complaint);
        QTemporaryDir out;
        testutil::write_bytes(out.filePath("plan.tsv"),
                              make_plan({"--out", out.filePath("o"), "in/a.jpg"}));
        // PLAN and OUT are swapped for real paths, while other arguments stay as written.
        for (QString& a : args) {
            if (a == "PLAN")
                a = out.filePath("plan.tsv");
            else if (a == "OUT")
                a = out.filePath("o");
        }
        const Run r = cli(QStringList{"batch"} + args);
        QCOMPARE(r.code, 2);
        // section takes the text before the first "Usage:", or the whole text when there is none,
        // so the complaint must appear ahead of any usage text.
        QVERIFY2(r.err.section("Usage:", 0, 0).contains(complaint), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // The output folder named in the plan was never created.
        QVERIFY(!QFileInfo::exists(out.filePath("o")));
    }
};

TESSARIN_TEST_MAIN(TestCliScaleOut)
#include "tst_cli_scaleout.moc"
