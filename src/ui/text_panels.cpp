// SPDX-License-Identifier: MIT
#include "ui/text_panels.h"

#include "app/i18n.h"
#include "app/run_settings.h"
#include "base/code_points.h"
#include "base/font_match.h"
#include "model/layer_defaults.h"
#include "ui/color_button.h"
#include "ui/position_grid.h"
#include "ui/token_menu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Rows are added to the form in this order: enable, content, font with its glyph note, size,
// colour, shadow. _max_chars drives the character count shown under the content.
TextPanel::TextPanel(const Setup& setup, const fonts::FontList& fonts, QWidget* parent)
    : BasePanel(parent), _max_chars(setup.max_chars) {
    _add_enable_row(setup.enable_key, setup.enabled);

    edt_content = new QPlainTextEdit(setup.content, this);
    edt_content->setMaximumHeight(56);
    edt_content->setPlaceholderText(i18n::tr(setup.placeholder_key));
    // _content_field builds the token button and count label around edt_content, so edt_content
    // must exist first.
    _form->addRow(i18n::tr(setup.content_label_key), _content_field());

    cmb_font = new FontBox(this);
    // Long file names must not widen the panel past its column.
    cmb_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmb_font->setMinimumContentsLength(10);
    // The box is filled before its change signal is connected, so picking the default neither
    // refreshes notes nor emits.
    _fill_fonts(fonts, setup.preferred_stem);
    // Recorded after the default pick. _apply_text falls back to this entry when a record names a
    // font not in the list.
    _start_font = cmb_font->currentIndex();
    connect(cmb_font, &QComboBox::currentIndexChanged, this, [this] {
        _update_notes();
        _emit();
    });
    // Stays hidden until _update_notes finds characters the chosen font cannot draw.
    lbl_glyphs = new QLabel(this);
    lbl_glyphs->setWordWrap(true); // a long list of characters must not widen the panel
    lbl_glyphs->hide();
    auto* font_field = new QWidget(this);
    auto* font_column = new QVBoxLayout(font_field);
    font_column->setContentsMargins(0, 0, 0, 0);
    font_column->setSpacing(2);
    font_column->addWidget(cmb_font);
    font_column->addWidget(lbl_glyphs);
    _form->addRow(i18n::tr("lbl_font"), font_field);

    // Font size runs from 8 to 200 px, with a percent twin. Which one is read depends on
    // sizes_in_percent().
    const SizeRow size = _add_size_row("lbl_fontsize", 8, 200, setup.font_size,
                                       QStringLiteral(" px"), relative_size::FONT_SIZE_PERCENT);
    spin_size = size.px;
    spin_size_percent = size.percent;

    color = new ColorButton(setup.color, this);
    connect(color, &ColorButton::changed, this, &TextPanel::_emit);
    _form->addRow(i18n::tr("lbl_color"), color);

    chk_shadow = new QCheckBox(i18n::tr("chk_shadow"), this);
    _form->addRow(_check_row({chk_shadow}));

    // Subclasses connect their own content handler as well. This one was connected first, so it
    // runs first on each change.
    connect(edt_content, &QPlainTextEdit::textChanged, this, &TextPanel::_update_notes);
    // Sets the count and glyph note for the starting text and font.
    _update_notes();
}

QWidget* TextPanel::_content_field() {
    // The token goes in at the cursor and focus returns to the text, so typing can go on.
    btn_token = make_token_button(this, [this](const QString& token) {
        edt_content->insertPlainText(token);
        edt_content->setFocus();
    });
    lbl_count = new QLabel(this);
    lbl_count->setProperty("cssClass", "dim");

    auto* field = new QWidget(this);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(edt_content);
    auto* below = new QHBoxLayout;
    below->addWidget(btn_token);
    below->addStretch(1);
    below->addWidget(lbl_count);
    column->addLayout(below);
    return field;
}

void TextPanel::_fill_fonts(const fonts::FontList& fonts, const QString& preferred_stem) {
    for (const fonts::FontEntry& f : fonts) {
        // The item data holds the font file path. has_font, findData and _text_params all rely on
        // it.
        cmb_font->addItem(f.name, f.path);
        // Entries without a family are shown in the box's own font.
        if (f.family.isEmpty()) continue;
        // Each entry shows what it looks like.
        QFont face = cmb_font->font();
        face.setFamilies({f.family});
        face.setStyleName(f.style);
        cmb_font->set_face(cmb_font->count() - 1, face);
    }
    // Without the preferred font, one that can write the notice of the interface language.
    cmb_font->setCurrentIndex(
        fonts::default_font_index(fonts, preferred_stem, i18n::tr("default_wm_text")));
}

void TextPanel::_update_notes() {
    const QString text = edt_content->toPlainText();
    // The length is counted in code points, so a character outside the basic plane counts once,
    // not as its two UTF-16 units.
    const int length = static_cast<int>(text.toUcs4().size());
    lbl_count->setText(i18n::tr_shown("lbl_char_count", length, _max_chars));
    // The count appears only within COUNT_FROM characters of the limit.
    lbl_count->setVisible(length >= _max_chars - COUNT_FROM);

    // With no font chosen nothing is checked, and the note is hidden.
    const QString missing =
        cmb_font->currentIndex() < 0
            ? QString()
            : fonts::missing_characters(cmb_font->currentData().toString(), text);
    if (missing.isEmpty()) {
        lbl_glyphs->hide();
        return;
    }
    // Named as the engine will draw them: each character by the face fontconfig gives it.
    QStringList faces;
    // Each missing character is matched on its own.
    for (const char32_t c : missing.toUcs4()) {
        const std::optional<font_match::Face> face =
            font_match::sans_serif_for(QString::fromUcs4(&c, 1));
        // A character with no matching face adds nothing. If none match, the "boxes" wording is
        // used.
        if (!face) continue;
        QString name = face->family;
        const QString target = QFileInfo(face->path).canonicalFilePath();
        // When the matched file is also in the list, its list name replaces the family. Paths are
        // compared in canonical form so differently written paths to one file still match.
        for (int i = 0; i < cmb_font->count(); ++i)
            if (QFileInfo(cmb_font->itemData(i).toString()).canonicalFilePath() == target)
                name = cmb_font->itemText(i);
        // Duplicates are dropped and first-seen order is kept.
        if (!faces.contains(name)) faces << name;
    }
    lbl_glyphs->setText(faces.isEmpty()
                            ? i18n::tr_shown("lbl_missing_glyphs_boxes", missing)
                            : i18n::tr_shown("lbl_missing_glyphs", missing, faces.join(u", ")));
    // Another face drawing them is a notice; no face at all, boxes in the output, a warning.
    const char* css_class = faces.isEmpty() ? "warning" : "dim";
    // The style is only touched on a change; unpolish and polish make the style sheet re-read the
    // changed property.
    if (lbl_glyphs->property("cssClass").toString() != QLatin1String(css_class)) {
        lbl_glyphs->setProperty("cssClass", css_class);
        lbl_glyphs->style()->unpolish(lbl_glyphs);
        lbl_glyphs->style()->polish(lbl_glyphs);
    }
    lbl_glyphs->show();
}

void TextPanel::set_content(const QString& text) {
    {
        // Blocked so that loading text neither cuts it, enables the layer nor emits. The notes are
        // refreshed by hand right after.
        const QSignalBlocker block(edt_content);
        edt_content->setPlainText(text);
    }
    _update_notes();
}

void TextPanel::set_font_size(int v) {
    // Blocked so that setting the value from outside does not emit.
    const QSignalBlocker block(spin_size);
    spin_size->setValue(v);
}

void TextPanel::set_font_size_percent(double v) {
    const QSignalBlocker block(spin_size_percent);
    spin_size_percent->setValue(v);
}

bool TextPanel::has_font(const QString& path) const {
    return cmb_font->findData(path) >= 0;
}

void TextPanel::_apply_text(const LayerParams& p) {
    _apply_base(p);
    if (p.content) set_content(*p.content);
    // A font missing from the list goes back to the starting font rather than keeping the current
    // one.
    if (p.font_path)
        cmb_font->setCurrentIndex(has_font(*p.font_path) ? cmb_font->findData(*p.font_path)
                                                         : _start_font);
    // Not blocked here; apply() blocks the panel's own signals instead.
    if (p.font_size) spin_size->setValue(*p.font_size);
    if (p.font_size_percent) spin_size_percent->setValue(*p.font_size_percent);
    if (p.color) color->set_value(*p.color);
    if (p.shadow) chk_shadow->setChecked(*p.shadow);
    _apply_unit(p);
}

void TextPanel::_limit_content(int limit) {
    const QString text = edt_content->toPlainText();
    // The cut is made by code points, the same unit _update_notes counts.
    const QString kept = first_code_points(text, limit);
    // kept is a prefix, so equal sizes mean nothing was cut.
    if (kept.size() == text.size()) return;
    // Blocked so that the cut does not re-enter the content handlers.
    const QSignalBlocker block(edt_content);
    // Removing the tail keeps the undo history and a cursor that stood before the cut.
    QTextCursor cursor(edt_content->document());
    // The cut starts at the UTF-16 length of the kept prefix.
    cursor.setPosition(int(kept.size()));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // Everything after the kept prefix is removed through the document cursor.
    cursor.removeSelectedText();
}

void TextPanel::_text_params(LayerParams& p) const {
    p.enabled = chk_enable->isChecked();
    p.content = edt_content->toPlainText();
    // With no font chosen, font_path stays unset.
    if (cmb_font->currentIndex() >= 0) p.font_path = cmb_font->currentData().toString();
    // Only the size in the current unit is set; the other stays empty.
    if (sizes_in_percent())
        p.font_size_percent = spin_size_percent->value();
    else
        p.font_size = spin_size->value();
    p.color = color->value();
    p.shadow = chk_shadow->isChecked();
}

// Starts enabled with the interface language's default notice text.
TextWatermarkPanel::TextWatermarkPanel(const fonts::FontList& fonts, QWidget* parent)
    : TextPanel({"enable_text", true, "lbl_content", "ph_text_content", i18n::tr("default_wm_text"),
                 MAX_CHARS, run_settings::preferred_font_stem(OverlayKind::TextWatermark),
                 layer_defaults::TEXT_WATERMARK_FONT_SIZE,
                 layer_defaults::TEXT_WATERMARK_COLOR},
                fonts, parent) {
    // Connected after the base's note refresh, so the notes see the text before any cut.
    connect(edt_content, &QPlainTextEdit::textChanged, this,
            &TextWatermarkPanel::_on_content_changed);

    // Opacity runs from 0 to 100 and starts at the layer default.
    const SliderRow opacity = _slider_row(0, 100, layer_defaults::TEXT_WATERMARK_OPACITY);
    slider_opacity = opacity.slider;
    connect(slider_opacity, &QSlider::valueChanged, this, &TextWatermarkPanel::_emit);
    _form->addRow(i18n::tr("lbl_opacity"), opacity.row);

    _add_rotation_row();

    chk_tile = new QCheckBox(i18n::tr("chk_tile"), this);
    _form->addRow(_check_row({chk_tile}));
    // Tile spacing runs from 50 to 500 px, with a percent twin.
    const SizeRow spacing =
        _add_size_row("lbl_tile_spacing", 50, 500, layer_defaults::TILE_SPACING,
                      QStringLiteral(" px"), relative_size::TILE_SPACING_PERCENT);
    spin_spacing = spacing.px;
    spin_spacing_percent = spacing.percent;

    const layer_defaults::Placement place = layer_defaults::placement(OverlayKind::TextWatermark);
    _add_position_row(QString::fromLatin1(place.position));
    const SizeRow margin = _add_size_row("lbl_margin", 0, 500, place.margin, QStringLiteral(" px"),
                                         relative_size::MARGIN_PERCENT);
    spin_margin = margin.px;
    spin_margin_percent = margin.percent;
    _add_hint_row("hint_canvas_text");

    connect(chk_tile, &QCheckBox::toggled, this, &TextWatermarkPanel::_show_tile_mode);
    // Run once so that the starting state matches the checkbox.
    _show_tile_mode();
}

// A tiled notice covers the photo: a place and a margin would mean nothing. Their values stay
// and are still sent, for when tiling is turned off.
void TextWatermarkPanel::_show_tile_mode() {
    const bool placed = !chk_tile->isChecked();
    // parentWidget() is the row widget holding each control, and it is what the form labels.
    for (QWidget* field : {position->parentWidget(), spin_margin->parentWidget()}) {
        field->setEnabled(placed);
        // A field may have no label.
        if (QWidget* label = _form->labelForField(field)) label->setEnabled(placed);
    }
}

void TextWatermarkPanel::_on_content_changed() {
    // The enable box is left alone: an empty notice simply draws nothing.
    _limit_content(MAX_CHARS);
    _emit();
}

// One unit choice decides both spacing and margin. Position is sent even while tiling.
LayerParams TextWatermarkPanel::collect() const {
    LayerParams p;
    _text_params(p);
    p.opacity = slider_opacity->value();
    p.rotation = spin_rotation->value();
    p.tile = chk_tile->isChecked();
    const bool percent = sizes_in_percent();
    if (percent)
        p.tile_spacing_percent = spin_spacing_percent->value();
    else
        p.tile_spacing = spin_spacing->value();
    p.position = position->value();
    if (percent)
        p.margin_percent = spin_margin_percent->value();
    else
        p.margin = spin_margin->value();
    _pos_params(p);
    return p;
}

void TextWatermarkPanel::apply(const LayerParams& p) {
    // This blocks only the panel's own signals; child widgets still emit, so _show_tile_mode
    // follows chk_tile.
    const QSignalBlocker block(this);
    _apply_text(p);
    // Fields the record leaves out keep their current values.
    if (p.opacity) slider_opacity->setValue(*p.opacity);
    if (p.tile) chk_tile->setChecked(*p.tile);
    if (p.tile_spacing) spin_spacing->setValue(*p.tile_spacing);
    if (p.tile_spacing_percent) spin_spacing_percent->setValue(*p.tile_spacing_percent);
    if (p.margin) spin_margin->setValue(*p.margin);
    if (p.margin_percent) spin_margin_percent->setValue(*p.margin_percent);
}

// Starts disabled and empty.
FreeTextPanel::FreeTextPanel(const fonts::FontList& fonts, QWidget* parent)
    : TextPanel({"enable_free", false, "lbl_free_content", "ph_free_content", QString(), MAX_CHARS,
                 run_settings::preferred_font_stem(OverlayKind::FreeText),
                 layer_defaults::FREE_TEXT_FONT_SIZE,
                 layer_defaults::FREE_TEXT_COLOR},
                fonts, parent) {
    connect(edt_content, &QPlainTextEdit::textChanged, this, &FreeTextPanel::_on_content_changed);

    chk_bold = new QCheckBox(i18n::tr("chk_bold"), this);
    chk_italic = new QCheckBox(i18n::tr("chk_italic"), this);
    _form->addRow(i18n::tr("lbl_style"), _check_row({chk_bold, chk_italic}));

    _add_rotation_row();
    const layer_defaults::Placement place = layer_defaults::placement(OverlayKind::FreeText);
    _add_position_row(QString::fromLatin1(place.position));
    // Starts at the engine's own default, so a record that did not send it draws the same.
    const SizeRow margin = _add_size_row("lbl_margin", 0, 500, place.margin, QStringLiteral(" px"),
                                         relative_size::MARGIN_PERCENT);
    spin_margin = margin.px;
    spin_margin_percent = margin.percent;
    _add_hint_row("hint_canvas_text");
}

void FreeTextPanel::_on_content_changed() {
    // Read before the cut, and the ink test below uses this text.
    const QString text = edt_content->toPlainText();
    _limit_content(MAX_CHARS);
    // Typing enables the layer; deleting the text never disables it.
    const bool has_ink =
        std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
    // Only turns the layer on, and only when it is off.
    if (has_ink && !chk_enable->isChecked()) chk_enable->setChecked(true);
    _emit();
}

// Unlike the notice, no opacity or tiling is sent.
LayerParams FreeTextPanel::collect() const {
    LayerParams p;
    _text_params(p);
    p.bold = chk_bold->isChecked();
    p.italic = chk_italic->isChecked();
    p.rotation = spin_rotation->value();
    p.position = position->value();
    if (sizes_in_percent())
        p.margin_percent = spin_margin_percent->value();
    else
        p.margin = spin_margin->value();
    _pos_params(p);
    return p;
}

void FreeTextPanel::apply(const LayerParams& p) {
    // Same blocking as the notice panel: child widgets still emit, the panel does not.
    const QSignalBlocker block(this);
    _apply_text(p);
    if (p.bold) chk_bold->setChecked(*p.bold);
    if (p.italic) chk_italic->setChecked(*p.italic);
    if (p.margin) spin_margin->setValue(*p.margin);
    if (p.margin_percent) spin_margin_percent->setValue(*p.margin_percent);
}
