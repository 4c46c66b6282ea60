// SPDX-License-Identifier: MIT
// The shell helpers follow the programs' own --help: the bash completion offers exactly the
// commands, options and choices it lists, and the manual pages name every option and render
// without warnings. A new option without its completion or manual entry fails here.
#include "app/preset.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QString CLI = QStringLiteral(TESSARIN_CLI);

struct Output {
    int code = -1;
    QString out, err;
};

Output run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Output r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString help(const QStringList& args) {
    const Output r = run(CLI, args + QStringList{"--help"});
    if (r.code != 0) qWarning("%s", qPrintable(r.err));
    return r.out;
}

// The synopsis of a command's help: its first lines, up to the first one that starts with a
// letter (the prose after it may name other commands' options).
QString usage_block(const QString& help) {
    QStringList lines;
    for (const QString& line : help.split(u'\n')) {
        if (!lines.isEmpty() && !line.startsWith(u' ')) break;
        lines << line;
    }
    return lines.join(u'\n');
}

QSet<QString> options_in(const QString& text) {
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : option.globalMatch(text))
        found << m.captured();
    return found;
}

// "--naming suffix|prefix|sequence|pattern:P" -> {"--naming": {suffix, prefix, sequence, pattern:}}
QHash<QString, QSet<QString>> choices_in(const QString& text) {
    // A choice may end in a colon, the start of a value: "pattern:P" offers "pattern:".
    static const QRegularExpression choice(
        QStringLiteral("(--[a-z-]+) ([a-z]+:?(?:\\|[a-z]+:?)+)"));
    QHash<QString, QSet<QString>> found;
    for (const QRegularExpressionMatch& m : choice.globalMatch(text)) {
        const QStringList values = m.captured(2).split(u'|');
        found[m.captured(1)] = QSet<QString>(values.begin(), values.end());
    }
    return found;
}

QStringList commands() {
    static const QRegularExpression line(QStringLiteral("^  ([a-z]+) "),
                                         QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch& m : line.globalMatch(help({})))
        names << m.captured(1);
    return names;
}

// What the completion script offers for the command line `words`, the last being the word
// under the cursor.
QSet<QString> complete(const QStringList& words) {
    const QString script = QStringLiteral(R"(
        source "$0" || exit 1
        spec=$(complete -p tessarin-cli) || exit 1
        spec=${spec#*-F }
        COMP_WORDS=(tessarin-cli "$@")
        COMP_CWORD=$#
        ${spec%% *} || exit 1
        printf '%s\n' "${COMPREPLY[@]}")");
    const Output r = run(QStringLiteral("bash"),
                         QStringList{"-c", script, QStringLiteral(COMPLETION_SCRIPT)} + words);
    if (r.code != 0 || !r.err.isEmpty()) qWarning("bash: %s", qPrintable(r.err));
    QSet<QString> offered;
    for (const QString& word : r.out.split(u'\n', Qt::SkipEmptyParts))
        offered << word;
    return offered;
}

QString sorted(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(u' ');
}

} // namespace

class TestCliShell : public QObject {
    Q_OBJECT

private slots:
    void completes_commands() {
        QSet<QString> expected(options_in(help({})));
        for (const QString& c : commands())
            expected << c;
        QVERIFY(expected.contains("batch") && expected.contains("--version"));
        QCOMPARE(sorted(complete({""})), sorted(expected));
        QCOMPARE(sorted(complete({"b"})), QStringLiteral("batch block"));
    }

    void completes_options_data() {
        QTest::addColumn<QString>("command");
        for (const QString& c : commands())
            QTest::newRow(qPrintable(c)) << c;
    }

    // Every option of the synopsis and --help, nothing more; each choice option its values.
    void completes_options() {
        QFETCH(QString, command);
        const QString synopsis = usage_block(help({command}));
        QVERIFY(synopsis.startsWith("Usage: tessarin-cli " + command));
        QCOMPARE(sorted(complete({command, "--"})),
                 sorted(options_in(synopsis) + QSet<QString>{"--help"}));
        const QHash<QString, QSet<QString>> choices = choices_in(synopsis);
        for (auto it = choices.begin(); it != choices.end(); ++it) {
            const QSet<QString> offered = complete({command, it.key(), ""});
            QVERIFY2(offered == it.value(), qPrintable(it.key() + ": " + sorted(offered)));
        }
    }

    void completes_kinds() {
        const QSet<QString> kinds{"text_watermark", "image_watermark", "sticker", "free_text"};
        QCOMPARE(complete({"render", "--skip", ""}), kinds);
        QCOMPARE(complete({"block", "--kind", ""}), kinds);
    }

    // Paths: a folder for --out, folders and JSON files for --params, any file as a PATH.
    void completes_paths() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub dir"));
        for (const char* name : {"a.json", "b.png"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString base = dir.path() + u'/';
        const auto in_dir = [&](const QStringList& names) {
            QSet<QString> set;
            for (const QString& n : names)
                set << base + n;
            return set;
        };
        QCOMPARE(complete({"batch", "--out", base}), in_dir({"sub dir"}));
        QCOMPARE(complete({"render", "--params", base}), in_dir({"sub dir", "a.json"}));
        QCOMPARE(complete({"batch", "--naming", "sequence", base}),
                 in_dir({"sub dir", "a.json", "b.png"}));
    }

    void manual_page_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("tessarin-cli") << CLI << commands();
        QTest::newRow("tessarin") << QStringLiteral(TESSARIN_APP) << QStringList{};
    }

    // Rendered as man shows it, without a warning, naming every option the program lists.
    void manual_page() {
        QFETCH(QString, program);
        QFETCH(QStringList, commands);
        const QString page = QStringLiteral(MAN_DIR "/%1.1.gz").arg(QFileInfo(program).fileName());
        const Output man = run(QStringLiteral("man"), {"--warnings", "-l", page});
        QVERIFY2(man.code == 0 && man.err.isEmpty(), qPrintable(man.err));
        QVERIFY(man.out.contains("SYNOPSIS"));

        const Output top = run(program, {"--help"});
        QCOMPARE(top.code, 0);
        QSet<QString> options = options_in(top.out);
        QVERIFY(options.contains("--version"));
        for (const QString& c : commands) {
            // Each command is a subsection heading.
            const QRegularExpression heading("^   " + c + "$", QRegularExpression::MultilineOption);
            QVERIFY2(man.out.contains(heading), qPrintable(c));
            options += options_in(usage_block(help({c})));
        }
        for (const QString& option : options)
            QVERIFY2(man.out.contains(option), qPrintable(option));
    }

    // Every key a layer takes is listed with its range in the manual page and the README, the
    // position with all nine cells.
    void parameter_keys_documented_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("manual page") << "man";
        QTest::newRow("README") << "readme";
    }
    void parameter_keys_documented() {
        QFETCH(QString, where);
        QString text;
        if (where == "man") {
            const Output man = run("man", {"-l", QStringLiteral(MAN_DIR "/tessarin-cli.1.gz")});
            QCOMPARE(man.code, 0);
            text = man.out;
            // Rendered for a UTF-8 terminal: minus signs and hyphens as ASCII, as in the source.
            text.replace(QChar(0x2212), u'-').replace(QChar(0x2010), u'-');
        } else {
            QFile readme(QStringLiteral(README_FILE));
            QVERIFY(readme.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(readme.readAll());
        }
        // The entry of a key: a manual heading "key (...)" or "a, b (...)", a README row.
        const auto entry = [&](const QString& key) {
            const QString pattern = where == "man" ? "^ +(\\w+, )?" + key + "(, \\w+)? \\(.*$"
                                                   : "^ *\\| (`\\w+`, )?`" + key + "`(, `\\w+`)? \\|.*$";
            return QRegularExpression(pattern, QRegularExpression::MultilineOption)
                .match(text)
                .captured();
        };
        for (const OverlayKind kind : ALL_KINDS)
            for (const preset::Control& c : preset::controls(kind)) {
                const QString line = entry(c.key);
                QVERIFY2(!line.isEmpty(), c.key);
                if (c.max_chars > 0)
                    QVERIFY2(line.contains(QString::number(c.max_chars)), qPrintable(line));
                else if (c.max > c.min)
                    QVERIFY2(line.contains(QString("%1 to %2").arg(c.min).arg(c.max)),
                             qPrintable(line));
            }
        for (const char* cell : {"tl", "tc", "tr", "cl", "cc", "cr", "bl", "bc", "br"})
            QVERIFY2(entry("position").contains(cell), cell);
    }
};

TESSARIN_TEST_MAIN(TestCliShell)
#include "tst_cli_shell.moc"
