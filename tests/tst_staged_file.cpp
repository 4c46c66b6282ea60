// SPDX-License-Identifier: MIT
// Output files appear complete under their final name, or not at all.
#include "batch/staged_file.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

class TestStagedFile : public QObject {
    Q_OBJECT

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QStringList entries(const QString& dir) {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void place_data() {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QByteArray>("final");
        QTest::newRow("new name") << false << false << true << QByteArray("new");
        QTest::newRow("taken name is never replaced")
            << false << true << false << QByteArray("old");
        QTest::newRow("replace a taken name") << true << true << true << QByteArray("new");
        QTest::newRow("replace, new name") << true << false << true << QByteArray("new");
    }

    void place() {
        QFETCH(bool, replace);
        QFETCH(bool, exists);
        QFETCH(bool, placed);
        QFETCH(QByteArray, final);
        QTemporaryDir dir;
        const QString target = dir.filePath("out.jpg");
        if (exists) write(target, "old");
        {
            StagedFile staged(dir.path(), "new");
            // Until placed, the old file is untouched and the bytes wait under another name.
            QCOMPARE(read(target), exists ? QByteArray("old") : QByteArray("<missing>"));
            QCOMPARE(staged.place(target, replace), placed);
        }
        QCOMPARE(read(target), final);
        QCOMPARE(entries(dir.path()), QStringList{"out.jpg"});
    }

    void refused_file_can_go_elsewhere() {
        QTemporaryDir dir;
        write(dir.filePath("a.png"), "old");
        StagedFile staged(dir.path(), "new");
        QVERIFY(!staged.place(dir.filePath("a.png"), false));
        QVERIFY(staged.place(dir.filePath("a_1.png"), false));
        QCOMPARE(read(dir.filePath("a.png")), QByteArray("old"));
        QCOMPARE(read(dir.filePath("a_1.png")), QByteArray("new"));
    }

    void unplaced_file_leaves_nothing() {
        QTemporaryDir dir;
        { StagedFile staged(dir.path(), QByteArray(100000, 'x')); }
        {
            StagedFile abandoned(dir.path());
            abandoned.append("half", 4);
        }
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // An encoder hands its output over piece by piece, more than one write-out step in all.
    void appended_pieces_arrive_in_order() {
        QTemporaryDir dir;
        QByteArray expected;
        StagedFile staged(dir.path());
        for (int i = 0; i < 40; ++i) {
            const QByteArray piece(250'000 + i, char('a' + i % 26));
            staged.append(piece.constData(), piece.size());
            expected += piece;
        }
        QVERIFY(staged.place(dir.filePath("out.jpg"), false));
        QVERIFY(read(dir.filePath("out.jpg")) == expected);
        QCOMPARE(entries(dir.path()), QStringList{"out.jpg"});
    }

    // Tests run as root, so a folder below a regular file stands in for an unwritable one.
    void unwritable_folder_names_it() {
        QTemporaryDir dir;
        write(dir.filePath("file"), "x");
        const QString bad = dir.filePath("file/out");
        try {
            StagedFile staged(bad, "new");
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(bad) && message.contains("Not a directory"),
                     qPrintable(message));
        }
    }

    void place_into_missing_folder_fails() {
        QTemporaryDir dir;
        StagedFile staged(dir.path(), "new");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 staged.place(dir.filePath("gone/out.png"), false));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 staged.place(dir.filePath("gone/out.png"), true));
    }
};

TESSARIN_TEST_MAIN(TestStagedFile)
#include "tst_staged_file.moc"
