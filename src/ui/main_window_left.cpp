// SPDX-License-Identifier: MIT
// Left column: feature menu, panel stack and the output settings.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "ui/dialogs.h"
#include "ui/elided_line_edit.h"
#include "ui/image_panels.h"
#include "ui/text_panels.h"
#include "ui/token_menu.h"
#include "ui/wheel_guard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Each section heading is a label owned by the given parent and set apart from other labels only
// by its object name.
QLabel* section_title(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName("PanelTitle");
    return l;
}

// Items as (catalogue key, data id).
QComboBox* id_combo(std::initializer_list<std::pair<const char*, const char*>> items,
                    QWidget* parent) {
    // Each entry shows the translated text of its key and carries the untranslated id as its data.
    // Code that reads currentData() compares against these ids, so the shown text can follow the
    // language without changing those tests; the format and naming checks below work this way.
    auto* c = new QComboBox(parent);
    for (const auto& [key, id] : items)
        c->addItem(i18n::tr(key), QString::fromLatin1(id));
    return c;
}

} // namespace

// The menu buttons and the stack pages are both built by walking MENU_ITEMS in the same order, so
// button id i and page i always belong to the same layer kind. _switch_panel(i) relies on that
// match.
QWidget* MainWindow::_build_left(const fonts::FontList& fonts) {
    auto* left = new QFrame(this);
    left->setObjectName("LeftPanel");
    left->setFixedWidth(320);
    auto* v = new QVBoxLayout(left);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(6);

    v->addWidget(section_title(i18n::tr("grp_features"), left));
    // Exclusive: checking one menu button unchecks the one before, so exactly one panel is marked
    // as open.
    _menu_group = new QButtonGroup(this);
    _menu_group->setExclusive(true);
    for (int i = 0; i < int(main_window::MENU_ITEMS.size()); ++i) {
        auto* b = new QPushButton(i18n::tr(main_window::MENU_ITEMS[i].label_key), left);
        b->setProperty("cssClass", "menu");
        b->setCheckable(true);
        _menu_group->addButton(b, i);
        // The index is captured by value, so each button opens its own page and not the last value
        // of the loop.
        connect(b, &QPushButton::clicked, this, [this, i] { _switch_panel(i); });
        _menu_buttons.append(b);
        v->addWidget(b);
    }
    // This must agree with stack->setCurrentIndex(0) further down, and MENU_ITEMS must not be
    // empty for first() to have a button to check.
    _menu_buttons.first()->setChecked(true);

    v->addWidget(section_title(i18n::tr("grp_params"), left));
    stack = new QStackedWidget(left);
    for (const main_window::MenuItem& item : main_window::MENU_ITEMS) {
        BasePanel* panel = nullptr;
        // Each kind gets its panel stored both in its named member and in the kind map. The two
        // text kinds receive the font list; the image kinds do not.
        switch (item.kind) {
        case OverlayKind::TextWatermark:
            panel = panel_text = new TextWatermarkPanel(fonts);
            break;
        case OverlayKind::ImageWatermark:
            panel = panel_image = new ImageWatermarkPanel;
            break;
        case OverlayKind::Sticker:
            panel = panel_sticker = new StickerPanel;
            break;
        case OverlayKind::FreeText:
            panel = panel_free = new FreeTextPanel(fonts);
            break;
        }
        // _panel_of() reads this map with at(), which throws for any kind that was never stored
        // here.
        _panel_by_kind[item.kind] = panel;
        // Any change in any panel only schedules a preview refresh, so a burst of edits leads to
        // one refresh rather than one per change.
        connect(panel, &BasePanel::changed, this, &MainWindow::schedule_preview);
        auto* scroll = new QScrollArea(stack);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Each panel gets its own scroll area, resizable so the panel follows the column's width.
        // Scroll areas are added in menu order, keeping page index equal to menu index.
        scroll->setWidget(panel);
        wheel_guard::install(panel);
        panel->setAutoFillBackground(false); // let the themed viewport show through
        stack->addWidget(scroll);
    }
    stack->setCurrentIndex(0);
    // Stretch 1 gives the stack all spare height, while the output group below keeps only its own
    // size hint.
    v->addWidget(stack, 1);
    v->addWidget(_build_output_group());
    return left;
}

QWidget* MainWindow::_build_output_group() {
    auto* box = new QGroupBox(i18n::tr("grp_output"), this);
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(8, 14, 8, 8);
    outer->setSpacing(6);
    // Folded to one summary line, the group leaves its rows' height to the parameter panels on
    // short screens. Unfolded, only a small arrow on the title line folds it again, so the rows
    // keep their full height.
    btn_output_toggle = new QPushButton(box);
    btn_output_toggle->setProperty("cssClass", "flat");
    btn_output_toggle->setStyleSheet(QStringLiteral("text-align:left; padding:4px 2px;"));
    connect(btn_output_toggle, &QPushButton::clicked, this, [this] { _set_output_expanded(true); });
    outer->addWidget(btn_output_toggle);
    // The arrow is not placed in the layout: _place_output_fold sets its position on the title
    // line by hand.
    btn_output_fold = new QPushButton(QStringLiteral("▾"), box);
    btn_output_fold->setProperty("cssClass", "flat");
    btn_output_fold->setStyleSheet(QStringLiteral("padding:0px;"));
    btn_output_fold->setFixedSize(22, 18);
    btn_output_fold->setToolTip(i18n::tr("tip_output_fold"));
    connect(btn_output_fold, &QPushButton::clicked, this, [this] { _set_output_expanded(false); });
    // Kept for _open_output_where_it_fits and _place_output_fold. The window also filters events
    // for the box and for the summary button.
    _output_box = box;
    box->installEventFilter(this);
    btn_output_toggle->installEventFilter(this);
    _output_body = new QWidget(box);
    outer->addWidget(_output_body);
    auto* form = new QFormLayout(_output_body);
    form->setContentsMargins(0, 0, 0, 0);

    auto* dir_row = new QHBoxLayout;
    edt_outdir = new ElidedLineEdit(_output_body);
    edt_outdir->setText(_default_outdir());
    dir_row->addWidget(edt_outdir, 1);
    auto* browse = new QPushButton(i18n::tr("btn_browse"), _output_body);
    browse->setFixedWidth(52);
    // The theme's side padding would leave too little of the 52 pixels for "Browse".
    browse->setStyleSheet(QStringLiteral("padding-left:0px; padding-right:0px;"));
    connect(browse, &QPushButton::clicked, this, &MainWindow::choose_outdir);
    dir_row->addWidget(browse);
    form->addRow(i18n::tr("out_dir"), dir_row);

    // The ids are stored as data. The "pattern:" id is the one compared against
    // output_options::NAMING_PATTERN to decide whether the pattern row is shown.
    cmb_naming = id_combo({{"naming_suffix", "suffix"},
                           {"naming_prefix", "prefix"},
                           {"naming_sequence", "sequence"},
                           {"naming_custom", "pattern:"}}, // as output_options::NAMING_PATTERN
                          _output_body);
    form->addRow(i18n::tr("naming"), cmb_naming);
    _naming_pattern_row = new QWidget(_output_body);
    auto* pattern_row = new QHBoxLayout(_naming_pattern_row);
    pattern_row->setContentsMargins(0, 0, 0, 0);
    edt_naming_pattern = new QLineEdit(QStringLiteral("{name}_{seq:3}"), _naming_pattern_row);
    edt_naming_pattern->setToolTip(i18n::tr("tip_naming_pattern", QStringLiteral("{seq:3}")));
    pattern_row->addWidget(edt_naming_pattern, 1);
    // A picked token is inserted at the cursor, and the focus goes back to the field so the user
    // can keep typing.
    pattern_row->addWidget(make_token_button(_naming_pattern_row, [this](const QString& token) {
        edt_naming_pattern->insert(token);
        edt_naming_pattern->setFocus();
    }));
    // The whole row's width: the field column alone leaves the pattern a few characters.
    form->addRow(_naming_pattern_row);
    // Hidden from the start, since the combo opens on its first item, suffix; the connection below
    // shows the row only for the pattern id.
    _naming_pattern_row->hide();
    connect(cmb_naming, &QComboBox::currentIndexChanged, this, [this] {
        _naming_pattern_row->setVisible(cmb_naming->currentData() == output_options::NAMING_PATTERN);
    });

    cmb_format = id_combo({{"fmt_original", "original"},
                           {"fmt_jpeg", "jpeg"},
                           {"fmt_png", "png"},
                           {"fmt_webp", "webp"}},
                          _output_body);
    connect(cmb_format, &QComboBox::currentIndexChanged, this, &MainWindow::_on_format_changed);
    form->addRow(i18n::tr("out_format"), cmb_format);

    // Disabled at first because the format starts at "original". _on_format_changed enables it
    // only for jpeg and webp.
    spin_quality = new QSpinBox(_output_body);
    spin_quality->setRange(1, 100);
    spin_quality->setValue(90);
    spin_quality->setEnabled(false);
    form->addRow(i18n::tr("jpeg_quality"), spin_quality);

    cmb_dup =
        id_combo({{"dup_rename", "rename"}, {"dup_overwrite", "overwrite"}, {"dup_skip", "skip"}},
                 _output_body);
    form->addRow(i18n::tr("dup_policy"), cmb_dup);

    auto* metadata = new QVBoxLayout;
    metadata->setSpacing(2);
    chk_keep_metadata = new QCheckBox(i18n::tr("keep_metadata"), _output_body);
    chk_strip_gps = new QCheckBox(i18n::tr("strip_gps"), _output_body);
    // Metadata starts unchecked, so GPS stripping starts disabled and becomes usable only while
    // metadata is kept.
    chk_strip_gps->setEnabled(false);
    connect(chk_keep_metadata, &QCheckBox::toggled, chk_strip_gps, &QCheckBox::setEnabled);
    metadata->addWidget(chk_keep_metadata);
    metadata->addWidget(chk_strip_gps);
    form->addRow(i18n::tr("out_metadata"), metadata);
    chk_keep_structure = new QCheckBox(i18n::tr("lbl_keep_structure"), _output_body);
    chk_keep_structure->setToolTip(i18n::tr("tip_keep_structure"));
    form->addRow(QString(), chk_keep_structure);
    auto* resize_row = new QHBoxLayout;
    resize_row->setSpacing(4); // the column is narrow in English
    cmb_resize = id_combo({{"resize_none", "none"},
                           {"resize_long", "long"},
                           {"resize_short", "short"},
                           {"resize_width", "width"},
                           {"resize_height", "height"},
                           {"resize_percent", "percent"}},
                          _output_body);
    resize_row->addWidget(cmb_resize, 1);
    // The box starts in pixel mode. The call to _on_resize_kind_changed below disables it, because
    // index 0 is "none".
    spin_resize = new QSpinBox(_output_body);
    spin_resize->setRange(1, resize_spec::MAX_SIDE);
    spin_resize->setValue(2048);
    spin_resize->setMaximumWidth(72);
    cmb_resize->setToolTip(i18n::tr("tip_resize"));
    spin_resize->setToolTip(i18n::tr("tip_resize"));
    resize_row->addWidget(spin_resize);
    connect(cmb_resize, &QComboBox::currentIndexChanged, this,
            &MainWindow::_on_resize_kind_changed);
    form->addRow(i18n::tr("lbl_resize"), resize_row);
    _on_resize_kind_changed();

    // The folded summary is built from these three combos only, so it is refreshed whenever any of
    // them changes.
    for (QComboBox* combo : {cmb_naming, cmb_format, cmb_dup})
        connect(combo, &QComboBox::currentIndexChanged, this, &MainWindow::_show_output_summary);
    // Folded until the window is laid out; showEvent opens it where there is room.
    _set_output_expanded(false);
    return box;
}

void MainWindow::_open_output_where_it_fits() {
    // The rows would take their own height plus the gap between the fold line and them.
    const int rows = _output_body->sizeHint().height() + _output_box->layout()->spacing();
    // The group opens only if the panels keep at least MIN_PARAMS_HEIGHT afterwards. For example,
    // with a stack 500 pixels high and rows needing 200 + 6, the 294 pixels left must reach that
    // minimum.
    _set_output_expanded(stack->height() - rows >= main_window::MIN_PARAMS_HEIGHT);
}

void MainWindow::_set_output_expanded(bool expanded) {
    // Exactly one of the two buttons is visible at a time: the arrow while the group is open, the
    // summary line while it is folded.
    QPushButton* shown = expanded ? btn_output_fold : btn_output_toggle;
    QPushButton* hidden = expanded ? btn_output_toggle : btn_output_fold;
    shown->show();
    // The clicked control disappears; its counterpart takes the focus rather than the next
    // field in the chain.
    if (hidden->hasFocus()) shown->setFocus();
    hidden->hide();
    _output_body->setVisible(expanded);
    _show_output_summary();
}

void MainWindow::_show_output_summary() {
    const QString summary =
        QStringList{cmb_naming->currentText(), cmb_format->currentText(), cmb_dup->currentText()}
            .join(QStringLiteral(" · "));
    const QString text = QStringLiteral("▸ ") + summary;
    // Elided to the button: the Chinese and the longer English names do not fit the column.
    const int room = btn_output_toggle->contentsRect().width() - 8;
    btn_output_toggle->setText(
        room > 0 ? btn_output_toggle->fontMetrics().elidedText(text, Qt::ElideRight, room) : text);
    // The tooltip always carries the full, unelided summary, whatever the button shows.
    btn_output_toggle->setToolTip(summary + QLatin1Char('\n') + i18n::tr("tip_output_unfold"));
}

void MainWindow::_place_output_fold() {
    // Six pixels in from the right edge at y 0, on the title line. raise() keeps the arrow above
    // the box's other children.
    btn_output_fold->move(_output_box->width() - btn_output_fold->width() - 6, 0);
    btn_output_fold->raise();
}

void MainWindow::_switch_panel(int idx) {
    stack->setCurrentIndex(idx);
}

BasePanel* MainWindow::_panel_of(OverlayKind kind) const {
    return _panel_by_kind.at(kind);
}

void MainWindow::_refresh_menu_marks() {
    for (int i = 0; i < int(main_window::MENU_ITEMS.size()); ++i) {
        const main_window::MenuItem& item = main_window::MENU_ITEMS[i];
        QString text = i18n::tr(item.label_key);
        // The text is rebuilt from the label each time, so the dot marking an enabled layer never
        // piles up over repeated calls.
        if (_panel_of(item.kind)->is_enabled()) text += QStringLiteral("  \u25CF");
        _menu_buttons[i]->setText(text);
    }
}

QString MainWindow::_default_outdir() {
    // The default folder is Pictures/Processed under the user's home directory.
    return QDir(QDir::homePath()).filePath(QStringLiteral("Pictures/Processed"));
}

void MainWindow::choose_outdir() {
    // The dialog opens at the folder currently in the field. A cancelled dialog returns an empty
    // string, which leaves the field as it was.
    const QString dir =
        dialogs::seam().existing_dir(this, i18n::tr("dlg_outdir"), edt_outdir->text());
    if (!dir.isEmpty()) edt_outdir->setText(dir);
}

// Pixels for a side, percent of the photo for "percent"; nothing to set for none.
void MainWindow::_on_resize_kind_changed() {
    const bool percent = cmb_resize->currentData().toString() == QLatin1String("percent");
    // Whether the box was in percent mode is read from its maximum, since the range itself holds
    // that state. Range and value change only when switching between percent and pixels. For
    // example, long to width keeps the typed value, while width to percent gives 1..100 and 50.
    const bool was_percent = spin_resize->maximum() == 100;
    // Index 0 is "none", which takes no number.
    spin_resize->setEnabled(cmb_resize->currentIndex() > 0);
    // Pixels go without a suffix: the column has no room for one.
    spin_resize->setSuffix(percent ? QStringLiteral(" %") : QString());
    if (percent == was_percent) return;
    spin_resize->setRange(1, percent ? 100 : resize_spec::MAX_SIDE);
    spin_resize->setValue(percent ? 50 : 2048);
}

resize_spec::Resize MainWindow::_resize_choice() const {
    // The combo index is cast straight to resize_spec::Kind, so the combo's item order must match
    // the enum's order; _show_resize relies on the same match in reverse.
    const auto kind = static_cast<resize_spec::Kind>(cmb_resize->currentIndex());
    if (kind == resize_spec::Kind::None) return {};
    return {kind, double(spin_resize->value())};
}

void MainWindow::_show_resize(const resize_spec::Resize& resize) {
    cmb_resize->setCurrentIndex(static_cast<int>(resize.kind));
    // lround turns a stored value such as 49.6 into 50. A "none" choice leaves the number in the
    // box untouched.
    if (!resize.is_none()) spin_resize->setValue(int(std::lround(resize.value)));
}

void MainWindow::_on_format_changed() {
    const QString format = cmb_format->currentData().toString();
    // Only jpeg and webp use a quality setting; for every other choice the box stays disabled.
    spin_quality->setEnabled(format == QLatin1String("jpeg") || format == QLatin1String("webp"));
}
