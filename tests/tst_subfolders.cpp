// SPDX-License-Identifier: MIT
// Folders with subfolders: the tree's listing (hidden names, the output folder and loops left
// out), outputs that keep the tree, and the same tree from one batch and from two shards of a
// plan, with the rules that keep inputs safe in every subfolder.
#include "base/folder_tree.h"
#include "batch/name_claims.h"
#include "batch/output_path.h"
#include "batch/run_plan.h"
#include "model/output_options.h"
#include "testutil.h"
#include "testutil_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace testutil;

namespace {

// in/ a.jpg, .hidden.jpg, notes.txt
//     day1/ b.jpg, cam2/ c.png
//     day2/ a.jpg
//     .cache/ d.jpg
//     out/ old.jpg
//     loop -> in (itself), again -> day1
void make_tree(const QString& in) {
    QDir dir;
    for (const char* sub : {"day1/cam2", "day2", ".cache", "out"})
        QVERIFY(dir.mkpath(in + "/" + sub));
    for (const char* file : {"a.jpg", ".hidden.jpg", "day1/b.jpg", "day1/cam2/c.png", "day2/a.jpg",
                             ".cache/d.jpg", "out/old.jpg"})
        QVERIFY(write_fixture(in + "/" + file, 24, 16));
    write_bytes(in + "/notes.txt", "not an image");
    QVERIFY(QFile::link(in, in + "/loop"));
    QVERIFY(QFile::link(in + "/day1", in + "/again"));
}

// Every file under `dir`, by its path relative to it, sorted.
QStringList files_under(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

int run_cli(const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral(TESSARIN_CLI), args);
    if (!p.waitForFinished(180000)) return -1;
    if (out) *out = p.readAllStandardOutput();
    if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestSubfolders : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    QString _in;

private slots:
    void initTestCase() {
        QVERIFY(_root.isValid());
        _in = _root.filePath("in");
        make_tree(_in);
        QVERIFY(QFile::link(_in + "/out", _root.filePath("out-link")));
        write_bytes(_root.filePath("params.json"), "{}");
    }

    // Folder by folder in name order, a folder's own files first; hidden names, other files,
    // the output folder (however it is spelled) and folders reached again are left out.
    void lists_the_tree_data() {
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QStringList>("listed"); // relative path, then "<TAB>subfolder"
        const QStringList tree = {"a.jpg\t", "day1/b.jpg\tday1", "day1/cam2/c.png\tday1/cam2",
                                  "day2/a.jpg\tday2"};
        QTest::newRow("output folder inside the tree") << "in/out" << tree;
        QTest::newRow("output folder through a link") << "out-link" << tree;
        QTest::newRow("output folder elsewhere")
            << "elsewhere" << tree + QStringList{"out/old.jpg\tout"};
    }
    void lists_the_tree() {
        QFETCH(QString, skip);
        QFETCH(QStringList, listed);
        QStringList got;
        for (const folder_tree::Listed& f :
             folder_tree::list(_in, output_options::has_supported_ext, _root.filePath(skip)))
            got << QDir(_in).relativeFilePath(f.path) + "\t" + f.subfolder;
        QCOMPARE(got, listed);
    }

    // The folder an output goes to: never outside the output folder.
    void output_folder_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<QString>("folder"); // empty: refused
        QTest::newRow("kept") << true << "day1/cam2"
                              << "/o/day1/cam2";
        QTest::newRow("top of the tree") << true << ""
                                         << "/o";
        QTest::newRow("not kept") << false << "day1"
                                  << "/o";
        QTest::newRow("up and out") << true << "day1/../../x"
                                    << "";
        QTest::newRow("absolute") << true << "/etc"
                                  << "";
        QTest::newRow("an empty name") << true << "day1//b"
                                       << "";
    }
    void output_folder() {
        QFETCH(bool, keep);
        QFETCH(QString, subfolder);
        QFETCH(QString, folder);
        output_options::OutputOptions opts{"/o", "suffix", "original", 90, "rename"};
        opts.keep_structure = keep;
        if (folder.isEmpty())
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     output_path::output_folder(opts, subfolder));
        else
            QCOMPARE(output_path::output_folder(opts, subfolder), folder);
    }

    // One batch, and a plan run as two shards, write the same files: the tree under the output
    // folder when it is kept, one flat folder when not. Names, numbers and the policy apply
    // within each folder; {seq} counts across the run; an input linked into an output folder
    // is never written over.
    void same_tree_from_one_batch_and_two_shards_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("before"); // present in the output folder first (NAME=LINKED)
        QTest::addColumn<QStringList>("written");
        // in/out is an ordinary folder of the tree here: the runs write elsewhere.
        const QStringList tree = {"a_processed.jpg", "day1/b_processed.jpg",
                                  "day1/cam2/c_processed.png", "day2/a_processed.jpg",
                                  "out/old_processed.jpg"};
        QTest::newRow("tree kept") << QStringList{"--keep-structure"} << QStringList{} << tree;
        QTest::newRow("sequence counts across the tree")
            << QStringList{"--keep-structure", "--naming", "pattern:{seq:2}_{name}"}
            << QStringList{}
            << QStringList{"01_a.jpg", "day1/02_b.jpg", "day1/cam2/03_c.png", "day2/04_a.jpg",
                           "out/05_old.jpg"};
        QTest::newRow("renamed within its folder")
            << QStringList{"--keep-structure"} << QStringList{"day2/a_processed.jpg"}
            << tree + QStringList{"day2/a_processed_1.jpg"};
        QTest::newRow("skipped within its folder")
            << QStringList{"--keep-structure", "--dup", "skip"}
            << QStringList{"day1/b_processed.jpg"} << tree;
        QTest::newRow("an input hard-linked into a subfolder")
            << QStringList{"--keep-structure", "--dup", "overwrite"}
            << QStringList{"day1/b_processed.jpg=in/day1/b.jpg"}
            << tree + QStringList{"day1/b_processed_1.jpg"};
        QTest::newRow("flat without it")
            << QStringList{} << QStringList{}
            << QStringList{"a_processed.jpg", "a_processed_1.jpg", "b_processed.jpg",
                           "c_processed.png", "old_processed.jpg"};
        QTest::newRow("a killed run's staged files cleared in every folder")
            << QStringList{"--keep-structure"}
            << QStringList{".tessarin-0123456789abcdef.part",
                           "day1/cam2/.tessarin-0123456789abcdef.part"}
            << tree;
    }
    void same_tree_from_one_batch_and_two_shards() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, before);
        QFETCH(QStringList, written);
        const QString input = _root.filePath("in/day1/b.jpg");
        const QByteArray input_bytes = read_bytes(input);
        const QString single = _root.filePath("single");
        const QString sharded = _root.filePath("sharded");
        for (const QString& out : {single, sharded}) {
            QVERIFY(QDir(out).removeRecursively());
            for (const QString& entry : before) {
                const QString name = out + "/" + entry.section('=', 0, 0);
                QVERIFY(QDir().mkpath(QFileInfo(name).path()));
                if (entry.contains('='))
                    QCOMPARE(
                        ::link(QFile::encodeName(_root.filePath(entry.section('=', 1))).constData(),
                               QFile::encodeName(name).constData()),
                        0);
                else if (name.endsWith(".part"))
                    write_bytes(name, "half a photo");
                else
                    QVERIFY(write_fixture(name, 8, 8));
            }
        }
        const QStringList common =
            QStringList{"--params", _root.filePath("params.json"), "--recursive"} + options;

        QCOMPARE(run_cli(QStringList{"batch"} + common + QStringList{"--out", single, _in}), 0);
        QByteArray plan;
        QCOMPARE(run_cli(QStringList{"plan"} + common + QStringList{"--out", sharded, _in}, &plan),
                 0);
        write_bytes(_root.filePath("plan.tsv"), plan);
        for (const char* shard : {"1/2", "2/2"})
            QCOMPARE(run_cli({"batch", "--plan", _root.filePath("plan.tsv"), "--shard", shard}), 0);

        written.sort();
        QCOMPARE(files_under(single), written);
        QCOMPARE(files_under(sharded), written);
        QCOMPARE(read_bytes(input), input_bytes);
    }

    // A subfolder whose name is not valid UTF-8 comes out under its own bytes, from one batch
    // and from a plan's shard alike.
    void subfolder_name_not_utf8() {
        QTemporaryDir in, single, sharded;
        const QByteArray folder = QFile::encodeName(in.path()) + "/caf\xE9";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QVERIFY(write_fixture(in.filePath("a.png"), 9, 8));
        QCOMPARE(::rename(QFile::encodeName(in.filePath("a.png")).constData(),
                          (folder + "/a.png").constData()),
                 0);
        const QStringList common = {"--params", _root.filePath("params.json"), "--recursive",
                                    "--keep-structure"};
        QCOMPARE(
            run_cli(QStringList{"batch"} + common + QStringList{"--out", single.path(), in.path()}),
            0);
        QByteArray plan;
        QCOMPARE(
            run_cli(QStringList{"plan"} + common + QStringList{"--out", sharded.path(), in.path()},
                    &plan),
            0);
        QVERIFY2(plan.contains("/caf\\xE9/a_processed.png\n"), plan.constData());
        write_bytes(_root.filePath("plan.tsv"), plan);
        QCOMPARE(run_cli({"batch", "--plan", _root.filePath("plan.tsv"), "--shard", "1/1"}), 0);
        // QTemporaryDir cannot remove what Qt cannot name.
        for (const QString& out : {single.path(), sharded.path()}) {
            const QByteArray sub = QFile::encodeName(out) + "/caf\xE9";
            QCOMPARE(::unlink((sub + "/a_processed.png").constData()), 0);
            QCOMPARE(::rmdir(sub.constData()), 0);
        }
        QCOMPARE(::unlink((folder + "/a.png").constData()) + ::rmdir(folder.constData()), 0);
    }

    // A plan's target may lie below its output folder only when the plan keeps the tree.
    void plan_targets_below_the_output_folder_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("kept tree") << true << "/o/day1/a.jpg"
                                   << "";
        QTest::newRow("kept tree, a name not in UTF-8") << true << "/o/caf\\xE9/a.jpg"
                                                        << "";
        QTest::newRow("flat") << false << "/o/day1/a.jpg"
                              << "must lie directly in /o";
        QTest::newRow("out of the tree") << true << "/o/../x/a.jpg"
                                         << "must lie in /o";
        QTest::newRow("a folder beside it") << true << "/o2/a.jpg"
                                            << "must lie in /o";
    }
    void plan_targets_below_the_output_folder() {
        QFETCH(bool, keep);
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        const QByteArray text = "# tessarin-plan 2\n# out_dir\t/o\n# naming\tsuffix\n"
                                "# format\toriginal\n# quality\t90\n# dup_policy\trename\n" +
                                QByteArray(keep ? "# keep_structure\ttrue\n" : "") +
                                "# params\t{}\n1\t/src/a.jpg\t" + target.toUtf8() + "\n# end\t1\n";
        try {
            const run_plan::Plan plan = run_plan::parse(text, "p.tsv");
            QVERIFY2(refusal.isEmpty(), "accepted");
            QCOMPARE(run_plan::to_text(plan), text);
        } catch (const run_plan::PlanError& e) {
            QVERIFY2(!refusal.isEmpty() && QString(e.what()).contains(refusal), e.what());
        }
    }
};

TESSARIN_TEST_MAIN(TestSubfolders)
#include "tst_subfolders.moc"
