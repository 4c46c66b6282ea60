// SPDX-License-Identifier: MIT
// The image list, driven through the window's own operations: what an addition keeps, the
// question above 500 images, drops, sorts, selection, removal and clearing.
#include "app/i18n.h"
#include "app/startup.h"
#include "model/output_options.h"
#include "testutil.h"
#include "testutil_boxes.h"
#include "testutil_fixtures.h"
#include "testutil_window.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/run/log_panel.h"
#include "ui/main_window.h"
#include "ui/output/output_settings_box.h"
#include "ui/preview_widget.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Collects the record names in list order, so the comparisons below check the order as well as the
// content.
QStringList names(const MainWindow& w) {
    QStringList out;
    for (const ImageRecord& r : w.images->records())
        out << r.name;
    return out;
}

// Splits the log into lines and skips empty ones, so an untouched log gives an empty list and each
// entry is one logged line.
QStringList log_lines(const MainWindow& w) {
    return w.log_panel->log_box->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Turns each path into a local-file URL and delivers the enter and then the drop to the window,
// the way a window system would. It aborts the whole run if the enter is refused, because a
// refused enter would make the drop test nothing.
void drop(MainWindow& w, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    // The MIME data lives on the stack. Both events only point at it, and it is used only while
    // each synchronous sendEvent runs.
    QMimeData data;
    data.setUrls(urls);
    // As a window system delivers it: the enter makes the window the drop's target.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted()) qFatal("a drag carrying URLs must be accepted");
    // The drop is sent only after an accepted enter, which is what makes the window the drop's
    // target.
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

// All test functions share one temporary folder. initTestCase fills it once and it is never
// emptied between tests. Before each test, init puts the interface back into English and resets
// the dialog seams that several tests replace with lambdas holding their own locals.
class TestImageList : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    // These 505 images sit five above the 500 threshold the large-import question is about.
    QString _many; // 505 small images

    // Resolves a relative name inside the shared temporary folder. A "../" path leads outside it,
    // which include_subfolders relies on.
    QString path(const QString& rel) const { return _tmp.filePath(rel); }

    // A PNG of w x h under the temporary folder (folders made as needed).
    QString image(const QString& rel, int w = 4, int h = 3) {
        const QString p = path(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        if (!img.save(p, "PNG")) qFatal("cannot write %s", qPrintable(p));
        return p;
    }
    QString junk(const QString& rel) {
        const QString p = path(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(p));
        f.write("no image here");
        return p;
    }

private slots:
    // Names are zero-padded to three digits, so 7 becomes "007.png". The names then sort the same
    // by text as by number, and large_import_asks can rebuild every path from its index.
    void initTestCase() {
        _many = path("many");
        QDir().mkpath(_many);
        for (int i = 0; i < 505; ++i)
            image(QStringLiteral("many/%1.png").arg(i, 3, 10, QChar('0')), 1, 1);
        image("a.png");
        image("b.png");
        image("sub/c.png");
    }
    void init() {
        // Every message and status text below is compared verbatim against its English wording.
        i18n::use_language(i18n::LANG_EN);
        dialogs::reset();
    }

    // In "files", a "-" prefix means the path is never created and a "+" prefix means a folder is
    // made at that path. "expected" gives the names the list keeps, in order.
    void what_an_addition_keeps_data() {
        QTest::addColumn<QStringList>("files"); // created before the call ("-" prefix: not)
        QTest::addColumn<QStringList>("expected");
        QTest::newRow(".tif and the phone formats") << QStringList{"k/x.tif", "k/y.HEIC", "k/z.avif", "k/w.jxl"}
                                                    << QStringList{"x.tif", "y.HEIC", "z.avif", "w.jxl"};
        QTest::newRow(".tiff in any case") << QStringList{"k/a.TIFF", "k/b.TiFf", "k/c.tiff"}
                                           << QStringList{"a.TIFF", "b.TiFf", "c.tiff"};
        // A file named only ".png" has no extension, so the list skips it even though its bytes
        // are a valid PNG.
        QTest::newRow("dot-only name has no extension") << QStringList{"k/.png"} << QStringList{};
        QTest::newRow("unsupported only") << QStringList{"k/n.txt", "k/m"} << QStringList{};
        QTest::newRow("missing file") << QStringList{"-k/gone.png"} << QStringList{};
        QTest::newRow("folder named like an image") << QStringList{"+k/dir.png"} << QStringList{};
        QTest::newRow("repeat within one call")
            << QStringList{"k/r.png", "k/s.png", "k/r.png"} << QStringList{"r.png", "s.png"};
        // The second spelling normalises to the first path. The list keeps only one record.
        QTest::newRow("two spellings of one file")
            << QStringList{"k/t.png", "k/../k/./t.png"} << QStringList{"t.png"};
    }
    // Builds each case in a fresh temporary folder, so the rows never see each other's files or
    // the shared fixtures.
    void what_an_addition_keeps() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QStringList paths;
        for (QString f : files) {
            const QChar mark = f[0];
            if (mark == '-' || mark == '+') f.remove(0, 1);
            const QString p = dir.filePath(f);
            QDir().mkpath(QFileInfo(p).absolutePath());
            if (mark == '+')
                QDir().mkpath(p);
            else if (mark != '-' && !QFileInfo::exists(p)) {
                QImage img(5, 5, QImage::Format_RGB32);
                img.fill(Qt::gray);
                // The content decides nothing here: every file gets PNG bytes.
                QVERIFY(img.save(p, "PNG"));
            }
            paths << p;
        }
        MainWindow w;
        // Answers Yes to any box that shows up. The test then checks that none did.
        testutil::BoxRecorder boxes(QMessageBox::Yes);
        w.images->add(paths);
        QCOMPARE(names(w), expected);
        QVERIFY(boxes.titles.isEmpty());
        // Each kept path is already in clean form. For example, "k/../k/./t.png" is stored as
        // ".../k/t.png".
        for (const ImageRecord& r : w.images->records())
            QCOMPARE(r.path, QDir::cleanPath(r.path));
        // An addition that keeps something writes exactly one log line, and an addition that keeps
        // nothing writes none.
        QCOMPARE(log_lines(w).size(), expected.isEmpty() ? 0 : 1);
    }

    // Both paths of the second call are already listed, one of them under another spelling.
    // Nothing is added, no "Added 0 images" line appears and no box is shown.
    void second_addition_adds_nothing() {
        MainWindow w;
        testutil::BoxRecorder boxes(QMessageBox::Yes);
        w.images->add({path("a.png"), path("b.png")});
        const QStringList log = log_lines(w);
        QCOMPARE(log, QStringList{"Added 2 images"});
        w.images->add({path("b.png"), path("sub/../a.png")});
        QCOMPARE(names(w), (QStringList{"a.png", "b.png"}));
        QCOMPARE(log_lines(w), log);
        QVERIFY(boxes.titles.isEmpty());
    }

    // The window already holds 495 images. Adding 10 takes the total to 505, above 500, so the
    // question is asked. Adding 5 takes it to exactly 500, which is not above the threshold, so
    // there is no question. A closed box counts as No. A refusal keeps 495, so the whole batch is
    // dropped rather than trimmed to 500.
    void large_import_asks_data() {
        QTest::addColumn<int>("adding");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("count");
        QTest::newRow("505 answered No") << 10 << int(QMessageBox::No) << true << 495;
        QTest::newRow("505 box closed") << 10 << int(QMessageBox::Cancel) << true << 495;
        QTest::newRow("505 answered Yes") << 10 << int(QMessageBox::Yes) << true << 505;
        QTest::newRow("exactly 500") << 5 << int(QMessageBox::No) << false << 500;
    }
    void large_import_asks() {
        QFETCH(int, adding);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, count);
        QStringList all;
        for (int i = 0; i < 505; ++i)
            all << QDir(_many).filePath(QStringLiteral("%1.png").arg(i, 3, 10, QChar('0')));
        MainWindow w;
        // The box seam is installed only after this first addition, so only the box raised by the
        // second addition is counted.
        w.images->add(all.mid(0, 495));
        QCOMPARE(w.images->records().size(), 495);
        QString text;
        int boxes = 0;
        bool default_no = false;
        // Records the box's text and whether No is its default button. It returns the row's answer
        // as the button that was pressed.
        dialogs::seam().exec_box = [&](QMessageBox& box) {
            ++boxes;
            text = box.text();
            default_no = box.defaultButton() == box.button(QMessageBox::No);
            return answer;
        };
        w.images->add(all.mid(495, adding));
        QCOMPARE(boxes, asked ? 1 : 0);
        // The box defaults to No. The flag is true exactly when a box was shown.
        QCOMPARE(default_no, asked);
        if (asked)
            QCOMPARE(
                text,
                QString("Total will exceed 500 images, which may affect performance. Continue?"));
        QCOMPARE(w.images->records().size(), count);
        // The thumbnail strip always holds the same number of entries as the record list.
        QCOMPARE(w.strip->count(), count);
    }

    // A long addition goes on in slices of the event loop; a second one made meanwhile waits
    // behind it, so both keep their order and each file is listed once. Clear All drops what is
    // still on its way.
    void long_addition_in_slices() {
        // Paths read from a folder are listed unopened: names alone make a long list.
        QStringList first;
        // None of these paths exist on disk. Under Listing::Read they are taken as names read from
        // a folder and are not opened, so they are still kept. This gives twenty slices' worth of
        // work.
        for (int i = 0; i < 20 * image_list::ADD_AT_ONCE; ++i)
            first << path(QStringLiteral("long/%1.png").arg(i, 5, 10, QChar('0')));
        // Of these four paths only extra.png is new. It appears twice but must be listed once,
        // after all of the first batch.
        const QStringList second{first.last(), path("long/extra.png"), first.first(),
                                 path("long/extra.png")};
        MainWindow w;
        testutil::BoxRecorder boxes(QMessageBox::Yes);
        w.images->add(first, ImageList::Listing::Read);
        // add returns before any record is stored. The work runs later, in slices of the event
        // loop.
        QVERIFY(w.images->adding_count() > 0);
        QVERIFY(w.images->records().isEmpty());
        // The second call waits behind the first and does not interleave with it. That is why the
        // order below is the first batch followed by extra.png.
        w.images->add(second, ImageList::Listing::Read);
        QVERIFY(w.images->records().isEmpty());
        // Waits up to 20 seconds for both queued additions to finish.
        QTRY_COMPARE_WITH_TIMEOUT(w.images->adding_count(), 0, 20'000);
        QStringList expected;
        for (const QString& p : first)
            expected << QFileInfo(p).fileName();
        expected << "extra.png";
        QCOMPARE(names(w), expected);
        QCOMPARE(w.strip->count(), expected.size());
        // The first file is selected and cannot be previewed: the log says so too.
        QCOMPARE(log_lines(w).filter("Added"),
                 (QStringList{QString("Added %1 images").arg(first.size()), "Added 1 images"}));
        QCOMPARE(boxes.titles.size(), 2);

        // A separate window where Clear All arrives while an addition is still on its way.
        MainWindow cleared;
        cleared.images->add(first, ImageList::Listing::Read);
        QVERIFY(cleared.images->adding_count() > 0);
        cleared.clear_all();
        QCOMPARE(cleared.images->adding_count(), 0);
        // Lets any leftover slice run. None may bring records back after the clear.
        QTest::qWait(50);
        QVERIFY(cleared.images->records().isEmpty());
        QCOMPARE(cleared.strip->count(), 0);
    }

    // The folder is listed one level deep, so z/inner.png is left out, and notes.txt is skipped.
    // Names sort by code point, so "B" (0x42) comes before "a" (0x61). The a.png dropped on its
    // own follows the folder's files, at its own path.
    void drop_folder_then_file() {
        QTemporaryDir dir;
        const QDir d(dir.path());
        // Code-point order: U+1F600 after U+FF5A, though its UTF-16 units come first.
        for (const QString f :
             {"B.png", "a.png", "notes.txt", "z/inner.png", "\U0001F600.png", "\uFF5A.png"}) {
            QDir().mkpath(QFileInfo(d.filePath(f)).absolutePath());
            QImage img(3, 3, QImage::Format_RGB32);
            img.fill(Qt::red);
            QVERIFY(img.save(d.filePath(f), "PNG"));
        }
        // A Latin-1 name Qt cannot open: listed under its readable spelling, not lost.
        const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xE9.png";
        // The POSIX open creates the file from those bytes directly. The resulting empty file is
        // still listed, because listing does not read contents.
        const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        MainWindow w;
        testutil::BoxRecorder boxes(QMessageBox::Yes);
        drop(w, {dir.path(), path("a.png")});
        // The undecodable byte appears as the literal text "\xE9", with a real backslash, in the
        // record's name.
        QCOMPARE(names(w), (QStringList{"B.png", "a.png", "caf\\xE9.png", "\uFF5A.png",
                                        "\U0001F600.png", "a.png"}));
        // The last record is the separately dropped file, not a.png from the folder.
        QCOMPARE(w.images->records().last().path, path("a.png"));

        // The drop carries nothing usable. The count stays at 6, the only log line is still the
        // first "Added" line, and no box is shown.
        drop(w, {d.filePath("notes.txt")}); // nothing usable, silently
        QCOMPARE(w.images->records().size(), 6);
        QCOMPARE(log_lines(w).size(), 1);
        QVERIFY(boxes.titles.isEmpty());
    }

    void unreadable_folder_drop_adds_the_rest() {
        // The superuser can read the locked folder anyway, so the test would prove nothing and is
        // skipped.
        if (geteuid() == 0) QSKIP("permissions do not bind the superuser");
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("locked"));
        image("locked_sibling.png");
        QFile::setPermissions(dir.filePath("locked"), QFileDevice::Permissions());
        MainWindow w;
        // The locked folder cannot be listed, but the file dropped with it is still added.
        drop(w, {dir.filePath("locked"), path("locked_sibling.png")});
        QCOMPARE(names(w), QStringList{"locked_sibling.png"});
        // Gives the owner permissions back so QTemporaryDir can delete the folder.
        QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
    }

    // "Include subfolders" takes a folder's whole tree, by the dialog, a drop and the command
    // line alike (hidden names and the output folder left out); unticked, one level, as ever.
    // A restart keeps each photo's subfolder.
    void include_subfolders_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("subfolders");
        // With subfolders, the hidden file, everything under .git and the output folder "out" are
        // left out. One level keeps .hidden.png, which sorts before top.png because '.' (0x2E)
        // comes before 't'.
        QTest::addColumn<QStringList>("listed"); // name, then "<TAB>subfolder"
        const QStringList tree = {"top.png\t", "b.png\tday1", "c.png\tday1/cam"};
        const QStringList level = {".hidden.png\t", "top.png\t"};
        for (const char* route : {"dialog", "drop", "command line"}) {
            QTest::addRow("%s, with subfolders", route) << route << true << tree;
            QTest::addRow("%s, one level", route) << route << false << level;
        }
    }
    // Each fixture is written through image() using a path relative to the shared folder. It leads
    // out of that folder into this test's own tree.
    void include_subfolders() {
        QFETCH(QString, route);
        QFETCH(bool, subfolders);
        QFETCH(QStringList, listed);
        QTemporaryDir tree;
        for (const char* file : {"top.png", ".hidden.png", "day1/b.png", "day1/cam/c.png",
                                 ".git/x.png", "out/old.png"})
            image(QDir(_tmp.path()).relativeFilePath(tree.filePath(file)));
        MainWindow w;
        // Pointing the output folder inside the tree is what puts out/old.png in the way of the
        // listing.
        w.output->edt_outdir->setText(tree.filePath("out"));
        w.strip->chk_subfolders->setChecked(subfolders);
        // The dialog route picks the tree root through this seam. The other two routes are given
        // the path directly.
        dialogs::seam().existing_dir = [&](QWidget*, const QString&, const QString&) {
            return tree.path();
        };
        if (route == "dialog")
            w.add_folder_dialog();
        else if (route == "drop")
            drop(w, {tree.path()});
        else
            w.add_command_line({tree.path()});
        QStringList got, found_in;
        for (const ImageRecord& r : w.images->records()) {
            got << r.name + "\t" + r.subfolder;
            found_in << r.subfolder;
        }
        QCOMPARE(got, listed);
        // A restart for another language lists the same records, subfolders and all.
        MainWindow again;
        // The subfolders go to restart_arguments in record order, alongside the paths. The second
        // window must rebuild the same names with the same subfolders.
        again.add_command_line(startup::restart_arguments(w.images->paths(), {}, found_in));
        got.clear();
        for (const ImageRecord& r : again.images->records())
            got << r.name + "\t" + r.subfolder;
        QCOMPARE(got, listed);
    }

    // Added with its subfolders and written with "Keep folder structure": the same tree.
    void keeps_the_tree_from_the_window() {
        QTemporaryDir tree, out;
        for (const char* file : {"top.png", "day1/b.png", "day1/cam/c.png"})
            image(QDir(_tmp.path()).relativeFilePath(tree.filePath(file)));
        MainWindow w;
        // Ok answers the summary box shown when the run ends.
        testutil::BoxRecorder boxes(QMessageBox::Ok); // the summary at the end
        w.output->edt_outdir->setText(out.path());
        w.strip->chk_subfolders->setChecked(true);
        w.output->chk_keep_structure->setChecked(true);
        dialogs::seam().existing_dir = [&](QWidget*, const QString&, const QString&) {
            return tree.path();
        };
        w.add_folder_dialog();
        w.start_processing();
        // The Start button is enabled again only when the run has finished. The test waits up to
        // two minutes for it.
        QVERIFY(QTest::qWaitFor([&] { return w.btn_start->isEnabled(); }, 120000));
        QStringList written;
        QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << QDir(out.path()).relativeFilePath(it.next());
        // Sorted because the directory iterator's order is not fixed.
        written.sort();
        QCOMPARE(written, (QStringList{"day1/b_processed.png", "day1/cam/c_processed.png",
                                       "top_processed.png"}));
    }

    // An empty folder brings up "No images found" and adds nothing. The shared folder then lists
    // only its top level, so the sub and many folders are not entered.
    void folder_dialog() {
        QTemporaryDir empty;
        MainWindow w;
        testutil::BoxRecorder boxes(QMessageBox::Ok);
        QString title;
        dialogs::seam().existing_dir = [&](QWidget*, const QString& t, const QString&) {
            title = t;
            return empty.path();
        };
        w.add_folder_dialog();
        QCOMPARE(title, QString("Select image folder"));
        QCOMPARE(boxes.titles, QStringList{"No images found"});
        QVERIFY(w.images->records().isEmpty());

        dialogs::seam().existing_dir = [&](QWidget*, const QString&, const QString&) {
            return _tmp.path();
        };
        w.add_folder_dialog();
        QCOMPARE(names(w), (QStringList{"a.png", "b.png"})); // not sub/c.png
    }

    // The dialog's order is kept as returned. c.png stays ahead of a.png instead of being sorted.
    void files_dialog_keeps_its_order() {
        MainWindow w;
        QString title, filter;
        dialogs::seam().open_files = [&](QWidget*, const QString& t, const QString&,
                                         const QString& f) {
            title = t;
            filter = f;
            return QStringList{path("sub/c.png"), path("a.png")};
        };
        w.add_images_dialog();
        QCOMPARE(title, QString("Select images"));
        // The filter offers exactly the extensions a listing takes.
        QStringList offered = filter.section(u'(', 1).chopped(1).split(u' ');
        for (QString& p : offered)
            p.remove(0, 1);
        QCOMPARE(filter.section(u'(', 0, 0), QString("Images "));
        QCOMPARE(QSet<QString>(offered.begin(), offered.end()),
                 QSet<QString>(output_options::SUPPORTED_INPUT_EXT.begin(),
                               output_options::SUPPORTED_INPUT_EXT.end()));
        QCOMPARE(names(w), (QStringList{"c.png", "a.png"}));
    }

    // x.jpg has no readable header, so its size is 0x0. e.png (400x300) and c.png (300x400) tie at
    // 120000 pixels, and d.png has 90000.
    void sorts_are_stable() {
        QTemporaryDir dir;
        const auto make = [&](const QString& name, int wd, int ht) {
            QImage img(wd, ht, QImage::Format_RGB32);
            img.fill(Qt::blue);
            const QString p = dir.filePath(name);
            if (!img.save(p, "PNG")) qFatal("fixture");
            return p;
        };
        const QString nohead = dir.filePath("x.jpg");
        QFile f(nohead);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a header");
        f.close();
        // e and c tie at 120000 pixels; d is 300 x 300; x has no size.
        const QStringList files = {nohead, make("e.png", 400, 300), make("d.png", 300, 300),
                                   make("c.png", 300, 400)};
        MainWindow w;
        w.images->add(files);
        QVERIFY(testutil::settle(w));
        QCOMPARE(w.images->records().first().dims, QSize(0, 0));
        // The first import selects the first record of the list as it stood, here the undecodable
        // file.
        QCOMPARE(w.strip->selected_path(), nohead); // first of the list as it stood

        // Index 2 orders by pixel count, largest first. e.png stays ahead of c.png, as it was in
        // the list, and x.jpg at 0 pixels comes last.
        w.strip->cmb_sort->setCurrentIndex(2);
        QCOMPARE(names(w), (QStringList{"e.png", "c.png", "d.png", "x.jpg"}));
        QCOMPARE(w.strip->selected_path(), nohead); // sorting keeps the selection

        // Index 1 orders by name. Switching to index 0 afterwards leaves the order as it stands.
        // The a.png added after that goes to the end, although by name it would come first.
        w.strip->cmb_sort->setCurrentIndex(1);
        QCOMPARE(names(w), (QStringList{"c.png", "d.png", "e.png", "x.jpg"}));
        w.strip->cmb_sort->setCurrentIndex(0);
        QCOMPARE(names(w), (QStringList{"c.png", "d.png", "e.png", "x.jpg"}));
        w.images->add({make("a.png", 10, 10)});
        QVERIFY(testutil::settle(w));
        QCOMPARE(names(w), (QStringList{"c.png", "d.png", "e.png", "x.jpg", "a.png"}));
    }

    void first_import_selects_the_first_after_sorting() {
        QTemporaryDir dir;
        const auto make = [&](const QString& name, int side) {
            QImage img(side, side, QImage::Format_RGB32);
            img.fill(Qt::green);
            const QString p = dir.filePath(name);
            if (!img.save(p, "PNG")) qFatal("fixture");
            return p;
        };
        MainWindow w;
        // The sort is chosen before any image arrives.
        w.strip->cmb_sort->setCurrentIndex(2);
        w.images->add({make("small.png", 10), make("large.png", 40)});
        // The sizes come with the probes; the selection waits for them.
        QVERIFY(testutil::settle(w));
        // The selection waits for the sizes. It falls on large.png (1600 pixels), which sorts
        // ahead of small.png, and the 40x40 preview confirms it.
        QCOMPARE(w.strip->selected_path(), dir.filePath("large.png"));
        QCOMPARE(w.preview->_base_pm().size(), QSize(40, 40));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Images: 2    |    Preview: large.png"));

        // huge.png sorts to the front, but a later addition leaves the selection where it was and
        // schedules no new preview.
        w.images->add({make("huge.png", 80)});
        QVERIFY(testutil::settle(w));
        QCOMPARE(names(w).first(), QString("huge.png"));
        QCOMPARE(w.strip->selected_path(), dir.filePath("large.png"));
        QVERIFY(!w.previews->is_pending());
    }

    // "By Date Taken" orders by the {date} token's source: the EXIF date (seconds included),
    // else the file's time; equal dates keep their order. A first import selects the oldest.
    // "name=YYYY:MM:DD HH:MM:SS": a .jpg carries the date in its EXIF, a .png as its file time.
    void sorts_by_date_taken_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("two cameras interleave")
            << QStringList{"A_0001.jpg=2024:06:14 10:00:00", "A_0002.jpg=2024:06:14 10:20:00",
                           "B_0001.jpg=2024:06:14 09:50:00", "B_0002.jpg=2024:06:14 10:10:00"}
            << QStringList{"B_0001.jpg", "A_0001.jpg", "B_0002.jpg", "A_0002.jpg"};
        QTest::newRow("the file's time without a date in the photo")
            << QStringList{"b.jpg=2024:06:14 10:10:00", "scan.png=2024:06:14 10:05:00",
                           "a.jpg=2024:06:14 10:00:00"}
            << QStringList{"a.jpg", "scan.png", "b.jpg"};
        QTest::newRow("seconds count")
            << QStringList{"x.jpg=2024:06:14 10:00:30", "y.jpg=2024:06:14 10:00:10"}
            << QStringList{"y.jpg", "x.jpg"};
        QTest::newRow("equal dates keep the list order")
            << QStringList{"q.jpg=2023:01:01 08:00:00", "p.jpg=2023:01:01 08:00:00",
                           "o.jpg=2023:01:01 08:00:01"}
            << QStringList{"q.jpg", "p.jpg", "o.jpg"};
    }
    void sorts_by_date_taken() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, order);
        QTemporaryDir dir;
        QStringList paths;
        for (const QString& spec : files) {
            // Only the first '=' splits the spec, since a time never contains one.
            const QString name = spec.section(u'=', 0, 0);
            const QByteArray when = spec.section(u'=', 1).toLatin1();
            const QString p = dir.filePath(name);
            if (name.endsWith(".jpg")) {
                testutil::jpeg_with_exif(
                    p, 16, 12, testutil::exif_block(false, "Canon", "EOS R5", when, when, ""));
            } else {
                QVERIFY(testutil::write_fixture(p, 16, 12));
                QFile f(p);
                QVERIFY(f.open(QIODevice::ReadWrite));
                // The string is parsed as local time with the same field order used in EXIF.
                QVERIFY(f.setFileTime(QDateTime::fromString(QString::fromLatin1(when),
                                                            "yyyy:MM:dd HH:mm:ss"),
                                      QFileDevice::FileModificationTime));
            }
            paths << p;
        }
        MainWindow w;
        // Index 3 is the date order, chosen before adding. The first import then selects the
        // oldest record.
        w.strip->cmb_sort->setCurrentIndex(3);
        QCOMPARE(w.images->sort_order(), ImageList::SortOrder::Date);
        w.images->add(paths);
        QVERIFY(testutil::settle(w));
        QCOMPARE(names(w), order);
        QCOMPARE(w.strip->selected_path(), dir.filePath(order.first()));
        // From another order (the sizes are all alike), the dates already read decide at once.
        w.strip->cmb_sort->setCurrentIndex(2);
        w.strip->cmb_sort->setCurrentIndex(3);
        QCOMPARE(names(w), order);
    }

    void thumb_click_previews() {
        MainWindow w;
        w.images->add({path("a.png"), path("b.png")});
        // With the debounce timer stopped, the scheduled preview stays pending instead of firing,
        // so is_pending can be checked.
        w.previews->debounce_timer()->stop();
        w.strip->set_selected(path("b.png"));
        // Selecting and then emitting the signal reproduces what a thumbnail click does.
        emit w.strip->sig_selected(path("b.png"));
        QVERIFY(w.previews->is_pending());
        QCOMPARE(w.statusBar()->currentMessage(), QString("Images: 2    |    Preview: b.png"));
    }

    void removal() {
        MainWindow w;
        w.images->add({path("a.png"), path("b.png"), path("sub/c.png")});
        // Settling lets a.png's preview run, so its base is in the cache.
        QVERIFY(testutil::settle(w));
        QVERIFY(w.previews->cache().count(path("a.png")));

        // Another image than the selected one: the selection stays, a preview is scheduled.
        w.previews->debounce_timer()->stop();
        // b.png is not selected, so a.png stays selected and a preview is scheduled.
        w.remove_path(path("b.png"));
        QCOMPARE(names(w), (QStringList{"a.png", "c.png"}));
        QCOMPARE(w.strip->selected_path(), path("a.png"));
        QVERIFY(w.previews->is_pending());

        // The selected image: the first of the list takes its place; its base leaves the cache.
        w.remove_path(path("a.png"));
        QCOMPARE(w.strip->selected_path(), path("sub/c.png"));
        QVERIFY(!w.previews->cache().count(path("a.png")));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Images: 1    |    Preview: c.png"));

        // The only image: the pending refresh clears the canvas.
        w.previews->refresh();
        QVERIFY(testutil::settle(w));
        QVERIFY(!w.preview->_base_pm().isNull());
        w.remove_path(path("sub/c.png"));
        QVERIFY(w.images->records().isEmpty());
        QCOMPARE(w.statusBar()->currentMessage(), QString("Images: 0    |    Preview: None"));
        // The pending refresh runs with no image left. It empties the canvas and the last
        // geometry.
        QTRY_VERIFY(!w.previews->is_pending());
        QVERIFY(w.preview->_base_pm().isNull());
        QVERIFY(w.previews->last_geometry().empty());
        // The single line is the original "Added" line.
        QVERIFY(log_lines(w).size() == 1); // removing logs nothing
    }

    void clear_all() {
        MainWindow w;
        // Clearing an empty window writes nothing to the log.
        w.clear_all();
        QVERIFY(log_lines(w).isEmpty());

        w.images->add({path("a.png"), path("b.png")});
        QVERIFY(testutil::settle(w));
        QVERIFY(!w.previews->cache().empty());
        // After images and cached previews exist, a clear empties the records, cache, strip,
        // selection and canvas, and logs one line.
        w.clear_all();
        QVERIFY(w.images->records().isEmpty());
        QVERIFY(w.previews->cache().empty());
        QCOMPARE(w.strip->count(), 0);
        QVERIFY(w.strip->selected_path().isEmpty());
        QVERIFY(w.preview->_base_pm().isNull());
        QCOMPARE(log_lines(w).last(), QString("Image list cleared"));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Images: 0    |    Preview: None"));
    }
};

TESSARIN_TEST_MAIN(TestImageList)
#include "tst_image_list.moc"
