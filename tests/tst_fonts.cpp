// SPDX-License-Identifier: MIT
#include "app/fonts.h"
#include "app/i18n.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using fonts::FontEntry;
using fonts::FontList;

namespace {

// Absolute path of a math font expected on the test machine. default_font_choice links Math.ttf to
// it, so an entry that sorts first can still render the English sample without being the
// sans-serif face.
const QString DEJAVU_MATH =
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf");

// Creates the files (relative paths, sub-folders made on the way) as empty files, or as links
// to the real font in `links` (name -> target).
void make_files(const QString& root, const QStringList& names,
                const QHash<QString, QString>& links = {}) {
    // Names are joined to root, so a name may hold sub-folders, and mkpath creates those parents
    // first. A failed QVERIFY here returns only from this helper, so later names are not created
    // and the calling test goes on.
    for (const QString& name : names) {
        const QString path = QDir(root).filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Linked names give list_fonts a real font to read family, style and glyphs from. Every
        // other name stays a zero-byte file that can only be listed by its file name.
        if (links.contains(name)) {
            QVERIFY(QFile::link(links[name], path));
        } else {
            // Opening for writing creates the file empty; nothing is written into it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
}

// "name=relative path" per entry, for readable comparisons.
QStringList described(const FontList& list, const QString& root) {
    QStringList out;
    // Paths are made relative to root so expected values do not depend on the temporary folder.
    // For example, root/a/arial.otf named Arial gives "Arial=a/arial.otf".
    for (const FontEntry& e : list)
        out << e.name + '=' + QDir(root).relativeFilePath(e.path);
    return out;
}

} // namespace

// Covers font listing and naming, default-font choice, glyph coverage and the command-line fonts
// listing. Each test builds its input in a temporary folder of empty files or links to real fonts.
class TestFonts : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the files to create, the Chinese-names flag and the whole expected list in
    // order. The files are empty, so names can come only from stems and the built-in friendly
    // names.
    void listing_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("extension case ignored, friendly name")
            << QStringList{"ARIAL.TTF"} << false << QStringList{"Arial=ARIAL.TTF"};
        QTest::newRow("friendly name the same in Chinese")
            << QStringList{"ARIAL.TTF"} << true << QStringList{"Arial=ARIAL.TTF"};
        // The msyh, simsun, simhei and simkai stems are expected to lead the list ahead of every
        // other font. Their shown name follows the chinese flag.
        QTest::newRow("msyh in Chinese, top group")
            << QStringList{"Abc.ttf", "msyh.ttc"} << true
            << QStringList{"微软雅黑=msyh.ttc", "Abc=Abc.ttf"};
        QTest::newRow("msyh in English, top group")
            << QStringList{"Abc.ttf", "msyh.ttc"} << false
            << QStringList{"Microsoft YaHei=msyh.ttc", "Abc=Abc.ttf"};
        QTest::newRow("top group order in Chinese")
            << QStringList{"simkai.ttf", "simsun.ttc", "simhei.ttf", "msyh.ttc"} << true
            << QStringList{"宋体=simsun.ttc", "微软雅黑=msyh.ttc", "楷体=simkai.ttf",
                           "黑体=simhei.ttf"};
        // The same four files come out in a different order per language. In English they are in
        // alphabetical order of the friendly names shown.
        QTest::newRow("top group order in English")
            << QStringList{"simkai.ttf", "simsun.ttc", "simhei.ttf", "msyh.ttc"} << false
            << QStringList{"KaiTi=simkai.ttf", "Microsoft YaHei=msyh.ttc", "SimHei=simhei.ttf",
                           "SimSun=simsun.ttc"};
        // Only the exact stems lead; "msyhbd" sorts with the rest (Latin before Chinese).
        QTest::newRow("bold variants sort with the rest")
            << QStringList{"msyhbd.ttc", "simsunb.ttf", "Zed.ttf", "simhei.ttf"} << true
            << QStringList{"黑体=simhei.ttf", "Zed=Zed.ttf", "宋体 Bold=simsunb.ttf",
                           "微软雅黑 Bold=msyhbd.ttc"};
        QTest::newRow("unknown stem kept as written")
            << QStringList{"Roboto-Regular.ttf", "arial.ttf"} << false
            << QStringList{"Arial=arial.ttf", "Roboto-Regular=Roboto-Regular.ttf"};
        // Files are visited in name order, so msyh.ttc comes before msyh.ttf. The later file with
        // the same name is dropped.
        QTest::newRow("first file wins") << QStringList{"msyh.ttf", "msyh.ttc"} << false
                                         << QStringList{"Microsoft YaHei=msyh.ttc"};
        // Names that differ only in case are both kept. "Foo" sorts before "foo" in the expected
        // order.
        QTest::newRow("case makes different names") << QStringList{"foo.otf", "Foo.ttf"} << false
                                                    << QStringList{"Foo=Foo.ttf", "foo=foo.otf"};
        // None of these counts as a font: .fon and .txt are not font extensions, "ttf" has no
        // extension, ".ttf" has no stem, and .bak is the last suffix of x.ttf.bak.
        QTest::newRow("non-fonts skipped")
            << QStringList{"marlett.fon", "readme.txt", "ttf", ".ttf", "x.ttf.bak"} << false
            << QStringList{};
        // Sub-folders are walked in name order along with the files of their level.
        QTest::newRow("sub-folders, name order at each level")
            << QStringList{"b/arial.ttf", "a/x/Arial.TTF", "c.ttf", "a/arial.otf"} << false
            << QStringList{"Arial=a/arial.otf", "c=c.ttf"};
        QTest::newRow("empty folder") << QStringList{} << false << QStringList{};
    }
    // Each row runs in a fresh temporary folder, which is removed when dir goes out of scope.
    void listing() {
        QFETCH(QStringList, files);
        QFETCH(bool, chinese);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        make_files(dir.path(), files);
        QCOMPARE(described(fonts::list_fonts(dir.path(), chinese), dir.path()), expected);
    }

    // Fonts that load are named by family and style; the stem tells apart two that name
    // themselves the same. The common Chinese fonts keep their friendly names.
    void names_from_the_fonts() {
        QTemporaryDir dir;
        const QString bold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        // DejaVuSans.ttf and copy/Sans2.ttf link to the same font and report the same family and
        // style. That is why their expected names add the stem in parentheses. msyh.ttc links to
        // the CJK font yet keeps its built-in name.
        make_files(dir.path(),
                   {"DejaVuSans.ttf", "Bold.ttf", "copy/Sans2.ttf", "cjk.ttc", "msyh.ttc"},
                   {{"DejaVuSans.ttf", testutil::DEJAVU},
                    {"Bold.ttf", bold},
                    {"copy/Sans2.ttf", testutil::DEJAVU},
                    {"cjk.ttc", testutil::NOTO_CJK},
                    {"msyh.ttc", testutil::NOTO_CJK}});
        const FontList list = fonts::list_fonts(dir.path(), false);
        QCOMPARE(described(list, dir.path()),
                 (QStringList{"Microsoft YaHei=msyh.ttc", "DejaVu Sans (DejaVuSans)=DejaVuSans.ttf",
                              "DejaVu Sans (Sans2)=copy/Sans2.ttf", "DejaVu Sans Bold=Bold.ttf",
                              "Noto Sans CJK JP=cjk.ttc"}));
        // Index 3 is Bold.ttf in the expected order. Family and style stay available as separate
        // fields besides the joined name.
        QCOMPARE(list[3].family, QStringLiteral("DejaVu Sans"));
        QCOMPARE(list[3].style, QStringLiteral("Bold"));
    }

    void missing_folder_gives_empty_list() {
        QTemporaryDir dir;
        // The path is inside a live temporary folder but was never created.
        QVERIFY(fonts::list_fonts(dir.filePath("absent"), false).isEmpty());
    }

    // sub/loop links back to the root, so a walk that followed it would not end. Only sub/a.ttf is
    // expected, listed once.
    void folder_link_loop_ends() {
        QTemporaryDir dir;
        make_files(dir.path(), {"sub/a.ttf"});
        QVERIFY(QFile::link(dir.path(), dir.filePath("sub/loop")));
        QCOMPARE(described(fonts::list_fonts(dir.path(), false), dir.path()),
                 QStringList{"a=sub/a.ttf"});
    }

    // Each row holds the files to create, the preferred stem, the sample text the chosen font must
    // render, and the expected chosen file.
    void default_font_choice_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("expected");
        const QString en = QStringLiteral("© All Rights Reserved");
        const QString zh = QStringLiteral("© 版权所有");
        // "Latin" (DejaVu) sorts before "cjk" (Noto CJK): the first entry lacks Chinese glyphs.
        const QStringList latin_cjk{"Latin.ttf", "cjk.ttc"};
        QTest::newRow("english notice keeps the first font")
            << latin_cjk << "msyh" << en << "Latin.ttf";
        QTest::newRow("chinese notice takes the font with its glyphs")
            << latin_cjk << "msyh" << zh << "cjk.ttc";
        // When no entry covers the sample, the choice falls back to index 0.
        QTest::newRow("no font covers: first entry")
            << latin_cjk << "msyh" << QStringLiteral("\u0D9A") << "Latin.ttf"; // Sinhala
        QTest::newRow("empty sample: first entry")
            << latin_cjk << "simhei" << QString() << "Latin.ttf";
        // The desktop's sans-serif face beats a math font that sorts first and could write it.
        QTest::newRow("sans-serif face before listing order")
            << QStringList{"Math.ttf", "Sans.ttf"} << "msyh" << en << "Sans.ttf";
        // Sans.ttf is absent here, so the first entry in list order that covers the English sample
        // is taken.
        QTest::newRow("sans-serif face absent: first that covers")
            << QStringList{"Math.ttf", "cjk.ttc"} << "msyh" << en << "Math.ttf";
        // The preferred stem wins without any glyph check (this msyh.ttf is an empty file).
        QTest::newRow("preferred stem beats coverage")
            << QStringList{"Latin.ttf", "cjk.ttc", "msyh.ttf"} << "msyh" << zh << "msyh.ttf";
    }
    // The link table names all four possible targets. make_files uses only the entries whose names
    // appear in the row.
    void default_font_choice() {
        QFETCH(QStringList, files);
        QFETCH(QString, preferred);
        QFETCH(QString, sample);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        make_files(dir.path(), files,
                   {{"Latin.ttf", testutil::DEJAVU},
                    {"cjk.ttc", testutil::NOTO_CJK},
                    {"Sans.ttf", testutil::DEJAVU},
                    {"Math.ttf", DEJAVU_MATH}});
        const FontList list = fonts::list_fonts(dir.path(), false);
        const int index = fonts::default_font_index(list, preferred, sample);
        // Checked first so a negative index fails the test before list[index] is read.
        QVERIFY(index >= 0);
        QCOMPARE(QDir(dir.path()).relativeFilePath(list[index].path), expected);
    }

    void default_font_of_hand_made_lists() {
        // An empty list is the case expected to give -1.
        QCOMPARE(fonts::default_font_index({}, "msyh", "x"), -1);
        // Stems compare in lower case and the last matching entry counts.
        const FontList list{{"A", "/x/msyh.ttc"}, {"B", "/y/MSYH.otf"}, {"C", "/z/simhei.ttf"}};
        // Both msyh.ttc and MSYH.otf match "msyh", so the answer is 1, not 0.
        QCOMPARE(fonts::default_font_index(list, "msyh", "x"), 1);
        // These entries are built from a name and a path only; no file is opened.
        QCOMPARE(fonts::default_font_index(list, "simhei", "x"), 2);
    }

    void coverage_of_a_non_font_is_false() {
        QTemporaryDir dir;
        make_files(dir.path(), {"fake.ttf"});
        // fake.ttf is an empty file, and its coverage is expected to be false rather than an
        // error.
        QVERIFY(!fonts::covers_text(dir.filePath("fake.ttf"), "a"));
        QVERIFY(fonts::covers_text(testutil::DEJAVU, " A\n©"));
        QVERIFY(!fonts::covers_text(testutil::DEJAVU, "版"));
    }

    void cli_lists_the_same_fonts_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("english") << "en";
        QTest::newRow("chinese") << "zh";
    }
    // Runs the built command-line tool. Its stdout, split on newlines with empty lines dropped,
    // must equal name, tab, path for each entry of list_system_fonts in the same order.
    void cli_lists_the_same_fonts() {
        QFETCH(QString, lang);
        QProcess cli;
        cli.start(TESSARIN_CLI, {"fonts", "--lang", lang});
        // Waits up to 30 seconds, so a hung tool fails the test instead of blocking the run.
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QStringList expected;
        for (const FontEntry& e : fonts::list_system_fonts(lang))
            expected << e.name + '\t' + e.path;
        QVERIFY(!expected.isEmpty()); // the machine has DejaVu and Noto CJK
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 expected);
    }

    // An unsupported language code is expected to exit with status 2 and name the allowed codes on
    // stderr.
    void cli_rejects_unknown_language() {
        QProcess cli;
        cli.start(TESSARIN_CLI, {"fonts", "--lang", "fr"});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 2);
        QVERIFY(cli.readAllStandardError().contains("--lang takes one of en|zh"));
    }
};

// TestFonts is declared in this .cpp with Q_OBJECT, so the moc output included below is needed for
// its slots to be found.
TESSARIN_TEST_MAIN(TestFonts)
#include "tst_fonts.moc"
