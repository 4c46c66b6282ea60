// SPDX-License-Identifier: MIT
#include "app/startup.h"
#include "base/file_names.h"
#include "testutil.h"
#include "ui/splash.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

class FakeSplash final : public splash::Service {
public:
    bool is_showing() const override { return showing; }
    void set_text(const QString& msg) override { texts << msg; }
    void close() override {
        ++closes;
        showing = false;
        throw std::runtime_error("launcher gone");
    }
    bool showing = true;
    int closes = 0;
    QStringList texts;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    QString p(const QString& rel) const { return _dir.filePath(rel); }

private slots:
    // Names that are not valid UTF-8 get a spelling that shows every byte it could not decode,
    // and an exact one that gives the very bytes back.
    void readable_names_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("a.jpg") << "a.jpg";
        QTest::newRow("utf-8 é and 😀")
            << QByteArray("caf\xC3\xA9\xF0\x9F\x98\x80.jpg") << "café😀.jpg";
        QTest::newRow("latin-1 é") << QByteArray("caf\xE9.jpg") << "caf\\xE9.jpg";
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF.jpg") << "a\\xC0\\xAF.jpg";
        QTest::newRow("cut-off sequence") << QByteArray("a\xE2\x82") << "a\\xE2\\x82";
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "\\xED\\xA0\\x80";
        // U+10380 is the pair D800 DF80: its low half is no escaped byte.
        QTest::newRow("utf-8 beside a raw byte")
            << QByteArray("\xF0\x90\x8E\x80\x80") << "\U00010380\\x80";
    }
    void readable_names() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        QCOMPARE(file_names::readable(raw), shown);
        const QString exact = file_names::decode(raw);
        QCOMPARE(file_names::encode(exact), raw);
        QCOMPARE(file_names::shown(exact), shown);
        QCOMPARE(exact == QString::fromUtf8(raw), shown == QString::fromUtf8(raw));
    }

    void initTestCase() {
        QVERIFY(_dir.isValid());
        QDir(_dir.path()).mkpath("pics/z");
        QDir(_dir.path()).mkpath("empty");
        QDir(_dir.path()).mkpath("planes");
        for (const char* f :
             {"pics/b.png", "pics/A.jpg", "pics/notes.txt", "pics/z/deep.png", "y.png", "a.jpg",
              "planes/\U0001F600.png", "planes/\uFF5A.png", "planes/\u00E9.png"})
            touch(p(f));
    }

    void expand_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no arguments") << QStringList{} << QStringList{};
        QTest::newRow("missing file dropped")
            << QStringList{p("x.jpg"), p("y.png")} << QStringList{p("y.png")};
        // Upper case sorts before lower case; sub-folders are listed, not entered.
        QTest::newRow("folder one level, code-point order")
            << QStringList{p("pics")}
            << QStringList{p("pics/A.jpg"), p("pics/b.png"), p("pics/notes.txt"), p("pics/z")};
        QTest::newRow("folder entries before a later file")
            << QStringList{p("pics"), p("a.jpg")}
            << QStringList{p("pics/A.jpg"), p("pics/b.png"), p("pics/notes.txt"), p("pics/z"),
                           p("a.jpg")};
        // U+1F600 is the UTF-16 pair D83D DE00, which would sort before U+FF5A.
        QTest::newRow("outside the Basic Multilingual Plane last")
            << QStringList{p("planes")}
            << QStringList{p("planes/\u00E9.png"), p("planes/\uFF5A.png"),
                           p("planes/\U0001F600.png")};
        QTest::newRow("file then empty folder")
            << QStringList{p("y.png"), p("empty")} << QStringList{p("y.png")};
        QTest::newRow("empty folder") << QStringList{p("empty")} << QStringList{};
    }
    void expand() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QCOMPARE(startup::expand_command_line(args), expected);
    }

    // A restart hands the list over in its order, with the photo on show selected.
    // The subfolders the photos were found in come along, for "Keep folder structure".
    void restart_hands_over_the_list_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("subfolders");
        QTest::newRow("list and selection")
            << QStringList{p("y.png"), p("a.jpg")} << p("a.jpg") << QStringList{};
        QTest::newRow("nothing selected") << QStringList{p("y.png")} << QString() << QStringList{};
        QTest::newRow("empty list") << QStringList{} << QString() << QStringList{};
        // Listed in the order shown, which need not be the order of names.
        QTest::newRow("sorted list kept")
            << QStringList{p("pics/b.png"), p("pics/A.jpg")} << p("pics/b.png") << QStringList{};
        QTest::newRow("subfolders, one with a colon")
            << QStringList{p("y.png"), p("pics/b.png"), p("pics/A.jpg")} << p("y.png")
            << QStringList{"", "day 1/cam:2", "pics"};
    }
    void restart_hands_over_the_list() {
        QFETCH(QStringList, paths);
        QFETCH(QString, selected);
        QFETCH(QStringList, subfolders);
        const QStringList args = startup::restart_arguments(paths, selected, subfolders);
        QCOMPARE(startup::info_text(args), std::nullopt);
        QCOMPARE(startup::expand_command_line(args), paths);
        QCOMPARE(startup::selected_on_command_line(args), selected);
        const QHash<qsizetype, QString> kept = startup::subfolders_on_command_line(args);
        for (qsizetype i = 0; i < paths.size(); ++i)
            QCOMPARE(kept.value(i), subfolders.value(i));
    }

    void splash_absent_is_harmless() {
        splash::install(nullptr);
        splash::_splash_text("Loading workspace...");
    }

    // Runs last: the closed flag is once per process.
    void splash_text_then_close_once() {
        FakeSplash fake;
        splash::install(&fake);
        splash::_splash_text("Loading workspace...");
        QCOMPARE(fake.texts, QStringList{"Loading workspace..."});
        splash::_close_splash(); // the failing close is swallowed
        splash::_close_splash();
        QCOMPARE(fake.closes, 1);
        fake.showing = true;
        splash::_splash_text("late");
        QCOMPARE(fake.texts.size(), 1);
        splash::install(nullptr);
    }
};

TESSARIN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
