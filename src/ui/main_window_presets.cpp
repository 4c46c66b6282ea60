// SPDX-License-Identifier: MIT
// Presets menu: the four panels and the output settings saved to one file and loaded back, the
// same file that tessarin-cli batch --params reads.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/image_panels.h"
#include "ui/position_grid.h"
#include "ui/text_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <cmath>

namespace {

// `over`'s fields where it has them, `base`'s elsewhere.
LayerParams merged(LayerParams base, const LayerParams& over) {
    // The member pointers name optional fields, so the test is whether `over` has the key at all,
    // not what it holds. A preset font_size of 30 replaces a default of 24, while a preset without
    // font_size keeps the 24.
    const auto take = [&](auto member) {
        if (over.*member) base.*member = over.*member;
    };
    // A LayerParams field with no line here always comes from the defaults, whatever the preset
    // file says.
    take(&LayerParams::enabled);
    take(&LayerParams::content);
    take(&LayerParams::font_path);
    take(&LayerParams::font_size);
    take(&LayerParams::font_size_percent);
    take(&LayerParams::color);
    take(&LayerParams::opacity);
    take(&LayerParams::rotation);
    take(&LayerParams::tile);
    take(&LayerParams::tile_spacing);
    take(&LayerParams::tile_spacing_percent);
    take(&LayerParams::bold);
    take(&LayerParams::italic);
    take(&LayerParams::shadow);
    take(&LayerParams::path);
    take(&LayerParams::scale_percent);
    take(&LayerParams::scale_basis);
    take(&LayerParams::position);
    take(&LayerParams::margin);
    take(&LayerParams::margin_percent);
    take(&LayerParams::pos_mode);
    take(&LayerParams::custom_pos);
    return base;
}

// An id that no item carries makes findData return -1, which Qt takes as no current item.
void select_id(QComboBox* combo, const QString& id) {
    combo->setCurrentIndex(combo->findData(id));
}

// The rows every panel has. `p` holds every key of the panel's record.
void apply_base(BasePanel* panel, const LayerParams& p) {
    // value() throws std::bad_optional_access on a missing key, so `p` must be a record merged
    // onto the collected panel defaults, as _apply_layers builds it.
    panel->chk_enable->setChecked(p.enabled.value());
    // std::lround rounds halves away from zero: 12.5 degrees shows as 13 and -12.5 as -13.
    panel->spin_rotation->setValue(int(std::lround(p.rotation.value())));
    panel->position->set_value(p.position.value());
    panel->set_placement(p.pos_mode.value(), p.custom_pos->first, p.custom_pos->second);
}

// Returns false when the record's font is not in the list; the default font is then kept.
bool apply_text(TextPanel* panel, const LayerParams& p, const LayerParams& defaults) {
    apply_base(panel, p);
    panel->set_content(p.content.value());
    bool found = true;
    // Without a font_path the combo keeps whatever it shows.
    if (p.font_path) {
        int index = panel->cmb_font->findData(*p.font_path);
        if (index < 0) {
            found = false;
            // The default font stands in for an unknown one. If the defaults have no font, or
            // theirs is missing too, the index stays -1.
            index = defaults.font_path ? panel->cmb_font->findData(*defaults.font_path) : -1;
        }
        panel->cmb_font->setCurrentIndex(index);
    }
    // The pixel size is always set, because the merged record has it. The percentage box is set
    // only when a record carries that key, so otherwise it keeps its current value.
    panel->spin_size->setValue(p.font_size.value());
    if (p.font_size_percent) panel->spin_size_percent->setValue(*p.font_size_percent);
    panel->color->set_value(p.color.value());
    panel->chk_shadow->setChecked(p.shadow.value());
    return found;
}

void apply_file(ImageFilePanel* panel, const LayerParams& p) {
    apply_base(panel, p);
    panel->edt_path->setText(p.path.value());
    panel->slider_scale->setValue(p.scale_percent.value());
    // When neither the preset nor the defaults name a basis, the scale is measured against the
    // width.
    panel->set_scale_basis(p.scale_basis.value_or(relative_size::BASIS_WIDTH));
}

// A record with any percentage key shows "% of photo"; the sizes it gives in pixels only keep
// their pixel values in the hidden boxes.
bool in_percent(const LayerParams& p) {
    // One percentage key is enough. A text record with only margin_percent still switches the
    // panel to percent, and its pixel font size and spacing go to the hidden boxes.
    return p.font_size_percent || p.margin_percent || p.tile_spacing_percent;
}

} // namespace

QPushButton* MainWindow::_build_presets_button(QWidget* bar) {
    btn_presets = new QPushButton(i18n::tr("tb_presets"), bar);
    btn_presets->setProperty("cssClass", "flat");
    // The menu is parented to the button, so it goes when the button goes. Its actions call the
    // three slots on this window.
    auto* menu = new QMenu(btn_presets);
    menu->addAction(i18n::tr("preset_save"), this, &MainWindow::save_preset);
    menu->addAction(i18n::tr("preset_load"), this, &MainWindow::load_preset);
    menu->addSeparator();
    menu->addAction(i18n::tr("preset_reset"), this, &MainWindow::reset_to_defaults);
    btn_presets->setMenu(menu);
    return btn_presets;
}

void MainWindow::_keep_panel_defaults() {
    // This snapshot must be taken before any preset is applied, because _apply_layers reads every
    // kind from _panel_defaults to fill the keys a preset leaves out.
    for (const main_window::MenuItem& item : main_window::MENU_ITEMS)
        _panel_defaults[item.kind] = _panel_of(item.kind)->collect();
}

void MainWindow::save_preset() {
    // The folder of the last preset saved or loaded, or else the home folder.
    const QString dir = _preset_dir.isEmpty() ? QDir::homePath() : _preset_dir;
    const QString path = dialogs::seam().save_file(
        this, i18n::tr("dlg_save_preset"), QDir(dir).filePath(QStringLiteral("preset.json")),
        i18n::tr("filter_preset"));
    // An empty path is a cancelled dialog, and it writes nothing.
    if (!path.isEmpty()) save_preset_file(path);
}

void MainWindow::load_preset() {
    const QString dir = _preset_dir.isEmpty() ? QDir::homePath() : _preset_dir;
    const QString path = dialogs::seam().open_file(this, i18n::tr("dlg_load_preset"), dir,
                                                   i18n::tr("filter_preset"));
    if (!path.isEmpty()) load_preset_file(path);
}

bool MainWindow::save_preset_file(const QString& path) {
    OverlayParams layers;
    for (const main_window::MenuItem& item : main_window::MENU_ITEMS)
        layers[item.kind] = _panel_of(item.kind)->collect();
    try {
        // Every kind in MENU_ITEMS is written from its panel's current state, together with the
        // output settings.
        preset::save(path, layers, _output_options({}));
    } catch (const preset::PresetError& e) {
        dialogs::critical(this, i18n::tr("dlg_preset_save_fail"), QString::fromUtf8(e.what()));
        return false;
    }
    // The folder is remembered only after a successful write, so the next dialog opens there.
    _preset_dir = QFileInfo(path).absolutePath();
    log(i18n::tr("log_preset_saved", path));
    return true;
}

bool MainWindow::load_preset_file(const QString& path) {
    preset::Preset loaded;
    try {
        // On a parse error the function returns before any panel is touched or the folder is
        // remembered.
        loaded = preset::load(path);
    } catch (const params_json::ParamsError& e) {
        dialogs::warning(this, i18n::tr("dlg_preset_invalid"), i18n::tr("msg_preset_invalid", e));
        return false;
    }
    _preset_dir = QFileInfo(path).absolutePath();
    // Values the loader altered are reported one by one. A cut value logs the field and the value
    // used; a clamped one logs the given and the used values.
    for (const preset::Adjustment& a : loaded.adjustments)
        log(a.cut ? i18n::tr("log_preset_cut", a.field, a.used)
                  : i18n::tr("log_preset_clamped", a.field, a.given, a.used));
    // The output settings are applied after the layers, and then one schedule_preview covers both.
    _apply_layers(loaded.layers);
    _apply_output(loaded.output);
    log(i18n::tr("log_preset_loaded", path));
    // The panels stayed silent while they were set: one refresh for the whole preset.
    schedule_preview();
    return true;
}

void MainWindow::_apply_layers(const OverlayParams& layers, bool report) {
    const auto record = [&](OverlayKind kind) {
        const auto it = layers.find(kind);
        // A kind that is absent from the preset takes the defaults whole. A kind that is present
        // keeps its own keys and takes the rest from the defaults.
        return it == layers.end() ? _panel_defaults.at(kind)
                                  : merged(_panel_defaults.at(kind), it->second);
    };
    const auto font_check = [&](TextPanel* panel, OverlayKind kind) {
        const LayerParams p = record(kind);
        // The log names both the font the preset asked for and the font the combo now shows.
        // Nothing is logged when `report` is false.
        if (!apply_text(panel, p, _panel_defaults.at(kind)) && report)
            log(i18n::tr("log_preset_font", *p.font_path, panel->cmb_font->currentText()));
    };
    const auto file_check = [&](ImageFilePanel* panel, OverlayKind kind) {
        const LayerParams p = record(kind);
        apply_file(panel, p);
        // Kept as the panels keep a file deleted after it was chosen: the layer is skipped.
        if (report && !p.path->isEmpty() && !QFileInfo::exists(*p.path))
            log(i18n::tr("log_preset_missing", *p.path));
    };
    // Signals from the four panel objects are blocked until this function returns, so the many
    // widget changes below trigger no preview each.
    const QSignalBlocker b1(panel_text), b2(panel_image), b3(panel_sticker), b4(panel_free);

    font_check(panel_text, OverlayKind::TextWatermark);
    const LayerParams text = record(OverlayKind::TextWatermark);
    panel_text->slider_opacity->setValue(text.opacity.value());
    panel_text->chk_tile->setChecked(text.tile.value());
    panel_text->spin_spacing->setValue(text.tile_spacing.value());
    panel_text->spin_margin->setValue(text.margin.value());
    // The pixel boxes are always set, but the percentage boxes only when the preset or the
    // defaults give a value.
    if (text.tile_spacing_percent)
        panel_text->spin_spacing_percent->setValue(*text.tile_spacing_percent);
    if (text.margin_percent) panel_text->spin_margin_percent->setValue(*text.margin_percent);
    // This runs after the boxes are filled, so the unit the panel shows matches values already in
    // place.
    panel_text->set_sizes_in_percent(in_percent(text));

    file_check(panel_image, OverlayKind::ImageWatermark);
    const LayerParams image = record(OverlayKind::ImageWatermark);
    panel_image->slider_opacity->setValue(image.opacity.value());
    panel_image->spin_margin->setValue(image.margin.value());
    if (image.margin_percent) panel_image->spin_margin_percent->setValue(*image.margin_percent);
    panel_image->set_sizes_in_percent(in_percent(image));

    // The sticker has no opacity or margin rows here; only its file fields and the common rows are
    // set.
    file_check(panel_sticker, OverlayKind::Sticker);

    font_check(panel_free, OverlayKind::FreeText);
    const LayerParams free = record(OverlayKind::FreeText);
    panel_free->chk_bold->setChecked(free.bold.value());
    panel_free->chk_italic->setChecked(free.italic.value());
    panel_free->set_sizes_in_percent(in_percent(free));
}

void MainWindow::_apply_output(const preset::OutputPart& output) {
    // Each output field the preset leaves out falls back to preset::default_output(), not to the
    // current window.
    const output_options::OutputOptions defaults = preset::default_output();
    const QString naming = output.naming.value_or(defaults.naming);
    // A naming value that begins with NAMING_PATTERN selects the pattern entry, and the rest of
    // the string goes to the pattern box. Any other value is looked up as an id, and the pattern
    // box keeps its text.
    const bool custom = naming.startsWith(output_options::NAMING_PATTERN);
    select_id(cmb_naming, custom ? output_options::NAMING_PATTERN : naming);
    if (custom) edt_naming_pattern->setText(naming.mid(output_options::NAMING_PATTERN.size()));
    select_id(cmb_format, output.format.value_or(defaults.format));
    spin_quality->setValue(output.quality.value_or(defaults.quality));
    select_id(cmb_dup, output.dup_policy.value_or(defaults.dup_policy));
    _show_resize(output.resize.value_or(defaults.resize));
    chk_keep_metadata->setChecked(output.keep_metadata.value_or(defaults.keep_metadata));
    chk_strip_gps->setChecked(output.strip_gps.value_or(defaults.strip_gps));
    chk_keep_structure->setChecked(output.keep_structure.value_or(defaults.keep_structure));
}
