// SPDX-License-Identifier: MIT
// Output files appear complete under their final name, or not at all.
#include "batch/staged_file.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/file.h>

// Exercises StagedFile: bytes given to the constructor or through append wait in the folder under
// a staging name, place() moves them to a target or refuses, and whatever is not placed is gone
// once the object is destroyed.
class TestStagedFile : public QObject {
    Q_OBJECT

    static QByteArray read(const QString& path) {
        QFile f(path);
        // Returns the marker "<missing>" when the file cannot be opened, so absence compares like
        // content; a file holding exactly those bytes would read the same.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // On failure QVERIFY records it and returns from this helper only; the calling test goes
        // on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QStringList entries(const QString& dir) {
        // Hidden is included so dot-named staging files such as ".tessarin-....part" are seen;
        // name order keeps the list comparisons stable.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    // Each row: whether place may replace, whether the target already holds "old", what place must
    // return, and the target's bytes afterwards.
    void place_data() {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QByteArray>("final");
        QTest::newRow("new name") << false << false << true << QByteArray("new");
        // With replace false and the name taken, place returns false and "old" survives; the
        // staged "new" is dropped when the object goes.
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
            // Scoped so the destructor runs before the checks below: after a placed row and a
            // refused one alike, the folder must then hold only out.jpg.
            StagedFile staged(dir.path(), "new");
            // Until placed, the old file is untouched and the bytes wait under another name.
            QCOMPARE(read(target), exists ? QByteArray("old") : QByteArray("<missing>"));
            QCOMPARE(staged.place(target, replace), placed);
        }
        QCOMPARE(read(target), final);
        // No staging file remains in any row, including the refused one, where the bytes were
        // never moved.
        QCOMPARE(entries(dir.path()), QStringList{"out.jpg"});
    }

    // A refusal leaves the staged bytes in place, so the same object can still be placed under
    // another name.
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
            // Built with the folder alone, filled by append and destroyed unplaced, like the one
            // above that got its 100000 bytes at once.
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
        // Forty pieces of 250000 to 250039 bytes, 10000780 in all; each is one letter from 'a' on,
        // wrapping after 'z' at i = 26, so a lost or misordered piece changes the bytes.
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
        // A component of this folder path, "file", is a regular file, so nothing can be created
        // there and the system reports ENOTDIR.
        const QString bad = dir.filePath("file/out");
        try {
            StagedFile staged(bad, "new");
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            // The message must carry both the folder path and the system's error text.
            QVERIFY2(message.contains(bad) && message.contains("Not a directory"),
                     qPrintable(message));
        }
    }

    // Where files must be staged under a name, a killed run leaves them; the next run removes
    // those no living writer holds that are older than itself, and nothing else.
    void stale_staging_files_removed() {
        QTemporaryDir dir;
        // Files last modified before this time count as older than the run; the 60 seconds back
        // keep them clearly older.
        const QDateTime run_start = QDateTime::currentDateTime();
        const QDateTime before = run_start.addSecs(-60);
        const auto make = [&](const QString& name, const QDateTime& modified) {
            write(dir.filePath(name), "x");
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        make(".tessarin-0123456789abcdef.part", before);               // left by a killed run
        make(".tessarin-fedcba9876543210.part", before);               // still being written
        make(".tessarin-1111111111111111.part", run_start.addSecs(5)); // newer than the run
        make(".tessarin-notours.part", before);
        make("photo_processed.jpg", before);
        QFile held(dir.filePath(".tessarin-fedcba9876543210.part"));
        QVERIFY(held.open(QIODevice::ReadOnly));
        // An exclusive non-blocking flock on this descriptor marks the file as held by a living
        // writer; 0 means the lock was taken.
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        // Only the killed run's file goes: the locked one, the one newer than run_start, the one
        // whose name is not of the hexadecimal form and the ordinary output all stay.
        StagedFile::remove_stale(dir.path(), run_start);
        QCOMPARE(entries(dir.path()),
                 (QStringList{".tessarin-1111111111111111.part", ".tessarin-fedcba9876543210.part",
                              ".tessarin-notours.part", "photo_processed.jpg"}));
    }

    void folder_check_data() {
        QTest::addColumn<QString>("sub");    // below a fresh folder holding the regular file "file"
        QTest::addColumn<QString>("reason"); // empty: the folder takes files
        QTest::newRow("writable") << ""
                                  << "";
        QTest::newRow("below a file") << "file/out"
                                      << "Not a directory";
        QTest::newRow("missing") << "gone"
                                 << "No such file or directory";
    }
    void folder_check() {
        QFETCH(QString, sub);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        write(dir.filePath("file"), "x");
        // cannot_stage_in returns the system's error text for the folder, empty when it takes
        // files; in the "writable" row sub is empty, so the folder itself is checked.
        QCOMPARE(StagedFile::cannot_stage_in(dir.filePath(sub)), reason);
        // Checking leaves no file behind, in any row.
        QCOMPARE(entries(dir.path()), QStringList{"file"});
    }

    // A missing target folder is an exception thrown, not the false of a refused name, with
    // replace and without.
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
