// SPDX-License-Identifier: MIT
// Desktop integration: what `cmake --install` puts in place (the Debian package packs the same),
// the validators' verdict, the window icon, and --help / --version answered without a display.
#include "app/startup.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Desktop identifier fixed at build time; it names the installed desktop entry, metainfo file and
// every icon file.
const QString ID = QStringLiteral(TESSARIN_DESKTOP_ID);

// Outcome of one child process; the defaults (not finished normally, code -1, no output) are what
// a timed-out run returns.
struct Run {
    bool finished_normally = false;
    int code = -1;
    QString out, err;
};

// Starts the program in the given environment and waits up to two minutes; output is read only
// after the process ends, as UTF-8.
Run run(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // On timeout the process is killed and waited for again so none is left behind, and the
    // default Run reports the failure.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as not finished normally; the exit code is only meaningful when this is true.
    r.finished_normally = p.exitStatus() == QProcess::NormalExit;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Looks the external validator up on PATH; an empty result, with a warning naming the tool, makes
// the caller's check fail.
QString tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty()) qWarning("%s is missing: run scripts/setup.sh", name);
    return path;
}

} // namespace

// Every slot reads the one install tree kept under _prefix, which initTestCase fills before any
// other slot runs.
class TestDesktopInstall : public QObject {
    Q_OBJECT
    QTemporaryDir _prefix;

    QString installed(const QString& rel) const { return _prefix.filePath(rel); }

private slots:
    // Installs the build into the temporary prefix; if cmake fails its output is shown and the
    // whole test case stops, since every later check depends on these files.
    void initTestCase() {
        const Run r = run(QStringLiteral("cmake"), {"--install", QStringLiteral(TESSARIN_BUILD_DIR),
                                                    "--prefix", _prefix.path()});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }

    // Each row is a path relative to the prefix; the seven PNG rows also carry the side length
    // their header must declare.
    void installed_files_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size"); // pixels of a square icon, 0 for other files
        QTest::newRow("window") << "bin/tessarin" << 0;
        QTest::newRow("command line") << "bin/tessarin-cli" << 0;
        QTest::newRow("desktop entry") << "share/applications/" + ID + ".desktop" << 0;
        QTest::newRow("metainfo") << "share/metainfo/" + ID + ".metainfo.xml" << 0;
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/" + ID + ".svg" << 0;
        QTest::newRow("window manual") << "share/man/man1/tessarin.1.gz" << 0;
        QTest::newRow("command line manual") << "share/man/man1/tessarin-cli.1.gz" << 0;
        QTest::newRow("completion") << "share/bash-completion/completions/tessarin-cli" << 0;
        QTest::newRow("scale-out guide") << "share/doc/tessarin/scale-out.md" << 0;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::addRow("icon %d", size)
                << QString("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(ID) << size;
    }

    void installed_files() {
        QFETCH(QString, path);
        QFETCH(int, size);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        // Only the programs under bin/ must be executable; data files are checked just for being
        // regular files.
        if (path.startsWith("bin/")) QVERIFY(info.isExecutable());
        // QImageReader reports the size from the file's header, so a PNG of the wrong dimensions
        // fails here.
        if (size > 0) QCOMPARE(QImageReader(info.filePath()).size(), QSize(size, size));
    }

    // The installed program finds its window icon in the data folder, not beside itself.
    void installed_window_icon() {
        // From the installed bin folder, the relative data path must resolve to share/tessarin
        // under the same prefix.
        const QString dir = startup::resource_dir(installed("bin"), TESSARIN_DATA_FROM_BIN);
        QCOMPARE(dir, installed("share/tessarin"));
        // The .ico holds several images; both the smallest and the largest must be present, and a
        // failure reports how many sizes were found.
        const QList<QSize> sizes = QIcon(QDir(dir).filePath("app.ico")).availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)),
                 qPrintable(QString::number(sizes.size())));
    }

    // Tests run beside the programs, so this is the file the window uses from the build tree.
    void build_tree_window_icon() {
        const QString icon = startup::resource_path("app.ico");
        QCOMPARE(QFileInfo(icon).absolutePath(), QCoreApplication::applicationDirPath());
        const QList<QSize> sizes = QIcon(icon).availableSizes();
        for (int size : {16, 24, 32, 48, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }

    void resource_dir_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed: the data folder") << true;
        QTest::newRow("build tree: beside the executable") << false;
    }

    // The data folder is used only when it exists. With root/share/tessarin present the result is
    // that folder; without it the result falls back to root/bin.
    void resource_dir() {
        QFETCH(bool, installed);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("bin"));
        if (installed) QVERIFY(QDir(root.path()).mkpath("share/tessarin"));
        QCOMPARE(startup::resource_dir(root.filePath("bin"), "../share/tessarin"),
                 root.filePath(installed ? "share/tessarin" : "bin"));
    }

    // Both tools must exist, or the test fails rather than skipping.
    void validators_accept() {
        const QString desktop_validate = tool("desktop-file-validate");
        const QString appstreamcli = tool("appstreamcli");
        QVERIFY(!desktop_validate.isEmpty() && !appstreamcli.isEmpty());
        const Run desktop =
            run(desktop_validate, {installed("share/applications/" + ID + ".desktop")});
        // desktop-file-validate prints its warnings on stdout, so any output fails the test even
        // when the exit code is 0.
        QVERIFY2(desktop.code == 0 && desktop.out.isEmpty(), qPrintable(desktop.out));
        const Run meta = run(appstreamcli, {"validate", "--no-net", "--pedantic",
                                            installed("share/metainfo/" + ID + ".metainfo.xml")});
        // Pedantic validation; any report line tagged "P: " is refused along with outright errors.
        QVERIFY2(meta.code == 0 && !meta.out.contains("P: "), qPrintable(meta.out));
    }

    // No display at all: the window program must answer without creating its application.
    void info_without_display_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("start"); // of stdout; empty: the window is started
        QTest::newRow("version") << QStringList{"--version"} << "Tessarin Batch 1.1\n";
        QTest::newRow("help") << QStringList{"--help"} << "Usage: tessarin [IMAGE-OR-FOLDER...]";
        QTest::newRow("-h after a path") << QStringList{"photo.jpg", "-h"} << "Usage: tessarin";
        // After "--" the word --help is a path, so the window program tries to start instead of
        // printing usage.
        QTest::newRow("after --, a path") << QStringList{"--", "--help"} << "";
    }

    // Both display variables are removed and xcb is forced, so any attempt to create the
    // application fails, while --version and --help must still succeed.
    void info_without_display() {
        QFETCH(QStringList, args);
        QFETCH(QString, start);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        const Run r = run(QStringLiteral(TESSARIN_APP), args, env);
        if (start.isEmpty()) {
            // Without a display the window cannot come up: proof that it was attempted.
            QVERIFY(!r.finished_normally || r.code != 0);
            return;
        }
        QVERIFY2(r.finished_normally && r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.startsWith(start), qPrintable(r.out));
    }
};

TESSARIN_TEST_MAIN(TestDesktopInstall)
#include "tst_desktop_install.moc"
