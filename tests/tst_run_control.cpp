// SPDX-License-Identifier: MIT
// A batch run from the window: start checks, progress, cancel, summary, output folder, log
// export, closing during a run, and the same files as tessarin-cli batch.
#include "testutil_fixtures.h"

#include "batch/batch_worker.h"
#include "imageio/image_io.h"
#include "model/params_json.h"
#include "testutil.h"
#include "testutil_window.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/output/output_settings_box.h"
#include "ui/run/log_panel.h"
#include "ui/run/run_controller.h"
#include "ui/main_window.h"
#include "ui/text_panels.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// One message box the window showed, as the seam saw it.
struct Box {
    // Entries that the save-file seam records also use this type, with NoIcon, so a test can tell
    // them apart from real message boxes.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QStringList buttons; // "<text>|<role>", default button marked with a trailing "*"
};

QStringList files_in(const QString& dir) {
    // Hidden files are listed too, so a leftover file starting with a dot is caught. The names
    // come sorted, so whole lists can be compared in order.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The strip's add, add-folder, clear and sort controls, all enabled or all disabled.
bool strip_inputs(const MainWindow& w, bool enabled) {
    const QList<QWidget*> inputs = {w.strip->btn_open, w.strip->btn_open_folder, w.strip->btn_clear,
                                    w.strip->cmb_sort};
    return std::all_of(inputs.begin(), inputs.end(),
                       [&](QWidget* input) { return input->isEnabled() == enabled; });
}

QStringList log_lines(const MainWindow& w) {
    const QString text = w.log_panel->log_box->toPlainText();
    // Splitting an empty text would give one empty line. Returning an empty list lets a cleared
    // log compare equal to QStringList().
    return text.isEmpty() ? QStringList() : text.split('\n');
}

// The desktop's notification service, played on a private session bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received; // "<app>|<summary>|<body>"
public slots:
    // The slot has the argument list of the freedesktop Notify method: app name, replaced id,
    // icon, summary, body, actions, hints and timeout. Only the app name, summary and body are
    // kept. The returned count serves as an id that is distinct and non-zero for each call.
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        received << app + "|" + summary + "|" + body;
        return uint(received.size());
    }
};

void select_id(QComboBox* combo, const QString& id) {
    // An id the combo does not hold gives index -1, which clears the selection and does not fail.
    combo->setCurrentIndex(combo->findData(id));
}

} // namespace

class TestRunControl : public QObject {
    Q_OBJECT
    QTemporaryDir _in;
    QStringList _small; // three small images of three formats
    QStringList _large; // enough work that a cancel or a close meets running jobs
    QList<Box> _boxes;
    QString _answer; // text of the button to press in the next boxes; empty: the default
    // Every folder the open-folder seam was asked to open, in the order it was asked.
    QStringList _opened;
    // The path the save-file seam returns. An empty path acts as a cancelled dialog.
    QString _save_path;
    // The private dbus-daemon. It runs for the whole test case, and cleanupTestCase kills it.
    QProcess _bus;
    FakeNotifications _notices;

    // Listed as the user adds them; the log starts empty.
    void fill_list(MainWindow& w, const QStringList& paths) {
        w.images->add(paths);
        QVERIFY(testutil::settle(w));
        // Adding photos may log lines of its own. Clearing the log means each test sees only what
        // its run logs.
        w.log_panel->log_box->clear();
    }

    // The controller holds a worker only while a run is going. A refused start leaves it null.
    static BatchWorker* worker(MainWindow& w) { return w.run->worker(); }

    // The layers as the panels hold them now, as a parameter file.
    static QByteArray params_file_text(const MainWindow& w) {
        return QJsonDocument(params_json::params_to_json(w.layers->collect())).toJson();
    }

    // Waits until the run has ended and its worker object is gone.
    static bool wait_idle(MainWindow& w) {
        // The first wait, up to two minutes, lasts until the controller drops its worker. The
        // second makes sure no BatchWorker object is left among the window's children, so the next
        // check does not race a thread object that is still alive.
        if (!QTest::qWaitFor([&] { return w.run->worker() == nullptr; }, 120000)) return false;
        return QTest::qWaitFor([&] { return w.findChildren<BatchWorker*>().isEmpty(); }, 5000);
    }

private slots:
    void initTestCase() {
        // Without this, closing the window in close_during_run would end the application in the
        // middle of the test.
        qApp->setQuitOnLastWindowClosed(false);
        // Before anything in this process uses the session bus: Qt reads its address once.
        _bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        QVERIFY2(_bus.waitForReadyRead(10000), "dbus-daemon did not start");
        // The daemon prints its address as its first line. That line is put in the environment
        // before the first call to sessionBus().
        qputenv("DBUS_SESSION_BUS_ADDRESS", _bus.readLine().trimmed());
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Exporting the object at the standard path and taking the well-known service name sends
        // the window's desktop notifications to _notices.
        QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &_notices,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.Notifications"));
        _small = {_in.filePath("a.png"), _in.filePath("b.jpg"), _in.filePath("c.bmp")};
        for (int i = 0; i < 3; ++i)
            QVERIFY(testutil::write_fixture(_small[i], 40 + i, 30, QColor(30 * i, 90, 160)));
        for (int i = 0; i < 16; ++i) {
            // Names are zero-padded, big00 to big15, so sorting by name keeps the order of
            // creation.
            _large << _in.filePath(QString("big%1.jpg").arg(i, 2, 10, QChar('0')));
            QVERIFY(testutil::write_fixture(_large.last(), 1600, 1200));
        }
    }

    void init() {
        QTest::qWait(100); // what the previous test's runs told the desktop has arrived
        _notices.received.clear();
        _boxes.clear();
        _answer.clear();
        _opened.clear();
        _save_path.clear();
        dialogs::reset();
        // The seam records each box with its buttons. It presses the button whose text equals
        // _answer, or else the default button. If there is no default and no match, nothing is
        // pressed. It returns the box's result as exec would.
        dialogs::seam().exec_box = [this](QMessageBox& box) {
            Box seen{box.icon(), box.windowTitle(), box.text(), {}};
            QAbstractButton* press = box.defaultButton();
            for (QAbstractButton* b : box.buttons()) {
                seen.buttons << QString("%1|%2%3")
                                    .arg(b->text())
                                    .arg(box.buttonRole(b))
                                    .arg(b == box.defaultButton() ? "*" : "");
                if (!_answer.isEmpty() && b->text() == _answer) press = b;
            }
            _boxes << seen;
            if (press) press->click();
            return box.result();
        };
        dialogs::seam().open_folder = [this](const QString& folder) { _opened << folder; };
        // The dialog's title, suggested path and filter are recorded as a box. The returned path
        // stands for the user's choice.
        dialogs::seam().save_file = [this](QWidget*, const QString& title, const QString& path,
                                           const QString& filter) {
            _boxes << Box{QMessageBox::NoIcon, title, path + " " + filter, {}};
            return _save_path;
        };
    }

    void cleanupTestCase() {
        dialogs::reset();
        _bus.kill();
        _bus.waitForFinished();
    }

    void start_checks_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("outdir"); // "@" stands for a fresh temporary folder
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("message"); // empty: the run starts
        QTest::newRow("empty list")
            << false << "@/out" << int(QMessageBox::Warning) << "Please add images first.";
        QTest::newRow("blanks only")
            << true << " \t  " << int(QMessageBox::Warning) << "Please set an output folder.";
        QTest::newRow("below a regular file")
            << true << "@/file.txt/out" << int(QMessageBox::Critical)
            << "Failed to create output folder: Not a directory";
        QTest::newRow("read-only folder")
            << true << "@/ro" << int(QMessageBox::Critical)
            << "Cannot write to the output folder: Read-only file system";
        QTest::newRow("blanks around a good folder")
            << true << "  @/new/deeper  " << int(QMessageBox::NoIcon) << "";
    }

    void start_checks() {
        QFETCH(bool, listed);
        QFETCH(QString, outdir);
        QFETCH(int, icon);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        QFile file(tmp.filePath("file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        outdir.replace('@', tmp.path());
        const QString trimmed = outdir.trimmed();
        // Root writes through permission bits; only a read-only mount refuses it.
        const bool read_only = trimmed.endsWith("/ro");
        // Mounting a read-only tmpfs needs privileges. Where the mount fails, the row is skipped
        // and not failed.
        if (read_only && (!QDir().mkpath(trimmed) ||
                          QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs",
                                                      trimmed}) != 0))
            QSKIP("no read-only mount here");
        // The guard unmounts on every way out, including a failed check that returns early, so the
        // temporary folder can be removed afterwards.
        const auto unmount = qScopeGuard([&] {
            if (read_only) QProcess::execute("umount", {trimmed});
        });

        MainWindow w;
        if (listed) fill_list(w, _small);
        w.output->edt_outdir->setText(outdir);
        w.start_processing();

        if (!message.isEmpty()) {
            QCOMPARE(_boxes.size(), 1);
            QCOMPARE(int(_boxes[0].icon), icon);
            QCOMPARE(_boxes[0].title, "Cannot Start");
            QCOMPARE(_boxes[0].text, message);
            QCOMPARE(log_lines(w), QStringList());
            QVERIFY(w.btn_start->isEnabled());
            QVERIFY(!w.btn_cancel->isEnabled());
            QVERIFY(strip_inputs(w, true));
            QVERIFY(!w.btn_log_toggle->isChecked());
            QCOMPARE(w.progress->format(), "Ready");
            QCOMPARE(worker(w), nullptr);
            // A refused start creates no folder. The exceptions are a blank entry, which names no
            // folder, and the read-only row, whose folder the test made itself.
            QVERIFY(!QFileInfo::exists(trimmed) || trimmed.isEmpty() || read_only);
            return;
        }
        QVERIFY(_boxes.isEmpty());
        // Both the log line and the folder use the trimmed path.
        QCOMPARE(log_lines(w), QStringList{"Start processing: 3 images -> " + trimmed});
        QVERIFY(QFileInfo(trimmed).isDir());
        QVERIFY(w.btn_log_toggle->isChecked());
        QVERIFY(!w.log_panel->isHidden());
        QVERIFY(!w.btn_start->isEnabled());
        QVERIFY(w.btn_cancel->isEnabled());
        QVERIFY(strip_inputs(w, false));
        QCOMPARE(w.cursor().shape(), Qt::WaitCursor);
        QVERIFY(worker(w) != nullptr);

        // This is set before waiting, so the summary box at the end of the run gets its Open
        // Folder button pressed.
        _answer = "Open Folder";
        QVERIFY(wait_idle(w));
        // The text box keeps what the user typed, blanks included, even though the run used the
        // trimmed path.
        QCOMPARE(w.output->edt_outdir->text(), outdir);
        QCOMPARE(_opened, QStringList{trimmed});
        QCOMPARE(files_in(trimmed),
                 (QStringList{"a_processed.png", "b_processed.jpg", "c_processed.bmp"}));
        QVERIFY(w.btn_start->isEnabled());
        QVERIFY(!w.btn_cancel->isEnabled());
        QVERIFY(strip_inputs(w, true));
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    }

    // Progress steps, log lines and the summary of a run with one failing file.
    void run_reports() {
        QTemporaryDir out;
        // A file named .png that holds text, placed in the middle of the list, so the run has
        // exactly one failure between two successes.
        QFile fake(_in.filePath("fake.png"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not an image");
        fake.close();
        MainWindow w;
        fill_list(w, {_small[0], fake.fileName(), _small[1]});
        w.output->edt_outdir->setText(out.path());
        QStringList steps;
        connect(w.progress, &QProgressBar::valueChanged, this, [&] {
            steps << QString("%1 %2").arg(w.progress->value()).arg(w.progress->text());
        });
        w.start_processing();
        QCOMPARE(w.progress->value(), 0);
        // Starting sets the bar to "0 / 3" at once, before any file is done.
        QCOMPARE(w.progress->format(), "0 / 3");
        QVERIFY(wait_idle(w));

        // The percentages are truncated: 1 of 3 gives 33 and 2 of 3 gives 66.
        QCOMPARE(steps, (QStringList{"33 1 / 3  33%", "66 2 / 3  66%", "100 3 / 3  100%"}));
        // The bar keeps its last count instead of going back to "Ready".
        QCOMPARE(w.progress->text(), "3 / 3  100%");
        const QStringList lines = log_lines(w);
        // There are six lines: the start line, one line per file (two OK and one Failed), then the
        // two summary lines that mid(4) picks out.
        QCOMPARE(lines.size(), 6);
        // value(0) gives an empty string when no line failed. The next check then fails instead of
        // the test crashing.
        const QString failure = lines.filter("[Failed] ").value(0).mid(QString("[Failed] ").size());
        QVERIFY2(failure.startsWith(fake.fileName() + " :: "), qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter("[OK] ").size(), 2);
        QCOMPARE(lines.mid(4),
                 (QStringList{"Finished: total 3, success 2, failed 1", "  [Failure] " + failure}));
        QCOMPARE(_boxes.size(), 1);
        QCOMPARE(_boxes[0].icon, QMessageBox::Information);
        QCOMPARE(_boxes[0].title, "Done");
        QCOMPARE(_boxes[0].text, "Batch processing finished.\n\nTotal: 3\nSuccess: 2\nFailed: 1");
        QCOMPARE(_boxes[0].buttons.size(), 2);
        QVERIFY2(_boxes[0].buttons.contains(QString("Open Folder|%1").arg(QMessageBox::ActionRole)),
                 qPrintable(_boxes[0].buttons.join(", ")));
        // Besides Open Folder, exactly one button has the accept role and is the default.
        QVERIFY2(_boxes[0].buttons.filter(QString("|%1*").arg(QMessageBox::AcceptRole)).size() == 1,
                 qPrintable(_boxes[0].buttons.join(", ")));
        QVERIFY(_opened.isEmpty()); // closed with OK
        // The window was not the active one: the desktop was told too.
        QTRY_COMPARE(_notices.received, QStringList{"Tessarin Batch|Done|" + _boxes[0].text});
    }

    // "Custom…" names the outputs by its pattern; a pattern that cannot name files stops Start.
    void custom_naming() {
        QTemporaryDir out;
        MainWindow w;
        fill_list(w, _small);
        w.output->edt_outdir->setText(out.path());
        // The output group is opened first, so the pattern field is visible to the window once
        // "Custom…" is chosen.
        w.output->btn_output_toggle->click();
        select_id(w.output->cmb_naming, "pattern:");
        QVERIFY(w.output->edt_naming_pattern->isVisibleTo(&w));
        // The slash would put outputs in a sub-folder, so Start refuses and no worker is created.
        w.output->edt_naming_pattern->setText("x/{name}");
        w.start_processing();
        QVERIFY(!w.run->worker());
        QCOMPARE(_boxes.size(), 1);
        QCOMPARE(_boxes[0].text, "The naming pattern cannot name files: it is empty, or it holds "
                                 "/ or \\ or a control character.");
        w.output->edt_naming_pattern->setText("{name}-{seq:2}");
        w.start_processing();
        QVERIFY(wait_idle(w));
        // {seq:2} pads the sequence number to two digits. Each output keeps its source's
        // extension.
        QCOMPARE(files_in(out.path()), (QStringList{"a-01.png", "b-02.jpg", "c-03.bmp"}));
    }

    // A user watching the window needs no notification.
    void no_notice_when_active() {
        QTemporaryDir out;
        MainWindow w;
        fill_list(w, {_small[0]});
        w.output->edt_outdir->setText(out.path());
        w.show();
        // The window is active, which is the case where the run's end shows only the box.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.start_processing();
        QVERIFY(wait_idle(w));
        QCOMPARE(_boxes.size(), 1);
        QTest::qWait(200); // a notification would have arrived by now
        QVERIFY(_notices.received.isEmpty());
    }

    void progress_steps_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("value");
        // The value is done * 100 / total, truncated. 1999 of 2000 is 99.95 and shows as 99. A
        // total of zero shows 0 and does not divide.
        QTest::newRow("one of three truncates") << 1 << 3 << 33;
        QTest::newRow("two of three truncates") << 2 << 3 << 66;
        QTest::newRow("all") << 7 << 7 << 100;
        QTest::newRow("total zero") << 0 << 0 << 0;
        QTest::newRow("many") << 1999 << 2000 << 99;
    }

    void progress_steps() {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(int, value);
        MainWindow w;
        // show_progress is called directly, with no run, so only the arithmetic and the text
        // format are tested.
        w.run->show_progress(done, total, "x.png");
        QCOMPARE(w.progress->value(), value);
        // The count and the percentage are separated by two spaces.
        QCOMPARE(w.progress->text(), QString("%1 / %2  %3%").arg(done).arg(total).arg(value));
    }

    // Cancel: logged at once, Cancel off, Start off until the end; the total counts every file,
    // and the files on disk are exactly the ones reported.
    void cancel_run() {
        QTemporaryDir out;
        MainWindow w;
        fill_list(w, _large);
        w.output->edt_outdir->setText(out.path());
        w.start_processing();
        // Waiting for the first progress step means the cancel meets a run that has already
        // started.
        QVERIFY(QTest::qWaitFor([&] { return w.progress->value() > 0; }, 60000));
        w.btn_cancel->click();
        QCOMPARE(log_lines(w).last(), "Cancel requested, finishing current image…");
        QVERIFY(!w.btn_cancel->isEnabled());
        QVERIFY(!w.btn_start->isEnabled());
        bool start_enabled_early = false;
        // Any progress signal that comes after the cancel checks the Start button. The flag stays
        // false only if Start stayed off until the end.
        connect(worker(w), &BatchWorker::sig_progress, this,
                [&] { start_enabled_early |= w.btn_start->isEnabled(); });
        QVERIFY(wait_idle(w));
        QVERIFY(!start_enabled_early);
        QVERIFY(w.btn_start->isEnabled());
        QVERIFY(!w.btn_cancel->isEnabled());

        const QStringList written = files_in(out.path());
        QVERIFY2(written.size() < _large.size(), qPrintable(QString::number(written.size())));
        QCOMPARE(log_lines(w).filter("[OK] ").size(), written.size());
        const QStringList lines = log_lines(w);
        const QString not_processed =
            QString("Cancelled: %1 not processed").arg(_large.size() - written.size());
        QCOMPARE(
            lines.mid(lines.size() - 2),
            (QStringList{QString("Finished: total 16, success %1, failed 0").arg(written.size()),
                         not_processed}));
        QCOMPARE(_boxes.size(), 1);
        QVERIFY2(_boxes[0].text.startsWith("Batch processing cancelled.\n\nTotal: 16\n"),
                 qPrintable(_boxes[0].text));
        QVERIFY2(_boxes[0].text.endsWith("\n" + not_processed), qPrintable(_boxes[0].text));
    }

    void open_folder_data() {
        QTest::addColumn<bool>("remove_folder");
        QTest::newRow("text box changed during the run") << false;
        QTest::newRow("folder gone") << true;
    }

    // Open Folder opens the folder the run used, and nothing when it no longer exists.
    void open_folder() {
        QFETCH(bool, remove_folder);
        QTemporaryDir tmp;
        const QString run_dir = tmp.filePath("run");
        MainWindow w;
        fill_list(w, _small);
        w.output->edt_outdir->setText(run_dir);
        w.start_processing();
        // Editing the text box during the run must not change which folder Open Folder uses
        // afterwards.
        w.output->edt_outdir->setText(tmp.path());
        QVERIFY(wait_idle(w));
        QCOMPARE(files_in(run_dir).size(), 3);
        // Once the run's folder is removed, opening it must do nothing rather than open a path
        // that is gone.
        if (remove_folder) QVERIFY(QDir(run_dir).removeRecursively());
        w.run->open_output_folder();
        QCOMPARE(_opened, remove_folder ? QStringList() : QStringList{run_dir});
    }

    void export_log_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("target");     // "@" stands for a temporary folder; empty: cancel
        QTest::addColumn<QByteArray>("written"); // expected file content; empty with no file
        QTest::newRow("replaces an existing file")
            << QStringList{"[OK] a.png", "  [Failure] 中文.png :: bad"} << "@/old.txt"
            << QByteArray("[OK] a.png\n  [Failure] \xe4\xb8\xad\xe6\x96\x87.png :: bad");
        // An empty log still creates the file, with no content.
        QTest::newRow("empty log") << QStringList() << "@/empty.txt" << QByteArray();
        QTest::newRow("cancelled") << QStringList{"line"} << "" << QByteArray();
        // The target lies below a regular file, so writing it must fail with an error box.
        QTest::newRow("below a regular file")
            << QStringList{"line"} << "@/old.txt/log.txt" << QByteArray();
    }

    void export_log() {
        QFETCH(QStringList, lines);
        QFETCH(QString, target);
        QFETCH(QByteArray, written);
        QTemporaryDir tmp;
        // The old file is longer than any new content. If a replace kept old bytes at the end,
        // they would show in the comparison.
        const QByteArray earlier(200, 'x'); // longer than any new content
        QFile old(tmp.filePath("old.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
        old.close();
        target.replace('@', tmp.path());
        _save_path = target;
        MainWindow w;
        for (const QString& line : lines)
            w.log(line);
        w.log_panel->export_log();

        QCOMPARE(_boxes.value(0).title, "Export log");
        // The save dialog is offered log.txt and a filter for text files.
        QCOMPARE(_boxes.value(0).text, "log.txt Text files (*.txt)");
        if (target.isEmpty()) {
            QCOMPARE(_boxes.size(), 1);
            // A cancelled dialog writes nothing and adds no line to the log.
            QCOMPARE(log_lines(w), lines);
        } else if (target.contains("old.txt/")) {
            QCOMPARE(_boxes.size(), 2);
            QCOMPARE(_boxes[1].icon, QMessageBox::Critical);
            QCOMPARE(_boxes[1].title, "Export Failed");
            QVERIFY(!_boxes[1].text.isEmpty());
            QCOMPARE(log_lines(w), lines);
        } else {
            QCOMPARE(_boxes.size(), 1);
            QCOMPARE(testutil::read_bytes(target), written);
            QCOMPARE(log_lines(w), lines + QStringList{"Log exported: " + target});
        }
        // Nothing but the target is left in the folder, the earlier file untouched unless replaced.
        QStringList expected{"old.txt"};
        // Only a successful export to a new name adds a file. old.txt stays, either replaced or
        // untouched.
        if (target.endsWith("empty.txt")) expected.prepend("empty.txt");
        QCOMPARE(files_in(tmp.path()), expected);
        if (!target.endsWith("/old.txt")) QCOMPARE(testutil::read_bytes(old.fileName()), earlier);
    }

    void matches_cli_batch_data() {
        QTest::addColumn<QString>("naming");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("edit_during_run");
        QTest::newRow("suffix, original") << "suffix"
                                          << "original" << 90 << false;
        QTest::newRow("sequence, jpeg 70") << "sequence"
                                           << "jpeg" << 70 << false;
        QTest::newRow("prefix, png, settings changed during the run") << "prefix"
                                                                      << "png" << 90 << true;
    }

    // The window drives the same worker as tessarin-cli batch: same list, layers and options,
    // same bytes. Changes to the output group during a run do not reach it.
    void matches_cli_batch() {
        QFETCH(QString, naming);
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(bool, edit_during_run);
        QTemporaryDir tmp;
        const QString window_out = tmp.filePath("window");
        const QString cli_out = tmp.filePath("cli");
        MainWindow w;
        fill_list(w, _small);
        w.output->edt_outdir->setText(window_out);
        select_id(w.output->cmb_naming, naming);
        select_id(w.output->cmb_format, format);
        w.output->spin_quality->setValue(quality);
        // The layers are captured before Start. These are the layers the run must use, and the CLI
        // later gets this exact file.
        const QByteArray params = params_file_text(w);
        w.start_processing();
        if (edit_during_run) {
            select_id(w.output->cmb_naming, "sequence");
            select_id(w.output->cmb_format, "jpeg");
            w.output->spin_quality->setValue(20);
            select_id(w.output->cmb_dup, "skip");
            // The output folder is pointed at the CLI's folder. Any file the window wrote there
            // would spoil the name comparison below.
            w.output->edt_outdir->setText(cli_out);
            w.layers->panel_text->edt_content->setPlainText("Changed during the run");
            w.layers->panel_text->spin_size->setValue(w.layers->panel_text->spin_size->value() * 2);
            w.layers->panel_free->edt_content->setPlainText("Free text");
            w.layers->panel_free->chk_enable->setChecked(true);
            // The edits really did change the panels, so an unchanged output shows that the run
            // kept its settings from Start.
            QVERIFY(params_file_text(w) != params);
        }
        QVERIFY(wait_idle(w));

        QFile params_file(tmp.filePath("params.json"));
        QVERIFY(params_file.open(QIODevice::WriteOnly));
        params_file.write(params);
        params_file.close();
        QProcess cli;
        // Every window option has its CLI flag, and duplicates are renamed in both runs.
        cli.start(TESSARIN_CLI,
                  QStringList{"batch", "--params", params_file.fileName(), "--out", cli_out,
                              "--naming", naming, "--format", format, "--quality",
                              QString::number(quality), "--dup", "rename"} +
                      _small);
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);

        const QStringList names = files_in(window_out);
        QCOMPARE(names.size(), 3);
        QCOMPARE(files_in(cli_out), names);
        // Both runs must give the same names and identical bytes, so the output is compared byte
        // for byte, not only by name.
        for (const QString& name : names)
            QVERIFY2(testutil::read_bytes(QDir(window_out).filePath(name)) ==
                         testutil::read_bytes(QDir(cli_out).filePath(name)),
                     qPrintable(name));
    }

    void close_during_run_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }

    // Closing waits for the files in work; no thread object dies running and nothing partial
    // is left behind.
    void close_during_run() {
        QFETCH(bool, destroy);
        QTemporaryDir out;
        // A unique_ptr lets the "destroyed" row delete the window in the middle of a run.
        auto w = std::make_unique<MainWindow>();
        fill_list(*w, _large);
        w->output->edt_outdir->setText(out.path());
        w->show();
        w->start_processing();
        QVERIFY(QTest::qWaitFor([&] { return w->progress->value() > 0; }, 60000));
        if (destroy) {
            // Deleting the window while it runs must also leave no partial files. The checks after
            // the branch show that.
            w.reset();
        } else {
            // close() refuses while the run goes on. It requests a cancel instead and leaves the
            // window visible.
            QVERIFY(!w->close());
            QVERIFY(w->isVisible());
            QCOMPARE(log_lines(*w).last(), "Cancel requested, finishing current image…");
            QCOMPARE(w->cursor().shape(), Qt::WaitCursor);
            // The window hides itself only after the run has ended.
            QVERIFY(QTest::qWaitFor([&] { return !w->isVisible(); }, 120000));
            QCOMPARE(worker(*w), nullptr);
            QVERIFY(QTest::qWaitFor([&] { return w->findChildren<BatchWorker*>().isEmpty(); }));
            // A run that ends through a close shows no summary box.
            QVERIFY(_boxes.isEmpty());
            const int ok_lines = log_lines(*w).filter("[OK] ").size();
            QCOMPARE(files_in(out.path()).size(), ok_lines);
        }
        const QStringList written = files_in(out.path());
        QVERIFY(written.size() < _large.size());
        for (const QString& name : written) {
            // No hidden file is left, such as a file written under a temporary name.
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
            // Decoding fails on truncated data.
            QCOMPARE(image_io::decode_image(out.filePath(name)).width(), 1600);
        }
    }
};

TESSARIN_TEST_MAIN(TestRunControl)
#include "tst_run_control.moc"
