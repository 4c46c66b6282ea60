// SPDX-License-Identifier: MIT
// The four parameter panels and their two small controls: defaults in both languages, the
// records they hand to the engine, automatic enabling, length cuts and the silent setters.
#include "app/fonts.h"
#include "app/i18n.h"
#include "model/params_json.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/image_panels.h"
#include "ui/layers/layer_editor.h"
#include "ui/main_window.h"
#include "ui/position_grid.h"
#include "ui/text_panels.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// The layer's record as it goes into a parameter file.
QJsonObject as_json(OverlayKind kind, const LayerParams& p) {
    // Wraps the one layer in a single-entry map, serialises the map and takes back that kind's
    // object. Tests therefore compare the exact keys and values a parameter file would hold.
    return params_json::params_to_json({{kind, p}}).value(kind_id(kind)).toObject();
}

// Text panels take the font list; the image panels take none. The return after the switch runs
// only for a value outside the four kinds.
std::unique_ptr<BasePanel> make_panel(OverlayKind kind, const fonts::FontList& fonts) {
    switch (kind) {
    case OverlayKind::TextWatermark:
        return std::make_unique<TextWatermarkPanel>(fonts);
    case OverlayKind::ImageWatermark:
        return std::make_unique<ImageWatermarkPanel>();
    case OverlayKind::Sticker:
        return std::make_unique<StickerPanel>();
    case OverlayKind::FreeText:
        return std::make_unique<FreeTextPanel>(fonts);
    }
    return nullptr;
}

// `n` code points: letters, with a character outside the BMP at the 1-based places given.
QString text_of(int n, QList<int> wide_at = {}) {
    // Place i gets the letter 'a' + i % 26, so the string starts "bcd". A place listed in wide_at
    // gets U+1F600 instead: one code point but two UTF-16 units.
    QString s;
    for (int i = 1; i <= n; ++i)
        s += wide_at.contains(i) ? QStringLiteral("\U0001F600") : QString(QChar(u'a' + i % 26));
    return s;
}

// The grid's cells shown as chosen.
QStringList lit_cells(const PositionGrid& grid) {
    QStringList lit;
    // Walks GRID_ORDER rather than the button map, so the list comes out in grid order and
    // compares equal to a literal.
    for (const QString& key : PositionGrid::GRID_ORDER)
        if (grid.buttons[key]->isChecked()) lit << key;
    return lit;
}

} // namespace

class TestPanels : public QObject {
    Q_OBJECT

    QTemporaryDir _fonts_dir;
    fonts::FontList _fonts; // a Latin font listed before a CJK one

private slots:
    // Links the two test fonts under names that make list_fonts return the Latin one first. Later
    // tests rely on _fonts[0] being Latin and _fonts[1] being the CJK file.
    void initTestCase() {
        QVERIFY(QFile::link(testutil::DEJAVU, _fonts_dir.filePath("Latin.ttf")));
        QVERIFY(QFile::link(testutil::NOTO_CJK, _fonts_dir.filePath("cjk.ttc")));
        _fonts = fonts::list_fonts(_fonts_dir.path(), false);
        QCOMPARE(_fonts.size(), 2);
    }
    // Every test starts in English with the dialog hooks reset, so a language switch or a stubbed
    // dialog from one test does not reach the next.
    void init() {
        i18n::use_language(i18n::LANG_EN);
        dialogs::reset();
    }

    void defaults_data() {
        QTest::addColumn<OverlayKind>("kind");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonObject>("expected");
        // The expected font paths are the linked names, since the panels take their paths from the
        // font list.
        const QString latin = _fonts_dir.filePath("Latin.ttf");
        const QString cjk = _fonts_dir.filePath("cjk.ttc");
        const QJsonArray centre{0.5, 0.5};
        // Rows list the keys in the order the records are specified in.
        const auto text_wm = [&](const QString& content, const QString& font) {
            return QJsonObject{{"enabled", true},
                               {"content", content},
                               {"font_path", font},
                               {"font_size", 80},
                               {"color", QJsonArray{255, 255, 255}},
                               {"shadow", false},
                               {"opacity", 50},
                               {"rotation", 0},
                               {"tile", false},
                               {"tile_spacing", 200},
                               {"position", "br"},
                               {"margin", 30},
                               {"pos_mode", "grid"},
                               {"custom_pos", centre}};
        };
        const auto free_text = [&](const QString& font) {
            return QJsonObject{{"enabled", false},
                               {"content", ""},
                               {"font_path", font},
                               {"font_size", 60},
                               {"color", QJsonArray{255, 0, 0}},
                               {"shadow", false},
                               {"bold", false},
                               {"italic", false},
                               {"rotation", 0},
                               {"position", "tl"},
                               {"margin", 20},
                               {"pos_mode", "grid"},
                               {"custom_pos", centre}};
        };
        // Image watermark and sticker records have no font and no language-dependent field, so
        // their en and zh rows expect the same object.
        const QJsonObject image_wm{
            {"enabled", false}, {"path", ""},         {"scale_percent", 30},
            {"opacity", 80},    {"rotation", 0},      {"position", "br"},
            {"margin", 30},     {"pos_mode", "grid"}, {"custom_pos", centre}};
        const QJsonObject sticker{{"enabled", false},    {"path", ""},       {"scale_percent", 50},
                                  {"rotation", 0},       {"position", "cc"}, {"pos_mode", "grid"},
                                  {"custom_pos", centre}};
        // Without the preferred fonts, the first font that can write the interface's notice.
        QTest::newRow("text watermark en")
            << OverlayKind::TextWatermark << "en" << text_wm("© All Rights Reserved", latin);
        // In Chinese the notice text changes, and the default font moves to the CJK file because
        // the Latin one cannot write it.
        QTest::newRow("text watermark zh")
            << OverlayKind::TextWatermark << "zh" << text_wm("© 版权所有", cjk);
        QTest::newRow("free text en") << OverlayKind::FreeText << "en" << free_text(latin);
        QTest::newRow("free text zh") << OverlayKind::FreeText << "zh" << free_text(cjk);
        QTest::newRow("image watermark en") << OverlayKind::ImageWatermark << "en" << image_wm;
        QTest::newRow("image watermark zh") << OverlayKind::ImageWatermark << "zh" << image_wm;
        QTest::newRow("sticker en") << OverlayKind::Sticker << "en" << sticker;
        QTest::newRow("sticker zh") << OverlayKind::Sticker << "zh" << sticker;
    }
    // Builds a panel in the row's language and serialises what it would send before any user
    // input.
    void defaults() {
        QFETCH(OverlayKind, kind);
        QFETCH(QString, lang);
        QFETCH(QJsonObject, expected);
        i18n::use_language(lang);
        const auto panel = make_panel(kind, _fonts);
        const LayerParams p = panel->collect();
        const QJsonObject got = as_json(kind, p);
        // Keys are compared first, so an extra or missing field fails with the two key lists side
        // by side; the values are then compared one by one.
        QCOMPARE(got.keys(), expected.keys());
        for (const QString& key : expected.keys())
            QCOMPARE(got[key], expected[key]);
        // is_enabled must agree with the record's enabled field, so the checkbox and the sent
        // value cannot drift apart.
        QCOMPARE(panel->is_enabled(), expected["enabled"].toBool());
        // One vocabulary: what the parameter files read back is the same record.
        const OverlayParams back = params_json::params_from_json({{kind_id(kind), got}});
        QCOMPARE(as_json(kind, back.at(kind)), got);
    }

    // apply() is collect()'s twin: each row is applied over the one before, so every field
    // changes, the unit and the scale basis both ways.
    void apply_is_collects_twin_data() {
        QTest::addColumn<OverlayKind>("kind");
        QTest::addColumn<QList<LayerParams>>("records");
        const QString latin = _fonts_dir.filePath("Latin.ttf");
        const QString cjk = _fonts_dir.filePath("cjk.ttc");
        // The pixel-sized text record sets every field away from its default, including a free
        // position at (0.25, 0.8).
        LayerParams text_px;
        text_px.enabled = false;
        text_px.content = QStringLiteral("Ann {date}");
        text_px.font_path = cjk;
        text_px.font_size = 33;
        text_px.color = Rgb{10, 20, 30};
        text_px.shadow = true;
        text_px.opacity = 71;
        text_px.rotation = -30;
        text_px.tile = true;
        text_px.tile_spacing = 310;
        text_px.position = QStringLiteral("tl");
        text_px.margin = 44;
        text_px.pos_mode = QStringLiteral("custom");
        text_px.custom_pos = std::make_pair(0.25, 0.8);
        // The percent twin resets each pixel size it replaces and sets the matching percent field,
        // and it flips every flag.
        LayerParams text_percent = text_px;
        text_percent.enabled = true;
        text_percent.content = QStringLiteral("B");
        text_percent.font_path = latin;
        text_percent.font_size.reset();
        text_percent.font_size_percent = 3.25;
        text_percent.color = Rgb{200, 100, 0};
        text_percent.shadow = false;
        text_percent.opacity = 5;
        text_percent.rotation = 90;
        text_percent.tile = false;
        text_percent.tile_spacing.reset();
        text_percent.tile_spacing_percent = 12.5;
        text_percent.position = QStringLiteral("cr");
        text_percent.margin.reset();
        text_percent.margin_percent = 0.75;
        text_percent.pos_mode = QStringLiteral("grid");
        text_percent.custom_pos = std::make_pair(0.0, 1.0);
        QTest::newRow("text watermark")
            << OverlayKind::TextWatermark << QList<LayerParams>{text_px, text_percent, text_px};

        // Free text has no opacity or tiling, so those fields are cleared. Bold and italic are
        // added and swap between rows.
        const auto free_of = [](const LayerParams& t, bool bold, bool italic) {
            LayerParams f = t;
            f.opacity.reset();
            f.tile.reset();
            f.tile_spacing.reset();
            f.tile_spacing_percent.reset();
            f.bold = bold;
            f.italic = italic;
            return f;
        };
        QTest::newRow("free text")
            << OverlayKind::FreeText
            << QList<LayerParams>{free_of(text_px, true, false), free_of(text_percent, false, true),
                                  free_of(text_px, true, false)};

        // The image record sits at 120 % of the shorter side, above the sticker's ceiling of 100.
        LayerParams image;
        image.enabled = true;
        image.path = QStringLiteral("/x/logo.png");
        image.scale_percent = 120;
        image.scale_basis = relative_size::BASIS_SHORTER_SIDE;
        image.opacity = 40;
        image.rotation = 15;
        image.position = QStringLiteral("bc");
        image.margin = 7;
        image.pos_mode = QStringLiteral("custom");
        image.custom_pos = std::make_pair(0.1, 0.9);
        // Resetting scale_basis goes back to the default basis, and an empty path checks that an
        // unset file round-trips.
        LayerParams image_percent = image;
        image_percent.enabled = false;
        image_percent.path = QString();
        image_percent.scale_percent = 6;
        image_percent.scale_basis.reset();
        image_percent.opacity = 100;
        image_percent.rotation = -180;
        image_percent.position = QStringLiteral("tc");
        image_percent.margin.reset();
        image_percent.margin_percent = 2.5;
        image_percent.pos_mode = QStringLiteral("grid");
        image_percent.custom_pos = std::make_pair(0.5, 0.5);
        QTest::newRow("image watermark")
            << OverlayKind::ImageWatermark << QList<LayerParams>{image, image_percent, image};

        const auto sticker_of = [](LayerParams p) {
            p.opacity.reset();
            p.margin.reset();
            p.margin_percent.reset();
            // The sticker slider stops at 100, so 120 is clamped here. Stickers also carry no
            // opacity and no margin.
            p.scale_percent = std::min(*p.scale_percent, 100);
            return p;
        };
        QTest::newRow("sticker")
            << OverlayKind::Sticker
            << QList<LayerParams>{sticker_of(image), sticker_of(image_percent), sticker_of(image)};
    }
    // After each apply, collect must equal the record both as JSON and as a struct, so no field is
    // lost or added in either direction.
    void apply_is_collects_twin() {
        QFETCH(OverlayKind, kind);
        QFETCH(QList<LayerParams>, records);
        const auto panel = make_panel(kind, _fonts);
        QSignalSpy changed(panel.get(), &BasePanel::changed);
        for (const LayerParams& p : records) {
            panel->apply(p);
            QCOMPARE(as_json(kind, panel->collect()), as_json(kind, p));
            QVERIFY(panel->collect() == p);
        }
        // apply is silent: none of the three calls emits changed.
        QCOMPARE(changed.count(), 0);
        // The grid lights no cell while the layer sits at a free position.
        QCOMPARE(panel->lbl_free_pos->isVisibleTo(panel.get()),
                 records.back().pos_mode == QStringLiteral("custom"));
    }

    // With no fonts the combo has no selection (index -1), and both text panels send no font_path
    // at all.
    void empty_font_list_sends_no_font() {
        TextWatermarkPanel text({});
        FreeTextPanel free({});
        QCOMPARE(text.cmb_font->currentIndex(), -1);
        QVERIFY(!text.collect().font_path);
        QVERIFY(!free.collect().font_path);
    }

    // Two preferred entries are appended after the test fonts. Each panel picks its own preferred
    // entry over earlier list positions, and the combo shows that entry's name.
    void preferred_font_wins() {
        const fonts::FontList list =
            _fonts + fonts::FontList{{"黑体", "/f/simhei.ttf"}, {"微软雅黑", "/f/msyh.ttc"}};
        TextWatermarkPanel text(list);
        FreeTextPanel free(list);
        QCOMPARE(*text.collect().font_path, QStringLiteral("/f/msyh.ttc"));
        QCOMPARE(*free.collect().font_path, QStringLiteral("/f/simhei.ttf"));
        QCOMPARE(text.cmb_font->currentText(), QStringLiteral("微软雅黑"));
    }

    // Watermark text is capped at 50 code points and free text at 100. A line break counts as one,
    // and a character outside the BMP counts once and is kept or dropped whole.
    void content_cut_data() {
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("watermark 50 kept") << false << text_of(50) << text_of(50);
        QTest::newRow("watermark 51 cut") << false << text_of(51) << text_of(50);
        QTest::newRow("watermark line break counts once")
            << false << text_of(49) + "\nxy" << text_of(49) + "\n";
        // A wide character at place 50 survives the cut, even though the kept text is then 51
        // UTF-16 units.
        QTest::newRow("watermark wide 50th kept whole")
            << false << text_of(52, {50}) << text_of(50, {50});
        // Here the wide character is the 51st code point, so it is dropped entirely and no half of
        // it remains.
        QTest::newRow("watermark wide 51st dropped whole")
            << false << text_of(51, {51}) << text_of(50);
        QTest::newRow("watermark wide ones count once")
            << false << text_of(50, {1, 2, 3}) << text_of(50, {1, 2, 3});
        QTest::newRow("free 100 kept") << true << text_of(100) << text_of(100);
        QTest::newRow("free 120 pasted") << true << text_of(120) << text_of(100);
        QTest::newRow("free wide 100th kept whole")
            << true << text_of(101, {100}) << text_of(100, {100});
    }
    // The default notice is cleared first, so the inserted text is the whole content. The cut
    // happens on insert, and collect sends the cut text.
    void content_cut() {
        QFETCH(bool, free);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        std::unique_ptr<TextPanel> panel;
        if (free)
            panel = std::make_unique<FreeTextPanel>(_fonts);
        else
            panel = std::make_unique<TextWatermarkPanel>(_fonts);
        panel->edt_content->clear();
        QSignalSpy spy(panel.get(), &BasePanel::changed);
        panel->edt_content->insertPlainText(typed);
        QCOMPARE(panel->edt_content->toPlainText(), kept);
        QCOMPARE(*panel->collect().content, kept);
        // At least one change is expected, because the insert may emit more than once.
        QVERIFY(spy.count() >= 1);
    }

    // At the cap, an extra key press is undone and the first 50 characters stay, yet changed still
    // fires exactly once.
    void typing_past_the_limit_keeps_the_first_chars() {
        TextWatermarkPanel panel(_fonts);
        panel.edt_content->setPlainText(text_of(50));
        panel.edt_content->moveCursor(QTextCursor::End);
        QSignalSpy spy(&panel, &BasePanel::changed);
        QTest::keyClick(panel.edt_content, Qt::Key_Z);
        QCOMPARE(panel.edt_content->toPlainText(), text_of(50));
        QCOMPARE(spy.count(), 1);
        QVERIFY(panel.is_enabled());
    }

    // Free text switches itself on when content with a visible character arrives.
    void free_text_enables_itself_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("changes");
        // Ticking the box emits once, the content handler once more.
        QTest::newRow("text enables") << "hello" << true << 2;
        // Whitespace alone leaves it off, so the only change is the one from the content handler.
        QTest::newRow("blanks and line breaks do not") << " \n\t \n" << false << 1;
        QTest::newRow("wide character enables") << "\U0001F600" << true << 2;
    }
    void free_text_enables_itself() {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(int, changes);
        FreeTextPanel panel(_fonts);
        QSignalSpy spy(&panel, &BasePanel::changed);
        panel.edt_content->insertPlainText(typed);
        QCOMPARE(panel.is_enabled(), enabled);
        QCOMPARE(spy.count(), changes);
    }

    // Enabling only goes one way: clearing free text keeps it on, and the watermark stays on with
    // an empty notice, sending an empty string.
    void enable_rules_when_text_is_deleted() {
        FreeTextPanel free(_fonts);
        free.edt_content->insertPlainText("caption");
        QVERIFY(free.is_enabled());
        free.edt_content->clear();
        QVERIFY(free.is_enabled()); // deleting never disables
        TextWatermarkPanel text(_fonts);
        text.edt_content->clear();
        QVERIFY(text.is_enabled()); // an empty notice keeps the layer switched on
        QCOMPARE(*text.collect().content, QString());
    }

    // Each image panel runs through five cases. changes counts one signal per flipped checkbox
    // plus one per path edit.
    void pick_and_clear_data() {
        QTest::addColumn<OverlayKind>("kind");
        QTest::addColumn<bool>("start_enabled");
        QTest::addColumn<QString>("start_path");
        QTest::addColumn<QString>("action"); // pick, cancel or clear
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("changes");
        for (OverlayKind kind : {OverlayKind::ImageWatermark, OverlayKind::Sticker}) {
            const QByteArray k = kind_id(kind).toLatin1();
            // Picking in a disabled panel sets the path and ticks the box: two changes.
            QTest::addRow("%s pick in a disabled panel", k.data())
                << kind << false << ""
                << "pick" << true << "/new.png" << 2;
            // The panel is already enabled, so only the path changes: one change.
            QTest::addRow("%s pick in an enabled panel", k.data())
                << kind << true << "/old.png"
                << "pick" << true << "/new.png" << 1;
            // On cancel the stub returns an empty string, and path, state and counter all stay as
            // they were.
            QTest::addRow("%s cancel", k.data()) << kind << false << "/old.png"
                                                 << "cancel" << false << "/old.png" << 0;
            // Clearing empties the path and unticks the box: two changes.
            QTest::addRow("%s clear an enabled panel", k.data()) << kind << true << "/old.png"
                                                                 << "clear" << false << "" << 2;
            // Clearing an empty, disabled panel still emits once.
            QTest::addRow("%s clear an empty panel", k.data()) << kind << false << ""
                                                               << "clear" << false << "" << 1;
        }
    }
    void pick_and_clear() {
        QFETCH(OverlayKind, kind);
        QFETCH(bool, start_enabled);
        QFETCH(QString, start_path);
        QFETCH(QString, action);
        QFETCH(bool, enabled);
        QFETCH(QString, path);
        QFETCH(int, changes);
        // Image panels ignore the font list, so an empty one is passed.
        const auto base = make_panel(kind, {});
        auto* panel = static_cast<ImageFilePanel*>(base.get());
        panel->chk_enable->setChecked(start_enabled);
        panel->edt_path->setText(start_path);
        // A free position is set first, so the test can check that picking or clearing leaves
        // placement alone.
        panel->set_custom_pos(0.2, 0.3);
        QString title, filter;
        // Replaces the file dialog; the stub records the title and filter and answers according to
        // the row's action.
        dialogs::seam().open_file = [&](QWidget* parent, const QString& t, const QString& dir,
                                        const QString& f) {
            title = t;
            filter = f;
            // QCOMPARE and QVERIFY return from their enclosing function on failure, and this stub
            // must return a QString. The checks therefore run in a void lambda, and QTest still
            // records any failure.
            [&] {
                QCOMPARE(parent, panel);
                QVERIFY(dir.isEmpty());
            }();
            // Only "pick" yields a file. Cancel gets an empty string, which the panel treats as no
            // choice.
            return action == "pick" ? QStringLiteral("/new.png") : QString();
        };
        QSignalSpy spy(panel, &BasePanel::changed);
        (action == "clear" ? panel->btn_clear : panel->btn_pick)->click();
        QCOMPARE(panel->is_enabled(), enabled);
        QCOMPARE(panel->edt_path->text(), path);
        QCOMPARE(spy.count(), changes);
        QCOMPARE(panel->pos_mode(), QStringLiteral("custom")); // placement untouched
        // Clearing never opens the dialog, so title and filter are checked only for pick and
        // cancel.
        if (action != "clear") {
            const bool image = kind == OverlayKind::ImageWatermark;
            QCOMPARE(title, QString(image ? "Choose image watermark" : "Choose sticker image"));
            QCOMPARE(filter,
                     QString(image ? "Images (*.png *.jpg *.jpeg *.bmp *.svg)"
                           : "PNG or SVG image (*.png *.svg)"));
        }
    }

    // Blanks and the line break around the chosen path are trimmed, while the inner space is kept.
    void path_sent_without_surrounding_blanks() {
        StickerPanel panel;
        dialogs::seam().open_file = [](QWidget*, const QString&, const QString&, const QString&) {
            return QStringLiteral("  /a b.png \n");
        };
        panel.btn_pick->click();
        QCOMPARE(*panel.collect().path, QStringLiteral("/a b.png"));
    }

    // text is the upper-case hex of the colour, and ink is the label colour chosen for contrast
    // against it.
    void color_button_look_data() {
        QTest::addColumn<Rgb>("rgb");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ink");
        QTest::newRow("white") << Rgb{255, 255, 255} << "#FFFFFF"
                               << "#000000";
        QTest::newRow("red") << Rgb{255, 0, 0} << "#FF0000"
                             << "#FFFFFF";
        QTest::newRow("green") << Rgb{0, 255, 0} << "#00FF00"
                               << "#000000";
        // Grey 140 gets white ink, but raising red by one to 141 gets black. Likewise green
        // 0,255,0 is light enough for black ink, while pure red is not.
        QTest::newRow("luminance 140 gives white") << Rgb{140, 140, 140} << "#8C8C8C"
                                                   << "#FFFFFF";
        QTest::newRow("just above 140") << Rgb{141, 140, 140} << "#8D8C8C"
                                        << "#000000";
        // Each component is padded to two hex digits: 1 becomes 01, 10 becomes 0A and 171 becomes
        // AB.
        QTest::newRow("small components padded") << Rgb{1, 10, 171} << "#010AAB"
                                                 << "#FFFFFF";
    }
    void color_button_look() {
        QFETCH(Rgb, rgb);
        QFETCH(QString, text);
        QFETCH(QString, ink);
        ColorButton b(rgb);
        QCOMPARE(b.text(), text);
        // The swatch has a fixed 52×26 size.
        QCOMPARE(b.size(), QSize(52, 26));
        // Polishing applies the style, so the palette checks see the colours the button really
        // uses.
        b.ensurePolished();
        QCOMPARE(b.palette().color(QPalette::Button), QColor(text));
        QCOMPARE(b.palette().color(QPalette::ButtonText), QColor(ink));
        // The colour dialog is the button's child; the swatch's look must stay on the button.
        QDialog dialog(&b);
        // A dialog parented to the button, with its own button, must not pick up the swatch
        // colours.
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        dialog.ensurePolished();
        ok->ensurePolished();
        QVERIFY(ok->palette().color(QPalette::Button) != QColor(text));
        QVERIFY(dialog.palette().color(QPalette::Window) != QColor(text));
    }

    void color_button_pick_data() {
        QTest::addColumn<QColor>("answer"); // invalid = cancelled
        QTest::addColumn<Rgb>("value");
        QTest::addColumn<int>("changes");
        QTest::newRow("cancel") << QColor() << Rgb{10, 20, 30} << 0;
        // Confirming the unchanged colour still emits changed once.
        QTest::newRow("same colour still emits") << QColor(10, 20, 30) << Rgb{10, 20, 30} << 1;
        // Alpha is discarded, and only the RGB part is stored.
        QTest::newRow("alpha dropped") << QColor(200, 100, 50, 7) << Rgb{200, 100, 50} << 1;
    }
    void color_button_pick() {
        QFETCH(QColor, answer);
        QFETCH(Rgb, value);
        QFETCH(int, changes);
        ColorButton b({10, 20, 30});
        QColor initial;
        QString title;
        // The stubbed colour dialog records the starting colour and title and returns the row's
        // answer.
        dialogs::seam().color = [&](QWidget*, const QColor& c, const QString& t) {
            initial = c;
            title = t;
            return answer;
        };
        QSignalSpy spy(&b, &ColorButton::changed);
        b.click();
        QCOMPARE(initial, QColor(10, 20, 30));
        QCOMPARE(title, QStringLiteral("Pick a color"));
        QCOMPARE(b.value(), value);
        QCOMPARE(spy.count(), changes);
        // The label must match hex_text of the final value, including after cancel.
        QCOMPARE(b.text(), ColorButton::hex_text(value));
    }

    // set_value ignores unknown keys and the empty string, keeping the previous cell, and it never
    // emits. Only clicks emit, carrying the chosen key.
    void position_grid_values() {
        PositionGrid grid("bc");
        QCOMPARE(grid.value(), QStringLiteral("bc"));
        QVERIFY(grid.buttons["bc"]->isChecked());
        QSignalSpy spy(&grid, &PositionGrid::changed);
        grid.set_value("xx");
        grid.set_value("");
        QCOMPARE(grid.value(), QStringLiteral("bc"));
        QVERIFY(grid.buttons["bc"]->isChecked());
        grid.set_value("tl");
        QVERIFY(grid.buttons["tl"]->isChecked());
        QCOMPARE(spy.count(), 0);
        grid.buttons["tl"]->click(); // the selected cell emits too
        grid.buttons["cr"]->click();
        // Two clicks give two signals, including the click on the cell that was already selected.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy[0][0].toString(), QStringLiteral("tl"));
        QCOMPARE(grid.value(), QStringLiteral("cr"));
        // Tooltips spell the cell out in words.
        QCOMPARE(grid.buttons["cr"]->toolTip(), QStringLiteral("Center-Right"));
    }

    void drag_then_grid_click() {
        ImageWatermarkPanel panel;
        QSignalSpy spy(&panel, &BasePanel::changed);
        // Custom positions are clamped to 0..1 on each axis, so (1.7, −0.2) becomes (1.0, 0.0).
        // The setter emits nothing.
        panel.set_custom_pos(1.7, -0.2);
        QCOMPARE(panel.pos_mode(), QStringLiteral("custom"));
        QCOMPARE(panel.custom_pos(), std::make_pair(1.0, 0.0));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(lit_cells(*panel.position), QStringList()); // the layer sits in no cell
        // The grid keeps "br" as its value even though no cell is lit.
        QCOMPARE(panel.position->value(), QStringLiteral("br"));
        QVERIFY(!panel.lbl_free_pos->isHidden());
        // The label shows each axis as a whole percentage.
        QCOMPARE(panel.lbl_free_pos->text(), QStringLiteral("Free position: 100%, 0%"));
        panel.set_custom_pos(0.384, 0.455);
        // 0.384 shows as 38 % and 0.455 as 46 %, while the stored pair keeps full precision, as
        // checked below.
        QCOMPARE(panel.lbl_free_pos->text(), QStringLiteral("Free position: 38%, 46%"));
        QCOMPARE(*panel.collect().pos_mode, QStringLiteral("custom"));
        // The selected cell takes the layer back to the grid; the dragged place stays recorded.
        panel.position->buttons["br"]->click();
        // The click emits once and switches pos_mode to grid, while custom_pos keeps the last
        // dragged place.
        QCOMPARE(spy.count(), 1);
        const LayerParams p = panel.collect();
        QCOMPARE(*p.pos_mode, QStringLiteral("grid"));
        QCOMPARE(*p.position, QStringLiteral("br"));
        QCOMPARE(*p.custom_pos, std::make_pair(0.384, 0.455));
        QVERIFY(panel.lbl_free_pos->isHidden());
        QCOMPARE(lit_cells(*panel.position), QStringList{"br"});

        // Free again, another cell: that one lights; a cell set meanwhile waits unlit.
        panel.set_custom_pos(0.2, 0.2);
        // set_value while the layer is free leaves every cell unlit.
        panel.position->set_value("bc");
        QCOMPARE(lit_cells(*panel.position), QStringList());
        // A click lights the clicked cell and sends its key.
        panel.position->buttons["tl"]->click();
        QCOMPARE(lit_cells(*panel.position), QStringList{"tl"});
        QCOMPARE(*panel.collect().position, QStringLiteral("tl"));
        // Once placement is back on the grid, set_value lights its cell at once.
        panel.set_placement("grid", 0.5, 0.5);
        panel.position->set_value("bc");
        QCOMPARE(lit_cells(*panel.position), QStringList{"bc"});
    }

    void silent_setters_emit_nothing_data() {
        QTest::addColumn<OverlayKind>("kind");
        // One row per overlay kind.
        for (OverlayKind kind : ALL_KINDS)
            QTest::newRow(kind_id(kind).toLatin1()) << kind;
    }
    // These are the setters the canvas uses: they change controls without emitting changed,
    // cutting text or enabling the layer.
    void silent_setters_emit_nothing() {
        QFETCH(OverlayKind, kind);
        const auto panel = make_panel(kind, _fonts);
        QSignalSpy spy(panel.get(), &BasePanel::changed);
        panel->set_rotation(-45);
        QCOMPARE(panel->spin_rotation->value(), -45);
        if (auto* text = dynamic_cast<TextPanel*>(panel.get())) {
            text->set_font_size(123);
            // 80 code points with a wide last one is over either cap, yet the text is kept whole
            // because set_content does not cut.
            text->set_content(text_of(80, {80}));
            QCOMPARE(text->spin_size->value(), 123);
            // No cut and no enabling by the silent setter.
            QCOMPARE(*text->collect().content, text_of(80, {80}));
            // The watermark starts on and free text starts off, and set_content changes neither.
            QCOMPARE(text->is_enabled(), kind == OverlayKind::TextWatermark);
        } else {
            // The scale label follows the slider even when the scale is set silently.
            auto* image = static_cast<ImageFilePanel*>(panel.get());
            image->set_scale(77);
            QCOMPARE(image->slider_scale->value(), 77);
            QCOMPARE(image->lbl_scale->text(), QStringLiteral("77"));
        }
        QCOMPARE(panel->pos_mode(), QStringLiteral("grid"));
        // A free position recorded silently is sent exactly as given.
        panel->set_custom_pos(0.25, 0.75);
        QCOMPARE(*panel->collect().custom_pos, std::make_pair(0.25, 0.75));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(*panel->collect().rotation, -45.0);
    }

    // A long content set silently is cut by the next typed edit. After Backspace 79 characters
    // remain, and the cap then leaves 50.
    void next_typed_change_cuts_a_long_set_content() {
        TextWatermarkPanel panel(_fonts);
        panel.set_content(text_of(80));
        panel.edt_content->moveCursor(QTextCursor::End);
        QTest::keyClick(panel.edt_content, Qt::Key_Backspace);
        QCOMPARE(panel.edt_content->toPlainText(), text_of(50));
    }

    // Each control below emits changed once per change, as the counts show.
    void value_controls_emit_changed() {
        TextWatermarkPanel text(_fonts);
        FreeTextPanel free(_fonts);
        ImageWatermarkPanel image;
        QSignalSpy text_spy(&text, &BasePanel::changed);
        QSignalSpy free_spy(&free, &BasePanel::changed);
        QSignalSpy image_spy(&image, &BasePanel::changed);
        // Index 1 is the CJK font. Eight controls change here, giving eight signals.
        text.cmb_font->setCurrentIndex(1);
        text.spin_size->setValue(90);
        text.slider_opacity->setValue(10);
        text.chk_tile->setChecked(true);
        text.spin_spacing->setValue(300);
        text.spin_margin->setValue(5);
        text.spin_rotation->setValue(3);
        text.chk_enable->setChecked(false);
        QCOMPARE(text_spy.count(), 8);
        free.chk_bold->setChecked(true);
        free.chk_italic->setChecked(true);
        free.spin_margin->setValue(64);
        QCOMPARE(free_spy.count(), 3);
        QCOMPARE(*free.collect().margin, 64);
        // 120 lies inside the image slider's range of 5 to 200.
        image.slider_scale->setValue(120);
        image.slider_opacity->setValue(5);
        QCOMPARE(image.lbl_scale->text(), QStringLiteral("120"));
        QCOMPARE(image_spy.count(), 2);
        // A tiled notice has no place: position and margin are off, their values still sent.
        QVERIFY(!text.position->isEnabled() && !text.spin_margin->isEnabled());
        // The percent margin is disabled while tiling, too.
        QVERIFY(!text.spin_margin_percent->isEnabled());
        QVERIFY(text.spin_spacing->isEnabled() && text.spin_rotation->isEnabled());
        const LayerParams p = text.collect();
        QCOMPARE(*p.tile, true);
        QCOMPARE(*p.margin, 5);
        QCOMPARE(*p.position, QStringLiteral("br"));
        // Unticking tiling enables position and margin again. p was collected before that, with
        // the CJK font chosen.
        text.chk_tile->setChecked(false);
        QVERIFY(text.position->isEnabled() && text.spin_margin->isEnabled());
        QCOMPARE(*p.font_path, _fonts[1].path);
        QCOMPARE(*free.collect().bold, true);
    }

    // "px / % of photo" carries every size over for the selected photo, so nothing moves; the
    // record then sends the percentages in place of their pixel twins.
    void unit_switch_converts_for_the_photo() {
        // On a 3000×2000 photo, the percentages below are of the shorter side, 2000 px.
        TextWatermarkPanel text(_fonts);
        text.set_photo_size({3000, 2000});
        QSignalSpy spy(&text, &BasePanel::changed);
        // Switching to percent emits a single change.
        text.cmb_unit->setCurrentIndex(1);
        QCOMPARE(spy.count(), 1);
        LayerParams p = text.collect();
        QVERIFY(!p.font_size && !p.margin && !p.tile_spacing);
        QCOMPARE(p.font_size_percent, std::optional(4.0));     // 80 of 2000 px
        QCOMPARE(p.margin_percent, std::optional(1.5));        // 30
        QCOMPARE(p.tile_spacing_percent, std::optional(10.0)); // 200
        QVERIFY(text.spin_size_percent->isVisibleTo(&text) && !text.spin_size->isVisibleTo(&text));
        // 3.33 % of 2000 px is 66.6 px. Switching back rounds it to 67 and clears the percent
        // field.
        text.spin_size_percent->setValue(3.33);
        text.cmb_unit->setCurrentIndex(0);
        p = text.collect();
        QCOMPARE(p.font_size, std::optional(67)); // 66.6 px
        QVERIFY(!p.font_size_percent);

        ImageWatermarkPanel image;
        image.set_photo_size({3000, 2000});
        // Moving the basis to the shorter side keeps the logo's size: 900 px is 45 % of the 2000
        // px side. The label follows.
        image.cmb_basis->setCurrentIndex(1);
        p = image.collect();
        QCOMPARE(p.scale_basis, std::optional<QString>("shorter_side"));
        QCOMPARE(p.scale_percent, std::optional(45)); // 900 px: 30 % of the width
        QCOMPARE(image.lbl_scale->text(), QStringLiteral("45"));
        image.cmb_unit->setCurrentIndex(1);
        QCOMPARE(image.collect().margin_percent, std::optional(1.5));
        FreeTextPanel free(_fonts);
        // A 20 px margin on a 6000×4000 photo is converted against the 4000 px side.
        free.set_photo_size({6000, 4000});
        free.cmb_unit->setCurrentIndex(1);
        p = free.collect();
        QVERIFY(!p.margin);
        QCOMPARE(p.margin_percent, std::optional(0.5)); // 20 of 4000 px
        StickerPanel sticker;
        // The sticker has neither a unit switch nor a scale basis.
        QVERIFY(!sticker.cmb_unit);
        QVERIFY(!sticker.collect().scale_basis);
    }

    void shadow_box_sends_shadow() {
        TextWatermarkPanel text(_fonts);
        FreeTextPanel free(_fonts);
        // Both text panels share the shadow box: it is off by default and gives one change when
        // ticked.
        for (TextPanel* panel : std::initializer_list<TextPanel*>{&text, &free}) {
            QSignalSpy spy(panel, &BasePanel::changed);
            QCOMPARE(*panel->collect().shadow, false);
            panel->chk_shadow->setChecked(true);
            QCOMPARE(spy.count(), 1);
            QCOMPARE(*panel->collect().shadow, true);
        }
    }

    void token_menu_inserts_at_the_cursor() {
        FreeTextPanel panel(_fonts);
        panel.edt_content->setPlainText(QStringLiteral("© 2024"));
        QTextCursor cursor = panel.edt_content->textCursor();
        // The cursor goes after the first two characters, "© ", so the token lands inside the
        // text.
        cursor.setPosition(2);
        panel.edt_content->setTextCursor(cursor);
        // Ten tokens; each entry shows the token, two spaces and its meaning.
        const QList<QAction*> actions = panel.btn_token->menu()->actions();
        QCOMPARE(actions.size(), 10);
        QCOMPARE(actions[0]->text(), QStringLiteral("{name}  File name"));
        QSignalSpy spy(&panel, &BasePanel::changed);
        // The fourth entry inserts {date} at the cursor, and the rest of the text follows it.
        actions[3]->trigger();
        QCOMPARE(panel.edt_content->toPlainText(), QStringLiteral("© {date}2024"));
        QVERIFY(spy.count() >= 1);
        QVERIFY(panel.is_enabled()); // as typing does
    }

    // The counter stays hidden until the text nears the cap. A watermark shows it from 40 of 50;
    // free text hides it at 89 and shows it at 95 of 100.
    void length_counter_near_the_limit_data() {
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // empty: hidden
        QTest::newRow("watermark 39") << false << text_of(39) << "";
        QTest::newRow("watermark 40") << false << text_of(40) << "40 / 50";
        QTest::newRow("watermark full") << false << text_of(50) << "50 / 50";
        // The count is in code points: 45 characters with two wide ones are 47 UTF-16 units, but
        // the counter shows 45.
        QTest::newRow("code points counted") << false << text_of(45, {1, 2}) << "45 / 50";
        QTest::newRow("free 89") << true << text_of(89) << "";
        QTest::newRow("free 95") << true << text_of(95) << "95 / 100";
    }
    void length_counter_near_the_limit() {
        QFETCH(bool, free);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        std::unique_ptr<TextPanel> panel;
        if (free)
            panel = std::make_unique<FreeTextPanel>(_fonts);
        else
            panel = std::make_unique<TextWatermarkPanel>(_fonts);
        panel->edt_content->setPlainText(text);
        QCOMPARE(panel->lbl_count->isHidden(), shown.isEmpty());
        if (!shown.isEmpty()) QCOMPARE(panel->lbl_count->text(), shown);
    }

    // When the font lacks characters, a dim notice names them and the font drawn in their place.
    void missing_glyph_warning() {
        TextWatermarkPanel panel(_fonts); // the Latin font
        QVERIFY(panel.lbl_glyphs->isHidden());
        // The Latin font cannot write the CJK characters. The notice lists 版 once even though it
        // appears twice.
        panel.edt_content->setPlainText(QStringLiteral("© 版权 版"));
        QVERIFY(!panel.lbl_glyphs->isHidden());
        QCOMPARE(panel.lbl_glyphs->text(),
                 QStringLiteral("The font has no 版权: drawn with %1").arg(_fonts[1].name));
        // Drawn all the same: a notice, not the warning's red.
        QCOMPARE(panel.lbl_glyphs->property("cssClass").toString(), QStringLiteral("dim"));
        // Choosing the CJK font hides the notice, and going back to the Latin font shows it again.
        panel.cmb_font->setCurrentIndex(1);
        QVERIFY(panel.lbl_glyphs->isHidden());
        panel.cmb_font->setCurrentIndex(0);
        QVERIFY(!panel.lbl_glyphs->isHidden());
        // The silent setter also re-checks coverage, so Latin-only text hides the notice.
        panel.set_content(QStringLiteral("© Studio")); // the canvas's silent setter
        QVERIFY(panel.lbl_glyphs->isHidden());
    }

    void font_entries_drawn_in_their_face() {
        TextWatermarkPanel panel(_fonts);
        // Entries are named by the font's family name.
        QCOMPARE(panel.cmb_font->itemText(0), QStringLiteral("DejaVu Sans"));
        // The faces reach the list when it opens, not at start-up.
        QVERIFY(!panel.cmb_font->itemData(0, Qt::FontRole).isValid());
        // The panel must be shown before the popup can open, and opening it loads each entry's
        // face.
        panel.show();
        panel.cmb_font->showPopup();
        const QFont face = panel.cmb_font->itemData(0, Qt::FontRole).value<QFont>();
        QCOMPARE(face.families(), QStringList{QStringLiteral("DejaVu Sans")});
        // Family and style come from the font file itself.
        QCOMPARE(face.styleName(), QStringLiteral("Book"));
    }

    void ranges_and_suffixes() {
        TextWatermarkPanel text(_fonts);
        ImageWatermarkPanel image;
        StickerPanel sticker;
        // Ranges: size 8..200 px, rotation −180..180°, spacing 50..500, image scale 5..200 and
        // sticker scale 5..100.
        QCOMPARE(std::make_pair(text.spin_size->minimum(), text.spin_size->maximum()),
                 std::make_pair(8, 200));
        // In pixels, as the unit switch says.
        QCOMPARE(text.spin_size->suffix(), QStringLiteral(" px"));
        QCOMPARE(text.cmb_unit->currentText(), QStringLiteral("px"));
        QCOMPARE(text.spin_rotation->suffix(), QStringLiteral(" °"));
        QCOMPARE(std::make_pair(text.spin_rotation->minimum(), text.spin_rotation->maximum()),
                 std::make_pair(-180, 180));
        QCOMPARE(std::make_pair(text.spin_spacing->minimum(), text.spin_spacing->maximum()),
                 std::make_pair(50, 500));
        QCOMPARE(text.spin_margin->suffix(), QStringLiteral(" px"));
        QCOMPARE(std::make_pair(image.slider_scale->minimum(), image.slider_scale->maximum()),
                 std::make_pair(5, 200));
        QCOMPARE(std::make_pair(sticker.slider_scale->minimum(), sticker.slider_scale->maximum()),
                 std::make_pair(5, 100));
        // The image scale label shows the default 30 from construction, before the slider ever
        // moves.
        QCOMPARE(image.lbl_scale->text(), QStringLiteral("30")); // before any user action
        QVERIFY(image.edt_path->isReadOnly());
        // The content editor is capped at 56 px high.
        QCOMPARE(text.edt_content->maximumHeight(), 56);
    }

    void window_stacks_panels_and_marks_enabled_layers() {
        MainWindow w;
        // Stack pages come in menu order: text watermark, image watermark, sticker, free text.
        const QList<QWidget*> panels{w.layers->panel_text, w.layers->panel_image, w.layers->panel_sticker, w.layers->panel_free};
        for (int i = 0; i < panels.size(); ++i)
            QCOMPARE(w.layers->stack->widget(i), panels[i]);
        const auto texts = [&] {
            QStringList t;
            for (QPushButton* b : w.layers->menu_buttons)
                t << b->text();
            return t;
        };
        // An enabled layer's button ends with two spaces and a dot. By default only the text
        // watermark is on.
        QCOMPARE(texts(), (QStringList{"Text Watermark  ●", "Image Watermark", "Sticker Overlay",
                                       "Free Text"}));
        // Typing enables free text and unticking disables the watermark, so the dot moves between
        // buttons.
        w.layers->panel_free->edt_content->insertPlainText("hi"); // enables itself
        w.layers->panel_text->chk_enable->setChecked(false);
        QCOMPARE(texts(), (QStringList{"Text Watermark", "Image Watermark", "Sticker Overlay",
                                       "Free Text  ●"}));
    }

    // The untouched window, saved as a parameter file, stamps the notice at the bottom right.
    void untouched_window_renders_the_notice_bottom_right_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("english") << "en";
        QTest::newRow("chinese") << "zh";
    }
    void untouched_window_renders_the_notice_bottom_right() {
        QFETCH(QString, lang);
        i18n::use_language(lang);
        MainWindow w;
        // Collects all four panels as the window starts, as a saved parameter file would.
        const OverlayParams params{{OverlayKind::TextWatermark, w.layers->panel_text->collect()},
                                   {OverlayKind::ImageWatermark, w.layers->panel_image->collect()},
                                   {OverlayKind::Sticker, w.layers->panel_sticker->collect()},
                                   {OverlayKind::FreeText, w.layers->panel_free->collect()}};
        // The machine's fonts lack the preferred ones: the notice still gets real glyphs.
        const LayerParams notice = w.layers->panel_text->collect();
        // Whatever fonts the machine has, the default notice's font must cover the notice's text.
        QVERIFY(notice.font_path && fonts::covers_text(*notice.font_path, *notice.content));
        QTemporaryDir dir;
        QFile file(dir.filePath("params.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(params_json::params_to_json(params)).toJson());
        file.close();
        // A solid photo makes every changed pixel part of the rendered layers.
        const QImage photo = testutil::solid(2000, 1500, QColor(20, 40, 60));
        const QString in = testutil::save_png(photo, dir.filePath("in.png"));
        QProcess cli;
        cli.start(TESSARIN_CLI,
                  {"render", "--params", file.fileName(), in, dir.filePath("out.png")});
        // Allows one minute for the render.
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        // Converted to RGB32 so its pixels compare directly with the in-memory source.
        const QImage out = QImage(dir.filePath("out.png")).convertToFormat(QImage::Format_RGB32);
        // Bounding rectangle of every pixel that differs from the source, grown one pixel at a
        // time with |=.
        QRect ink;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (out.pixel(x, y) != photo.pixel(x, y)) ink |= QRect(x, y, 1, 1);
        // The notice must leave visible pixels.
        QVERIFY(!ink.isEmpty());
        // Grid cell "br" with margin 30: the block ends 30 pixels from the right and bottom.
        QVERIFY2(ink.left() > 1000 && ink.top() > 1125, qPrintable(QDebug::toString(ink)));
        // The right edge must fall before 2000 − 30 = 1970 and within 30 px of it. The block must
        // also start right of the middle and below three quarters of the height (1125 =
        // 0.75×1500).
        QVERIFY2(ink.right() < 1970 && ink.right() > 1940, qPrintable(QDebug::toString(ink)));
        // The bottom edge must fall before 1500 − 30 = 1470 and within 40 px of it.
        QVERIFY2(ink.bottom() < 1470 && ink.bottom() > 1430, qPrintable(QDebug::toString(ink)));
    }
};

TESSARIN_TEST_MAIN(TestPanels)
#include "tst_panels.moc"
