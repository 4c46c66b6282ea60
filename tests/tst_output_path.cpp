// SPDX-License-Identifier: MIT
// Output names: naming rule, format, duplicate policy, and claims shared by the jobs of a run.
#include "batch/name_claims.h"
#include "batch/output_path.h"
#include "model/output_options.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <unistd.h>

using namespace output_options;
using namespace output_path;

// Data-driven tests of output naming. Each test makes its own QTemporaryDir, so the files one row
// creates are never seen by another row.
class TestOutputPath : public QObject {
    Q_OBJECT

    // A name ending in "/" is made a folder, one ending in "@" a link that leads nowhere.
    static void touch(const QString& dir, const QStringList& names) {
        // Each name makes one entry in dir, and its last character picks the kind of entry.
        for (const QString& name : names) {
            if (name.endsWith(u'/')) {
                // The folder is made under the name with its slash still on, and later rows rely
                // on it taking the name without the slash.
                QVERIFY(QDir(dir).mkdir(name));
                continue;
            }
            if (name.endsWith(u'@')) {
                // The target "nowhere" is never created, so the link dangles, and chopped(1) drops
                // the "@" from the link's name.
                QVERIFY(QFile::link(QDir(dir).filePath("nowhere"),
                                    QDir(dir).filePath(name.chopped(1))));
                continue;
            }
            // Opening for writing is enough to create an empty file; nothing is written to it.
            QFile f(QDir(dir).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

private slots:
    // These columns are shared with output_name_data, which reuses these rows and ignores dup,
    // existing and expected.
    void build_output_path_data() {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("naming");
        QTest::addColumn<QString>("fmt");
        QTest::addColumn<int>("seq");
        QTest::addColumn<QString>("dup");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected"); // empty: skipped

        // An empty list: nothing is placed in the output folder before the call.
        const QStringList none;
        // Under FORMAT_ORIGINAL a kept extension is lower-cased, so "JPG" becomes "jpg" but "JPEG"
        // stays "jpeg", not "jpg".
        QTest::newRow("upper-case JPG, suffix")
            << "/in/photo.JPG" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_RENAME << none
            << "photo_processed.jpg";
        QTest::newRow("upper-case JPEG keeps its spelling")
            << "/in/shot.JPEG" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_RENAME << none
            << "shot_processed.jpeg";
        // The prefix rule puts "new_" before the stem. A tiff source is not written as tiff, so it
        // ends in ".jpg".
        QTest::newRow("tiff, prefix") << "/in/scan.tiff" << NAMING_PREFIX << FORMAT_ORIGINAL << 1
                                      << DUP_RENAME << none << "new_scan.jpg";
        QTest::newRow("gif becomes jpeg") << "/in/anim.gif" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1
                                          << DUP_RENAME << none << "anim_processed.jpg";
        QTest::newRow("bmp stays bmp") << "/in/b.bmp" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1
                                       << DUP_RENAME << none << "b_processed.bmp";
        QTest::newRow("webp stays webp") << "/in/art.webp" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1
                                         << DUP_RENAME << none << "art_processed.webp";
        // An explicit format replaces the source extension whatever it was.
        QTest::newRow("png to jpeg") << "/in/logo.png" << NAMING_SUFFIX << FORMAT_JPEG << 1
                                     << DUP_RENAME << none << "logo_processed.jpg";
        QTest::newRow("jpeg to png") << "/in/a.jpeg" << NAMING_PREFIX << FORMAT_PNG << 1
                                     << DUP_RENAME << none << "new_a.png";
        QTest::newRow("jpeg to webp") << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_WEBP << 1
                                      << DUP_RENAME << none << "a_processed.webp";
        QTest::newRow("heic to avif") << "/in/a.HEIC" << NAMING_SUFFIX << FORMAT_AVIF << 1
                                      << DUP_RENAME << none << "a_processed.avif";
        QTest::newRow("png to jpeg xl") << "/in/a.png" << NAMING_SUFFIX << FORMAT_JXL << 1
                                        << DUP_RENAME << none << "a_processed.jxl";
        // Formats that are read but not written become JPEG under "original".
        for (const char* ext : {"heic", "heif", "avif", "jxl", "tif", "jfif", "jpe"})
            QTest::addRow("%s becomes jpeg", ext)
                << QStringLiteral("/in/p.%1").arg(QLatin1String(ext)) << NAMING_SUFFIX
                << FORMAT_ORIGINAL << 1 << DUP_RENAME << none << "p_processed.jpg";
        // Only the text after the last dot is the extension, so the stem here is "a.b.c".
        QTest::newRow("only the last dot") << "/in/a.b.c.png" << NAMING_SUFFIX << FORMAT_ORIGINAL
                                           << 1 << DUP_RENAME << none << "a.b.c_processed.png";
        // A source without an extension gets ".jpg" under the original format.
        QTest::newRow("no extension") << "/in/raw" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1
                                      << DUP_RENAME << none << "raw_processed.jpg";
        // A rule the builder does not know leaves the source's file name as it is. naming_problem
        // is the check that flags such a rule.
        QTest::newRow("unknown naming keeps the stem")
            << "/in/a.png"
            << "other" << FORMAT_ORIGINAL << 1 << DUP_RENAME << none << "a.png";
        // The sequence rule ignores the source name and pads the number to four digits: 7 gives
        // "0007". The extension still follows the source, so png stays png but tiff becomes jpg.
        QTest::newRow("sequence 7") << "/in/zz.png" << NAMING_SEQUENCE << FORMAT_ORIGINAL << 7
                                    << DUP_RENAME << none << "Image_0007.png";
        QTest::newRow("sequence 123") << "/in/zz.tiff" << NAMING_SEQUENCE << FORMAT_ORIGINAL << 123
                                      << DUP_RENAME << none << "Image_0123.jpg";
        QTest::newRow("sequence of five digits is not cut")
            << "/in/zz.png" << NAMING_SEQUENCE << FORMAT_JPEG << 12345 << DUP_RENAME << none
            << "Image_12345.jpg";
        // Rename adds "_1" before the extension when the plain name is taken.
        QTest::newRow("rename, name taken")
            << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_RENAME
            << QStringList{"a_processed.jpg"} << "a_processed_1.jpg";
        // Rename takes the lowest free number counting up from 1: _1 is taken and _2 is free, so
        // the existing _3 never matters.
        QTest::newRow("rename chain")
            << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_RENAME
            << QStringList{"a_processed.jpg", "a_processed_1.jpg", "a_processed_3.jpg"}
            << "a_processed_2.jpg";
        // Only the exact name collides, so an existing "a_processed.png" leaves "a_processed.jpg"
        // free.
        QTest::newRow("rename ignores other extensions")
            << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_RENAME
            << QStringList{"a_processed.png"} << "a_processed.jpg";
        // Under skip a taken name gives no path; the empty expected value stands for std::nullopt.
        QTest::newRow("skip, name taken") << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1
                                          << DUP_SKIP << QStringList{"a_processed.jpg"} << "";
        QTest::newRow("skip, name free") << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1
                                         << DUP_SKIP << none << "a_processed.jpg";
        QTest::newRow("overwrite, name taken")
            << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_OVERWRITE
            << QStringList{"a_processed.jpg"} << "a_processed.jpg";
        // Any directory entry with the name counts as taken, a folder included.
        QTest::newRow("a folder takes the name too")
            << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_SKIP
            << QStringList{"a_processed.jpg/"} << "";
        // A link counts as taken even though its target does not exist.
        QTest::newRow("a dangling link takes the name under rename")
            << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_RENAME
            << QStringList{"a_processed.jpg@"} << "a_processed_1.jpg";
        QTest::newRow("a dangling link takes the name under skip")
            << "/in/a.jpg" << NAMING_SUFFIX << FORMAT_ORIGINAL << 1 << DUP_SKIP
            << QStringList{"a_processed.jpg@"} << "";
        // {name} is the source stem "IMG_1" and {seq:3} pads 7 to "007". The extension "JPG"
        // becomes "jpg".
        QTest::newRow("pattern, padded sequence") << "/in/IMG_1.JPG"
                                                  << "pattern:{name}_{seq:3}" << FORMAT_ORIGINAL
                                                  << 7 << DUP_RENAME << none << "IMG_1_007.jpg";
        // The width is a minimum: 123 under {seq:2} stays "123".
        QTest::newRow("pattern, sequence wider than its padding is not cut")
            << "/in/a.png"
            << "pattern:{seq:2}" << FORMAT_WEBP << 123 << DUP_RENAME << none << "123.webp";
        // "{{" and "}}" give literal braces. An unknown token and a width of 0 are copied as
        // written, and {ext} gives the source extension "png".
        QTest::newRow("pattern, braces, unknown token and bad width stay as written")
            << "/in/a.png"
            << "pattern:{{x}}_{nope}_{seq:0}_{ext}" << FORMAT_ORIGINAL << 1 << DUP_RENAME << none
            << "{x}_{nope}_{seq:0}_png.png";
        // With no facts given, {lens} has no value and yields nothing; the space before it does
        // not survive either, giving "a.png".
        QTest::newRow("pattern, missing value left out")
            << "/in/a.png"
            << "pattern:{name} {lens}" << FORMAT_ORIGINAL << 1 << DUP_RENAME << none << "a.png";
        // Quoted text inside a token is written only when the token has a value: {"_"lens}
        // vanishes, while {"_"seq:2"x"} with 3 gives "_03x".
        QTest::newRow("pattern, separator goes with a missing value")
            << "/in/a.png"
            << "pattern:{name}{\"_\"lens}{\"_\"seq:2\"x\"}" << FORMAT_ORIGINAL << 3 << DUP_RENAME
            << none << "a_03x.png";
        // Pattern results go through the same duplicate policy as the fixed rules.
        QTest::newRow("pattern, rename applies") << "/in/a.jpg"
                                                 << "pattern:{name}" << FORMAT_ORIGINAL << 1
                                                 << DUP_RENAME << QStringList{"a.jpg"} << "a_1.jpg";
        QTest::newRow("pattern, skip applies")
            << "/in/a.jpg"
            << "pattern:{name}" << FORMAT_ORIGINAL << 1 << DUP_SKIP << QStringList{"a.jpg"} << "";
    }

    // A pattern that leaves nothing for a photo fails that photo instead of writing ".jpg".
    void pattern_with_an_empty_result_fails() {
        QTemporaryDir out;
        // With no facts, {lens} is empty and only the trailing space is left, which the row
        // expects to count as nothing.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, output_path::build_output_path("/in/a.jpg", out.path(), "pattern:{lens} ",
                                                         FORMAT_ORIGINAL, 1, DUP_RENAME));
    }

    // naming_problem returns an empty string for a usable rule and a message otherwise. Rows give
    // only a part of that message.
    void naming_problems_data() {
        QTest::addColumn<QString>("naming");
        QTest::addColumn<QString>("problem"); // a part of it; empty: usable
        QTest::newRow("suffix") << NAMING_SUFFIX << "";
        QTest::newRow("sequence") << NAMING_SEQUENCE << "";
        QTest::newRow("pattern") << "pattern:{date}_{seq:4}"
                                 << "";
        // A spelling that differs from the known rule names is reported; its message contains
        // "expected suffix".
        QTest::newRow("unknown rule") << "Suffix"
                                      << "expected suffix";
        QTest::newRow("empty pattern") << "pattern:"
                                       << "empty";
        // A pattern of only spaces counts as empty, like "pattern:".
        QTest::newRow("blank pattern") << "pattern:  "
                                       << "empty";
        QTest::newRow("slash") << "pattern:{year}/{name}"
                               << "path separator (/)";
        QTest::newRow("backslash") << "pattern:a\\b"
                                   << "path separator (\\)";
        // Separators are caught even inside quoted text, which is only written when its value
        // exists.
        QTest::newRow("slash inside a quoted text") << "pattern:{name}{\"/\"lens}"
                                                    << "path separator (/)";
        QTest::newRow("tab") << "pattern:a\tb"
                             << "control character";
    }
    void naming_problems() {
        QFETCH(QString, naming);
        QFETCH(QString, problem);
        const QString found = naming_problem(naming);
        // QVERIFY2 prints the message found, so a failing row shows what naming_problem said.
        if (problem.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
    }

    void build_output_path() {
        QFETCH(QString, src);
        QFETCH(QString, naming);
        QFETCH(QString, fmt);
        QFETCH(int, seq);
        QFETCH(QString, dup);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        // A fresh folder per row, filled with that row's existing entries before the call.
        QTemporaryDir out;
        touch(out.path(), existing);

        const std::optional<QString> path =
            output_path::build_output_path(src, out.path(), naming, fmt, seq, dup);
        // An empty expected value means the duplicate policy gave up the name and no path comes
        // back.
        if (expected.isEmpty()) {
            QVERIFY2(!path, qPrintable(path.value_or(QString())));
        } else {
            QVERIFY(path);
            // A returned path is the output folder joined with the file name, as QDir::filePath
            // forms it.
            QCOMPARE(*path, QDir(out.path()).filePath(expected));
        }
    }

    // The name shown before a run (the naming's example, the review) is the run's own name for
    // the same photo and number, before the duplicate policy: on every row above.
    void output_name_data() { build_output_path_data(); }
    // Overwrite on an empty folder always yields a path, even for skip rows, so every row gives a
    // name to compare. Passing {} as facts matches the builder, which gets no facts here.
    void output_name() {
        QFETCH(QString, src);
        QFETCH(QString, naming);
        QFETCH(QString, fmt);
        QFETCH(int, seq);
        QTemporaryDir out;
        const std::optional<QString> path =
            output_path::build_output_path(src, out.path(), naming, fmt, seq, DUP_OVERWRITE);
        QVERIFY(path);
        QCOMPARE(output_path::output_name(src, naming, fmt, seq, {}), QFileInfo(*path).fileName());
    }

    // The facts given stand in for the header.
    void output_name_takes_the_facts_given() {
        // The given facts are used instead of anything read from the file. The colon-style taken
        // time becomes "2025-06-14" under {date}, and the expected {camera} value is the model
        // text "Canon EOS R5".
        tokens::PhotoFacts facts;
        facts.taken = QStringLiteral("2025:06:14 10:11:12");
        facts.make = QStringLiteral("Canon");
        facts.model = QStringLiteral("Canon EOS R5");
        QCOMPARE(output_path::output_name("/in/a.png", "pattern:{date}_{camera}_{seq:4}",
                                          FORMAT_JPEG, 7, facts),
                 QStringLiteral("2025-06-14_Canon EOS R5_0007.jpg"));
        QTemporaryDir out;
        // The builder takes the facts by pointer after the claims pointer; nullptr means no claims
        // are kept.
        QCOMPARE(output_path::build_output_path("/in/a.png", out.path(), "pattern:{date}_{seq:4}",
                                                FORMAT_JPEG, 7, DUP_RENAME, nullptr, &facts),
                 QDir(out.path()).filePath("2025-06-14_0007.jpg"));
        // Facts without a lens leave the pattern empty, so output_name throws just as the builder
        // does.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 output_path::output_name("/in/a.png", "pattern:{lens}",
                                                          FORMAT_JPEG, 1, facts));
    }

    // A second job of the run arriving at a name the first one holds, nothing on disk yet.
    void claimed_name_data() {
        QTest::addColumn<QString>("dup");
        QTest::addColumn<QString>("expected"); // empty: skipped
        QTest::newRow("rename takes the next number") << DUP_RENAME << "a_processed_1.jpg";
        QTest::newRow("skip skips") << DUP_SKIP << "";
        // A claimed name is never overwritten: overwrite numbers past it the way rename does.
        QTest::newRow("overwrite spares the other job's file")
            << DUP_OVERWRITE << "a_processed_1.jpg";
    }

    void claimed_name() {
        QFETCH(QString, dup);
        QFETCH(QString, expected);
        QTemporaryDir out;
        NameClaims claims;
        // All calls share one NameClaims, and nothing is written to disk, so any collision comes
        // only from the claims.
        const auto resolve = [&](const QString& src) {
            return output_path::build_output_path(src, out.path(), NAMING_SUFFIX, FORMAT_JPEG, 1, dup,
                                            &claims);
        };
        // Sources from different folders with different extensions meet at "a_processed.jpg"
        // because FORMAT_JPEG fixes the extension.
        QCOMPARE(resolve("/one/a.png"), QDir(out.path()).filePath("a_processed.jpg"));
        const std::optional<QString> second = resolve("/two/a.jpg");
        if (expected.isEmpty()) {
            QVERIFY(!second);
        } else {
            QCOMPARE(second, QDir(out.path()).filePath(expected));
            // The numbered name is claimed as well.
            QCOMPARE(resolve("/three/a.gif"), QDir(out.path()).filePath("a_processed_2.jpg"));
        }
    }

    // The run's inputs hold their names from the start. Files in the output folder:
    // a_processed.jpg, other.jpg, sub/, and a link "alias.jpg" to a_processed.jpg.
    void inputs_are_claimed_data() {
        QTest::addColumn<QString>("dup");
        // The input is given relative to the output folder so that it can name a file in it, or
        // that file by another spelling.
        QTest::addColumn<QString>("input");    // relative to the output folder
        QTest::addColumn<QString>("expected"); // empty: skipped
        QTest::newRow("overwrite numbers past an input") << DUP_OVERWRITE << "a_processed.jpg"
                                                         << "a_processed_1.jpg";
        QTest::newRow("rename numbers past an input") << DUP_RENAME << "a_processed.jpg"
                                                      << "a_processed_1.jpg";
        QTest::newRow("skip skips an input") << DUP_SKIP << "a_processed.jpg"
                                             << "";
        // "sub/" exists, so this path leads to the same file as "a_processed.jpg" by another
        // spelling.
        QTest::newRow("input spelled another way") << DUP_OVERWRITE << "sub/../a_processed.jpg"
                                                   << "a_processed_1.jpg";
        QTest::newRow("input given through a link") << DUP_OVERWRITE << "alias.jpg"
                                                    << "a_processed_1.jpg";
        // A hard link shares the file itself under another name, so only a comparison of files,
        // not of paths, can match it.
        QTest::newRow("input given as a hard link") << DUP_OVERWRITE << "hard.jpg"
                                                    << "a_processed_1.jpg";
        // Only inputs are held: an ordinary existing file that is no input is replaced under
        // overwrite.
        QTest::newRow("a file that is no input is replaced") << DUP_OVERWRITE << "other.jpg"
                                                             << "a_processed.jpg";
    }

    void inputs_are_claimed() {
        QFETCH(QString, dup);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QTemporaryDir out;
        touch(out.path(), {"a_processed.jpg", "other.jpg", "sub/"});
        // A symbolic link named alias.jpg that leads to a_processed.jpg.
        QVERIFY(QFile::link(out.filePath("a_processed.jpg"), out.filePath("alias.jpg")));
        // POSIX link() makes the hard link and returns 0 on success.
        QCOMPARE(::link(QFile::encodeName(out.filePath("a_processed.jpg")).constData(),
                        QFile::encodeName(out.filePath("hard.jpg")).constData()),
                 0);
        // The claims start out holding the one input of the row.
        NameClaims claims({out.filePath(input)});
        OutputOptions opts;
        opts.out_dir = out.path();
        opts.naming = NAMING_SUFFIX;
        opts.format = FORMAT_ORIGINAL;
        opts.dup_policy = dup;
        // resolve_output_path takes the folder, naming, format and policy from the options, and
        // the claims by reference.
        const std::optional<QString> path =
            output_path::resolve_output_path("/in/a.jpg", opts, 1, claims);
        if (expected.isEmpty())
            QVERIFY2(!path, qPrintable(path.value_or(QString())));
        else
            QCOMPARE(path, QDir(out.path()).filePath(expected));
    }

    // Two jobs reaching the output folder by different paths still meet at one name.
    void claims_see_through_spellings_data() {
        // Each spelling reaches the same out/ folder as the first call.
        QTest::addColumn<QString>("second_dir"); // relative to a fresh folder holding out/
        QTest::newRow("through a link to the folder") << "link";
        QTest::newRow("dot-dot spelling") << "out/../out";
        QTest::newRow("trailing dot") << "out/.";
    }
    void claims_see_through_spellings() {
        QFETCH(QString, second_dir);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("out"));
        // A link named "link" inside root that leads to the folder out/.
        QVERIFY(QFile::link(root.filePath("out"), root.filePath("link")));
        NameClaims claims;
        const auto resolve = [&](const QString& dir) {
            return output_path::build_output_path("/in/a.png", dir, NAMING_SUFFIX, FORMAT_ORIGINAL, 1,
                                            DUP_RENAME, &claims);
        };
        QCOMPARE(resolve(root.filePath("out")), root.filePath("out/a_processed.png"));
        const std::optional<QString> second = resolve(root.filePath(second_dir));
        QVERIFY(second);
        // Only the file name is compared, since the returned folder keeps the spelling it was
        // given.
        QCOMPARE(QFileInfo(*second).fileName(), "a_processed_1.png");
    }

    // After release the name can be handed out again; no file was written, so rename has nothing
    // to number past.
    void released_name_is_free_again() {
        QTemporaryDir out;
        NameClaims claims;
        const auto resolve = [&] {
            return output_path::build_output_path("/in/a.png", out.path(), NAMING_SUFFIX, FORMAT_ORIGINAL,
                                            1, DUP_RENAME, &claims);
        };
        const std::optional<QString> first = resolve();
        QVERIFY(first);
        // The name is given back to the claims, so the next call can take the same path.
        claims.release(*first);
        QCOMPARE(resolve(), first);
    }

    void supported_input_ext_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("supported");
        QTest::newRow("jpg") << "/a/b.jpg" << true;
        QTest::newRow("upper case") << "/a/B.JPEG" << true;
        QTest::newRow("tiff") << "/a/b.tiff" << true;
        QTest::newRow("tif") << "/a/b.tif" << true;
        QTest::newRow("TIF") << "/a/b.TIF" << true;
        QTest::newRow("heic") << "/a/IMG_0001.HEIC" << true;
        QTest::newRow("heif") << "/a/b.heif" << true;
        QTest::newRow("avif") << "/a/b.avif" << true;
        QTest::newRow("jxl") << "/a/b.jxl" << true;
        QTest::newRow("jfif") << "/a/b.jfif" << true;
        QTest::newRow("jpe") << "/a/b.jpe" << true;
        // A companion video beside a HEIC photo is not taken as input.
        QTest::newRow("mov beside a heic") << "/a/IMG_0001.MOV" << false;
        // The extension check ignores case, so "Gif" counts.
        QTest::newRow("gif") << "/a/b.Gif" << true;
        QTest::newRow("svg") << "/a/b.svg" << false;
        // A name without a dot has no extension even when it reads "jpg".
        QTest::newRow("no extension") << "/a/jpg" << false;
        // Only the file name is looked at, so a dot in a folder name does not count.
        QTest::newRow("dotted folder") << "/a.png/readme" << false;
        // A name that is only a leading dot and letters, like ".png", has no extension.
        QTest::newRow("only a leading dot") << "/a/.png" << false;
        // After leading dots and a name, the text after the last dot is the extension: "png".
        QTest::newRow("leading dots then a name") << "/a/..b.png" << true;
    }

    void supported_input_ext() {
        QFETCH(QString, path);
        QFETCH(bool, supported);
        QCOMPARE(has_supported_ext(path), supported);
    }
};

TESSARIN_TEST_MAIN(TestOutputPath)
#include "tst_output_path.moc"
