// SPDX-License-Identifier: MIT
// The review before a run: the names and what the duplicate policy does with them, the
// warnings of a photo, the window's grid, and the CLI's contact sheet.
#include "app/i18n.h"
#include "app/review_notes.h"
#include "batch/planned_names.h"
#include "preview/review_render.h"
#include "testutil.h"
#include "testutil_cli.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_window.h"
#include "ui/adjust/photo_adjustments.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/main_window.h"
#include "ui/output/output_settings_box.h"
#include "ui/review/review_dialog.h"
#include "ui/review/review_model.h"
#include "ui/text_panels.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSpinBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace output_options;

namespace {

// Whether any pixel of `area` is far from the sheet's background.
bool inked(const QImage& sheet, const QRect& area) {
    // The loops run from top to bottom and from left to right inclusive, the same span QRect
    // reports for its edges. A pixel counts as ink when the summed channel distances from (32, 34,
    // 37) exceed 90. For example, (60, 60, 60) scores 28 + 26 + 23 = 77, so it still counts as
    // background despite JPEG noise.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (std::abs(c.red() - 32) + std::abs(c.green() - 34) + std::abs(c.blue() - 37) > 90)
                return true;
        }
    return false;
}

// Pixels of `area` that are clearly red.
int reds(const QImage& sheet, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            // The comparison adds 0 or 1 for each pixel. (200, 40, 40) counts, while (200, 130,
            // 40) fails the green test.
            n += c.red() > 180 && c.green() < 120 && c.blue() < 120;
        }
    return n;
}

} // namespace

class TestReview : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    QString photo(const QString& rel, int w = 120, int h = 80) {
        // A helper that returns a path cannot use QVERIFY, which returns void. A failed write
        // therefore ends the whole run through qFatal. The photos live in a folder the test object
        // owns, so they last across the slots.
        const QString p = _dir.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        if (!testutil::write_fixture(p, w, h)) qFatal("cannot write %s", qPrintable(p));
        return p;
    }

private slots:
    // Every slot starts in English, because the expected texts are English and some slots switch
    // the language.
    void init() { i18n::use_language(i18n::LANG_EN); }

    // Per policy: the name a photo gets and the words for what the policy does with it. Sources
    // are "folder/name"; `existing` files wait in the output folder; expected rows are
    // "name|what the policy does".
    void fates_per_policy_data() {
        QTest::addColumn<QString>("naming");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("expected");
        // With suffix naming, beach.jpg becomes beach_processed.jpg. The "there" list puts that
        // exact name in the output folder, so it collides.
        const QStringList beach{"a/beach.jpg"};
        const QStringList there{"beach_processed.jpg"};
        QTest::newRow("free name") << NAMING_SUFFIX << DUP_RENAME << beach << QStringList{}
                                   << QStringList{"beach_processed.jpg|"};
        QTest::newRow("rename")
            << NAMING_SUFFIX << DUP_RENAME << beach << there
            << QStringList{"beach_processed_1.jpg|exists: saved as beach_processed_1.jpg"};
        QTest::newRow("skip") << NAMING_SUFFIX << DUP_SKIP << beach << there
                              << QStringList{"beach_processed.jpg|exists: skipped"};
        QTest::newRow("overwrite") << NAMING_SUFFIX << DUP_OVERWRITE << beach << there
                                   << QStringList{"beach_processed.jpg|replaces the existing file"};
        QTest::newRow("two photos of one name, rename")
            << NAMING_SUFFIX << DUP_RENAME << QStringList{"a/beach.jpg", "b/beach.jpg"}
            << QStringList{}
            << QStringList{"beach_processed.jpg|",
                           "beach_processed_1.jpg|another photo has this name: saved as "
                           "beach_processed_1.jpg"};
        // Under skip, the second photo keeps the name it would have had, and only the text tells
        // that it is skipped.
        QTest::newRow("two photos of one name, skip")
            << NAMING_SUFFIX << DUP_SKIP << QStringList{"a/beach.jpg", "b/beach.jpg"}
            << QStringList{}
            << QStringList{"beach_processed.jpg|",
                           "beach_processed.jpg|another photo has this name: skipped"};
        // Sequence numbers follow the order of the list, padded to four digits.
        QTest::newRow("sequence numbers follow the list")
            << NAMING_SEQUENCE << DUP_RENAME << QStringList{"a/x.png", "a/y.png"} << QStringList{}
            << QStringList{"Image_0001.png|", "Image_0002.png|"};
        // The pattern yields an empty name, so the row has nothing before the bar.
        QTest::newRow("a pattern that leaves nothing")
            << "pattern:{lens}" << DUP_RENAME << beach << QStringList{}
            << QStringList{"|This photo gets no name under this pattern"};
    }
    void fates_per_policy() {
        QFETCH(QString, naming);
        QFETCH(QString, policy);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, expected);
        QTemporaryDir work;
        std::vector<SourceFile> paths;
        // The sources go into sub-folders a and b, so two of them can share a file name without
        // overwriting each other on disk.
        for (const QString& s : sources) {
            const QString p = work.filePath("in/" + s);
            QDir().mkpath(QFileInfo(p).absolutePath());
            QVERIFY(testutil::write_fixture(p, 8, 8));
            paths.push_back({p, {}});
        }
        const QString out = work.filePath("out");
        QDir().mkpath(out);
        for (const QString& e : existing)
            QVERIFY(testutil::write_fixture(QDir(out).filePath(e), 8, 8));
        OutputOptions opts;
        opts.out_dir = out;
        opts.naming = naming;
        // The original format keeps each source's extension in the planned names.
        opts.format = FORMAT_ORIGINAL;
        opts.dup_policy = policy;
        // Names are planned for the whole list at once. That is how a later photo can see an
        // earlier photo's name as taken.
        const std::vector<planned_names::Named> named = planned_names::name_all(paths, opts);
        QStringList got;
        for (const planned_names::Named& n : named)
            got << (n.target ? QFileInfo(*n.target).fileName() : n.name) + u'|' +
                       review_notes::fate(n);
        QCOMPARE(got, expected);
        // Nothing is written by looking.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), existing.size());
    }

    // The words follow the interface language.
    void fate_in_chinese() {
        i18n::use_language(i18n::LANG_ZH);
        // The entry is built by hand, so no file is needed to test the wording. The next slot's
        // init switches back to English.
        planned_names::Named n;
        n.fate = planned_names::Fate::Renamed;
        n.target = QStringLiteral("/out/beach_processed_1.jpg");
        QCOMPARE(review_notes::fate(n), QStringLiteral("已存在：另存为 beach_processed_1.jpg"));
    }

    // A photo's warnings, from its render through the preview's route.
    void warnings_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text"); // the free text's content
        QTest::addColumn<double>("x");     // its custom position across
        QTest::addColumn<QString>("warning"); // a part of the one warning; empty for none
        QTest::newRow("none") << "good.png" << "Studio" << 0.5 << "";
        // At 0.98 across, the center of a long caption sits near the right edge, so part of it
        // must fall outside the photo.
        QTest::newRow("a layer off the photo")
            << "good.png" << "A long caption here" << 0.98 << "runs off the photo";
        // For missing glyphs, the warning quotes the characters themselves.
        QTest::newRow("missing glyphs") << "good.png" << "中文" << 0.5 << "中文";
        QTest::newRow("an unreadable file") << "junk.jpg" << "Studio" << 0.5 << "Cannot read";
    }
    void warnings() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(double, x);
        QFETCH(QString, warning);
        QString path;
        if (file == "junk.jpg") {
            path = _dir.filePath(file);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file gets text bytes, so it has a photo's name but no image a decoder can read.
            f.write("no image here");
        } else {
            // At 400x300, a 160-px wide picture keeps the 4:3 ratio and comes out 160x120, as
            // checked below.
            path = photo(file, 400, 300);
        }
        LayerParams p = testutil::caption_layer(text);
        p.pos_mode = QStringLiteral("custom");
        p.custom_pos = std::pair{x, 0.5};
        const review_render::Cell cell =
            review_render::render(path, {{OverlayKind::FreeText, p}}, 1, 160);
        review_notes::Warnings checks;
        // The checks get only what the render reported: whether the file was unreadable, the
        // error, whether any layer is off the photo, and the layers.
        const QStringList lines = checks.of(
            {cell.unreadable, cell.error, !cell.off_photo.empty(), cell.layers});
        if (warning.isEmpty()) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
            QCOMPARE(cell.picture.size(), QSize(160, 120));
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(warning), qPrintable(lines.first()));
        }
        // Only the unreadable file leaves the picture empty. A photo that has warnings still gets
        // its picture.
        QCOMPARE(cell.picture.is_null(), file == "junk.jpg");
    }

    // A file that cannot be read gives the decoder's cause in the interface's words, as a run's
    // log line does, not the engine's English.
    void unreadable_cause_in_the_interface_language_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << "Cannot read this file: not a JPEG, PNG";
        QTest::newRow("zh") << "zh" << "无法读取此文件：不是支持的图片格式";
    }
    void unreadable_cause_in_the_interface_language() {
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        // Each language writes its own file, so the rows share nothing on disk.
        const QString path = _dir.filePath(QStringLiteral("junk_%1.jpg").arg(lang));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no image here");
        f.close();
        i18n::use_language(lang);
        const review_render::Cell cell = review_render::render(path, {}, 1, 160);
        QVERIFY(cell.unreadable);
        review_notes::Warnings checks;
        // No layers were rendered, so the off-photo flag is passed as false directly.
        const QStringList lines = checks.of({cell.unreadable, cell.error, false, cell.layers});
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(expected), qPrintable(lines.first()));
    }

    // The grid from the window: every photo's name and fate, the warnings and the photo with
    // settings of its own marked, drawn with them; a click opens the photo in "This photo" mode,
    // Start runs the batch.
    void grid_from_the_window() {
        QTemporaryDir out;
        const QStringList paths = {photo("g/one.png"), photo("g/two.png"), photo("g/three.png")};
        // A file waiting as two_processed.png makes the second photo's planned name collide, so it
        // is renamed to two_processed_1.png.
        QVERIFY(testutil::write_fixture(QDir(out.path()).filePath("two_processed.png"), 8, 8));
        MainWindow w;
        w.output->edt_outdir->setText(out.path());
        w.layers->panel_free->chk_enable->setChecked(true);
        w.images->add(paths);
        QVERIFY(testutil::settle(w));
        FreeTextPanel* free = w.layers->panel_free;
        // The DejaVu font is chosen, and the caption is then set to Chinese text. All three photos
        // then get the missing-glyph warning counted below.
        free->cmb_font->setCurrentIndex(free->cmb_font->findData(testutil::DEJAVU));
        QVERIFY(free->cmb_font->currentIndex() >= 0);
        free->set_content(QStringLiteral("中文"));
        // Changing the size while in "This photo" mode gives only the second photo settings of its
        // own. Switching back to all photos keeps that change stored.
        w.select_image(paths[1]);
        w.set_adjust_mode(PhotoAdjustments::Mode::ThisPhoto);
        free->spin_size->setValue(free->spin_size->value() + 20);
        w.set_adjust_mode(PhotoAdjustments::Mode::AllPhotos);
        QVERIFY(w.adjustments->has_adjustment(paths[1]));
        w.open_review();
        auto* dialog = w.findChild<ReviewDialog*>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The worker must be idle, and the queued events must then be processed, before the model
        // holds every rendered cell.
        QTRY_VERIFY(dialog->worker()->idle());
        QApplication::processEvents();
        const ReviewModel* model = dialog->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->cell(0).name, QStringLiteral("one_processed.png"));
        QCOMPARE(model->cell(1).name, QStringLiteral("two_processed_1.png"));
        QCOMPARE(model->cell(1).fate, QStringLiteral("exists: saved as two_processed_1.png"));
        QCOMPARE(model->warned(), 3); // the font lacks the caption's characters
        QCOMPARE(model->cell(0).adjusted, false);
        QCOMPARE(model->cell(1).adjusted, true);
        // The review renders the second photo with that photo's own layers, not with the batch
        // layers.
        QVERIFY(dialog->worker()->layers(1) == w.adjustments->layers_of(paths[1]));
        QVERIFY(dialog->worker()->layers(1) != w.adjustments->batch_layers());
        QVERIFY(!model->cell(2).picture.isNull());
        QCOMPARE(dialog->lbl_summary->text(),
                 QString::fromUtf8("3 photos · 3 with warnings  ·  1 renamed · 0 skipped"));

        const QRect third = dialog->grid->visualRect(model->index(2));
        // A click on the third cell makes that photo the current one and opens "This photo" mode.
        // The dialog then goes away, which QTRY polls for.
        QTest::mouseClick(dialog->grid->viewport(), Qt::LeftButton, {}, third.center());
        const QString chosen = w.images->current();
        QCOMPARE(chosen, paths[2]);
        QCOMPARE(w.adjustments->mode(), PhotoAdjustments::Mode::ThisPhoto);
        QTRY_VERIFY(!w.findChild<ReviewDialog*>());

        w.open_review();
        dialog = w.findChild<ReviewDialog*>();
        QVERIFY(dialog);
        bool summary = false;
        // The summary box after the run goes through the seam. It sets the flag and answers OK, so
        // no real dialog blocks the test.
        dialogs::seam().exec_box = [&](QMessageBox&) {
            summary = true;
            return int(QMessageBox::Ok);
        };
        dialog->btn_start->click();
        QVERIFY(w.btn_cancel->isEnabled()); // the run is going
        QTRY_VERIFY(summary);
        // The seam is reset before the last check, so later slots start with the default dialogs.
        dialogs::reset();
        // The run wrote the renamed file the review had shown, so the review's plan and the run
        // agree.
        QVERIFY(QFile::exists(QDir(out.path()).filePath("two_processed_1.png")));
    }

    // The sheet: one band of cells for three photos, every name drawn under its picture, the
    // unreadable file crossed out in red; a sheet that is not a JPEG is a usage error.
    void contact_sheet() {
        QTemporaryDir work;
        const QString params = work.filePath("p.json");
        QFile pf(params);
        QVERIFY(pf.open(QIODevice::WriteOnly));
        pf.write(R"({"free_text": {"content": "Studio", "font_size": 30, "color": [255, 255, 255]}})");
        pf.close();
        const QString junk = work.filePath("bad.jpg");
        QFile jf(junk);
        QVERIFY(jf.open(QIODevice::WriteOnly));
        jf.write("no image here");
        jf.close();
        const QString a = work.filePath("a.png"), b = work.filePath("b.png");
        QVERIFY(testutil::write_fixture(a, 300, 200));
        QVERIFY(testutil::write_fixture(b, 200, 300));
        const QString sheet = work.filePath("sheet.jpg");
        const testutil::CliResult r = testutil::run_cli_in(
            {"plan", "--params", params, "--out", work.filePath("out"), "--contact-sheet", sheet, a,
             b, junk},
            work.path());
        // One of the three files cannot be read, yet planning still exits with code 0.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QImage img(sheet);
        // Cells are 180 px wide, ten to a band, and a band is 234 px high. Three photos fill a
        // single band, so no second sheet file appears.
        QCOMPARE(img.size(), QSize(180 * 10, 234));
        QVERIFY(!QFile::exists(work.filePath("sheet-2.jpg")));
        for (int cell = 0; cell < 3; ++cell) {
            // The name line sits under the picture: 8 px of top padding, then the 160-px picture,
            // then a 6-px gap.
            const QRect name_line(cell * 180 + 8, 8 + 160 + 6, 164, 16);
            QVERIFY2(inked(img, name_line), qPrintable(QString::number(cell)));
        }
        QVERIFY(!inked(img, QRect(3 * 180 + 8, 8 + 160 + 6, 164, 16))); // no fourth photo
        // The third cell holds the unreadable file. Over 500 red pixels show that it is crossed
        // out, while the first photo's picture has none.
        const QRect picture(2 * 180 + 10, 8, 160, 160);
        QVERIFY(reds(img, picture) > 500);
        QCOMPARE(reds(img, QRect(10, 8, 160, 160)), 0);

        const testutil::CliResult wrong = testutil::run_cli_in(
            {"plan", "--params", params, "--out", work.filePath("out"), "--contact-sheet",
             work.filePath("sheet.png"), a},
            work.path());
        // A sheet path that is not a JPEG is a usage error with code 2, and nothing is written to
        // that path.
        QCOMPARE(wrong.code, 2);
        QVERIFY(!QFile::exists(work.filePath("sheet.png")));
    }
};

TESSARIN_TEST_MAIN(TestReview)
#include "tst_review.moc"
