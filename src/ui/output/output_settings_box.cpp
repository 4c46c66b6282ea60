// SPDX-License-Identifier: MIT
#include "ui/output/output_settings_box.h"

#include "app/i18n.h"
#include "batch/output_path.h"
#include "model/output_formats.h"
#include "preview/photo_tokens.h"
#include "ui/dialogs.h"
#include "ui/elided_line_edit.h"
#include "ui/token_menu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Items as (catalogue key, data id).
QComboBox* id_combo(std::initializer_list<std::pair<const char*, const char*>> items,
                    QWidget* parent) {
    // Each item shows its translated catalogue key and carries its id as data. options() and
    // set_options use only the data, so the shown text can follow the language without changing
    // stored values.
    auto* c = new QComboBox(parent);
    for (const auto& [key, id] : items)
        c->addItem(i18n::tr(key), QString::fromLatin1(id));
    return c;
}

void select_id(QComboBox* combo, const QString& id) {
    // An id missing from the combo makes findData return -1. Index -1 leaves the combo with no
    // current item, so its currentData then reads as an empty string.
    combo->setCurrentIndex(combo->findData(id));
}

// JPEG's own label wherever the quality is not another format's.
QString quality_label(const QString& format) {
    if (format == QLatin1String("webp")) return i18n::tr_shown("webp_quality");
    if (format == QLatin1String("avif")) return i18n::tr_shown("avif_quality");
    if (format == QLatin1String("jxl")) return i18n::tr_shown("jxl_quality");
    // Any other id gets the JPEG label, even one whose quality box is disabled.
    return i18n::tr_shown("jpeg_quality");
}

} // namespace

// The group is built in this order: two fold buttons, then the form rows inside _body, then the
// folded state. The fold, summary and example helpers below all read these widgets.
OutputSettingsBox::OutputSettingsBox(QWidget* parent) : QGroupBox(i18n::tr("grp_output"), parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 14, 8, 8);
    outer->setSpacing(6);
    // Folded to one summary line, the group leaves its rows' height to the parameter panels on
    // short screens. Unfolded, only a small arrow on the title line folds it again, so the rows
    // keep their full height.
    btn_output_toggle = new QPushButton(this);
    btn_output_toggle->setProperty("cssClass", "flat");
    btn_output_toggle->setStyleSheet(QStringLiteral("text-align:left; padding:4px 2px;"));
    connect(btn_output_toggle, &QPushButton::clicked, this, [this] { set_expanded(true); });
    outer->addWidget(btn_output_toggle);
    // In the unfolded state this small arrow is the only control that folds the group. _place_fold
    // keeps it at the top right over the title line, since it sits outside the layout.
    btn_output_fold = new QPushButton(QStringLiteral("▾"), this);
    btn_output_fold->setProperty("cssClass", "flat");
    btn_output_fold->setStyleSheet(QStringLiteral("padding:0px;"));
    btn_output_fold->setFixedSize(22, 18);
    btn_output_fold->setToolTip(i18n::tr("tip_output_fold"));
    connect(btn_output_fold, &QPushButton::clicked, this, [this] { set_expanded(false); });
    // The group's own resizes move the fold arrow. The toggle button's resizes elide the summary
    // again.
    installEventFilter(this);
    btn_output_toggle->installEventFilter(this);
    _body = new QWidget(this);
    outer->addWidget(_body);
    auto* form = new QFormLayout(_body);
    form->setContentsMargins(0, 0, 0, 0);

    auto* dir_row = new QHBoxLayout;
    edt_outdir = new ElidedLineEdit(_body);
    // Starts at default_outdir. set_options and the browse dialog replace it later.
    edt_outdir->setText(default_outdir());
    dir_row->addWidget(edt_outdir, 1);
    btn_browse = new QPushButton(i18n::tr("btn_browse"), _body);
    // The theme's side padding would leave too little of the 52 pixels for "Browse"; a wider
    // script gets the width its text needs.
    btn_browse->setStyleSheet(QStringLiteral("padding-left:0px; padding-right:0px;"));
    // If "Browse" measures 40 pixels, the width is max(52, 44) = 52. A label measuring 70 pixels
    // gets 74.
    btn_browse->setFixedWidth(
        std::max(52, btn_browse->fontMetrics().horizontalAdvance(btn_browse->text()) + 4));
    connect(btn_browse, &QPushButton::clicked, this, &OutputSettingsBox::choose_outdir);
    dir_row->addWidget(btn_browse);
    form->addRow(i18n::tr("out_dir"), dir_row);
    chk_keep_structure = new QCheckBox(i18n::tr("lbl_keep_structure"), _body);
    chk_keep_structure->setToolTip(i18n::tr("tip_keep_structure"));
    form->addRow(QString(), chk_keep_structure);

    // The "pattern:" id is a prefix. options() appends the field's text, for example
    // "pattern:{name}_{seq:3}", and set_options splits it back into combo and field.
    cmb_naming = id_combo({{"naming_suffix", "suffix"},
                           {"naming_prefix", "prefix"},
                           {"naming_sequence", "sequence"},
                           {"naming_custom", "pattern:"}}, // as output_options::NAMING_PATTERN
                          _body);
    form->addRow(i18n::tr("naming"), cmb_naming);
    _naming_pattern_row = new QWidget(_body);
    auto* pattern_rows = new QVBoxLayout(_naming_pattern_row);
    pattern_rows->setContentsMargins(0, 0, 0, 0);
    pattern_rows->setSpacing(2);
    auto* pattern_row = new QHBoxLayout;
    edt_naming_pattern = new QLineEdit(QStringLiteral("{name}_{seq:3}"), _naming_pattern_row);
    edt_naming_pattern->setToolTip(i18n::tr("tip_naming_pattern", QStringLiteral("{seq:3}")));
    pattern_row->addWidget(edt_naming_pattern, 1);
    // The chosen token goes in at the cursor, and the focus returns to the field so typing
    // continues there.
    pattern_row->addWidget(make_token_button(_naming_pattern_row, [this](const QString& token) {
        edt_naming_pattern->insert(token);
        edt_naming_pattern->setFocus();
    }));
    pattern_rows->addLayout(pattern_row);
    lbl_naming_example = new QLabel(_naming_pattern_row);
    lbl_naming_example->setProperty("cssClass", "dim");
    // A long name is elided, never widens the column.
    lbl_naming_example->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pattern_rows->addWidget(lbl_naming_example);
    // Every edit to the pattern redraws the example below it.
    connect(edt_naming_pattern, &QLineEdit::textChanged, this, &OutputSettingsBox::_show_example);
    // The whole row's width: the field column alone leaves the pattern a few characters.
    form->addRow(_naming_pattern_row);
    _naming_pattern_row->hide();
    // The pattern row shows only for the custom naming. Refreshing the example here clears it for
    // the other namings.
    connect(cmb_naming, &QComboBox::currentIndexChanged, this, [this] {
        _naming_pattern_row->setVisible(cmb_naming->currentData() ==
                                        output_options::NAMING_PATTERN);
        _show_example();
    });

    cmb_format = new QComboBox(_body);
    for (const output_formats::OutputFormat& f : output_formats::all())
        cmb_format->addItem(i18n::tr(f.label), f.id);
    // The data is the format id that options() reports. A change updates the quality and metadata
    // controls, and it updates the example, because output_name is given the format.
    connect(cmb_format, &QComboBox::currentIndexChanged, this,
            &OutputSettingsBox::_on_format_changed);
    connect(cmb_format, &QComboBox::currentIndexChanged, this, &OutputSettingsBox::_show_example);
    form->addRow(i18n::tr("out_format"), cmb_format);

    spin_quality = new QSpinBox(_body);
    spin_quality->setRange(1, 100);
    spin_quality->setValue(90);
    // Starts disabled. _on_format_changed enables it only for a known format whose quality flag is
    // set.
    spin_quality->setEnabled(false);
    lbl_quality = new QLabel(i18n::tr("jpeg_quality"), _body);
    form->addRow(lbl_quality, spin_quality);

    cmb_dup = id_combo(
        {{"dup_rename", "rename"}, {"dup_overwrite", "overwrite"}, {"dup_skip", "skip"}}, _body);
    form->addRow(i18n::tr("dup_policy"), cmb_dup);

    auto* metadata = new QVBoxLayout;
    metadata->setSpacing(2);
    chk_keep_metadata = new QCheckBox(i18n::tr("keep_metadata"), _body);
    chk_strip_gps = new QCheckBox(i18n::tr("strip_gps"), _body);
    chk_strip_gps->setEnabled(false);
    // GPS stripping can be set only while metadata is kept. _on_format_changed also makes it
    // depend on whether the format carries metadata.
    connect(chk_keep_metadata, &QCheckBox::toggled, chk_strip_gps, &QCheckBox::setEnabled);
    metadata->addWidget(chk_keep_metadata);
    metadata->addWidget(chk_strip_gps);
    form->addRow(i18n::tr("out_metadata"), metadata);
    // One row for both: the column is narrow, and Output Settings open only where they fit.
    auto* credits = new QHBoxLayout;
    credits->setSpacing(4);
    // A control character would break a plan's line; the command line refuses it likewise.
    static const QRegularExpression printable(QStringLiteral("[^\\p{Cc}]*"));
    // The loop walks member pointers so both credit fields get the same setup. Each validator is
    // parented to its own field.
    for (auto [edit, placeholder] :
         {std::pair{&edt_copyright, "ph_copyright"}, std::pair{&edt_artist, "ph_artist"}}) {
        *edit = new QLineEdit(_body);
        (*edit)->setPlaceholderText(i18n::tr(placeholder));
        (*edit)->setToolTip(i18n::tr("tip_credits"));
        (*edit)->setValidator(new QRegularExpressionValidator(printable, *edit));
        credits->addWidget(*edit, 1);
    }
    form->addRow(i18n::tr("lbl_credits"), credits);
    auto* resize_row = new QHBoxLayout;
    resize_row->setSpacing(4); // the column is narrow in English
    cmb_resize = id_combo({{"resize_none", "none"},
                           {"resize_long", "long"},
                           {"resize_short", "short"},
                           {"resize_width", "width"},
                           {"resize_height", "height"},
                           {"resize_percent", "percent"}},
                          _body);
    resize_row->addWidget(cmb_resize, 1);
    spin_resize = new QSpinBox(_body);
    // Pixel mode's range and default. _on_resize_kind_changed switches to 1 to 100 and 50 for
    // percent, and back again.
    spin_resize->setRange(1, resize_spec::MAX_SIDE);
    spin_resize->setValue(2048);
    spin_resize->setMaximumWidth(72);
    cmb_resize->setToolTip(i18n::tr("tip_resize"));
    spin_resize->setToolTip(i18n::tr("tip_resize"));
    resize_row->addWidget(spin_resize);
    connect(cmb_resize, &QComboBox::currentIndexChanged, this,
            &OutputSettingsBox::_on_resize_kind_changed);
    form->addRow(i18n::tr("lbl_resize"), resize_row);
    // Sets the first enabled state: index 0 is "none", so the size box starts disabled.
    _on_resize_kind_changed();

    // These three combos form the folded summary line, so a change in any of them rewrites it.
    for (QComboBox* combo : {cmb_naming, cmb_format, cmb_dup})
        connect(combo, &QComboBox::currentIndexChanged, this, &OutputSettingsBox::_show_summary);
    // Folded until the window is laid out; the window opens it where there is room.
    set_expanded(false);
}

// Resolves to <home>/Pictures/Processed. The folder is not created here.
QString OutputSettingsBox::default_outdir() {
    return QDir(QDir::homePath()).filePath(QStringLiteral("Pictures/Processed"));
}

// Reads every control at the moment of the call. The quality is read even while its box is
// disabled, so a value set earlier survives a change of format.
output_options::OutputOptions OutputSettingsBox::options() const {
    output_options::OutputOptions opts;
    opts.out_dir = edt_outdir->text();
    opts.naming = cmb_naming->currentData().toString();
    if (opts.naming == output_options::NAMING_PATTERN) opts.naming += edt_naming_pattern->text();
    opts.format = cmb_format->currentData().toString();
    opts.quality = spin_quality->value(); // also while the box is disabled
    opts.dup_policy = cmb_dup->currentData().toString();
    opts.resize = _resize_choice();
    opts.keep_metadata = chk_keep_metadata->isChecked();
    opts.strip_gps = chk_strip_gps->isChecked();
    opts.keep_structure = chk_keep_structure->isChecked();
    opts.copyright = edt_copyright->text();
    opts.artist = edt_artist->text();
    return opts;
}

void OutputSettingsBox::set_options(const output_options::OutputOptions& o) {
    edt_outdir->setText(o.out_dir);
    // Example: "pattern:{name}" selects the custom naming and puts "{name}" in the field. Any
    // other naming leaves the field's text untouched.
    const bool custom = o.naming.startsWith(output_options::NAMING_PATTERN);
    select_id(cmb_naming, custom ? output_options::NAMING_PATTERN : o.naming);
    if (custom) edt_naming_pattern->setText(o.naming.mid(output_options::NAMING_PATTERN.size()));
    // Selecting ids emits the combos' change signals, so the pattern row, the quality and metadata
    // controls, the summary and the example follow along.
    select_id(cmb_format, o.format);
    spin_quality->setValue(o.quality);
    select_id(cmb_dup, o.dup_policy);
    // _show_resize sets the kind before the value. A switch between pixels and percent resets the
    // range and the value, and that reset would otherwise overwrite the restored number.
    _show_resize(o.resize);
    chk_keep_metadata->setChecked(o.keep_metadata);
    chk_strip_gps->setChecked(o.strip_gps);
    chk_keep_structure->setChecked(o.keep_structure);
    edt_copyright->setText(o.copyright);
    edt_artist->setText(o.artist);
}

void OutputSettingsBox::apply(const preset::OutputPart& part) {
    const output_options::OutputOptions defaults = preset::default_output();
    // Starts from the current options, so the output folder is kept. Every other field comes from
    // the preset part or, where the part leaves it empty, from the default.
    output_options::OutputOptions o = options();
    o.naming = part.naming.value_or(defaults.naming);
    o.format = part.format.value_or(defaults.format);
    o.quality = part.quality.value_or(defaults.quality);
    o.dup_policy = part.dup_policy.value_or(defaults.dup_policy);
    o.resize = part.resize.value_or(defaults.resize);
    o.keep_metadata = part.keep_metadata.value_or(defaults.keep_metadata);
    o.strip_gps = part.strip_gps.value_or(defaults.strip_gps);
    o.keep_structure = part.keep_structure.value_or(defaults.keep_structure);
    o.copyright = part.copyright.value_or(defaults.copyright);
    o.artist = part.artist.value_or(defaults.artist);
    set_options(o);
}

void OutputSettingsBox::choose_outdir() {
    const QString dir =
        dialogs::seam().existing_dir(this, i18n::tr("dlg_outdir"), edt_outdir->text());
    // An empty result, such as from a cancelled dialog, keeps the current folder.
    if (!dir.isEmpty()) edt_outdir->setText(dir);
}

void OutputSettingsBox::set_example_photo(const QString& path, int seq) {
    // The cached header facts are dropped only for a new path. A new sequence number for the same
    // photo reuses them.
    if (path != _example_path) _example_facts.reset();
    _example_path = path;
    _example_seq = seq;
    _show_example();
}

// The name comes from the run's own naming (output_path::output_name), before the duplicate
// policy. The photo's header is read only while a pattern is shown, once per photo.
void OutputSettingsBox::_show_example() {
    const QString naming = options().naming;
    // With no pattern chosen or no photo to show, the label and its tooltip are emptied.
    if (!naming.startsWith(output_options::NAMING_PATTERN) || _example_path.isEmpty()) {
        lbl_naming_example->clear();
        lbl_naming_example->setToolTip({});
        return;
    }
    QString text;
    // An invalid pattern shows the error message instead of a name.
    if (!output_options::naming_problem(naming).isEmpty()) {
        text = i18n::tr("msg_naming_pattern");
    } else {
        // Read lazily and kept until the path changes, so a typed pattern reads the header only
        // once per photo.
        if (!_example_facts) _example_facts = photo_tokens::facts(_example_path);
        try {
            text = i18n::tr_shown("naming_example",
                            output_path::output_name(_example_path, naming, options().format,
                                                     _example_seq, *_example_facts));
        } catch (const std::runtime_error&) {
            text = i18n::tr_shown("naming_example_empty");
        }
    }
    // The tooltip keeps the full text, while the label is elided in the middle so both ends stay
    // visible.
    lbl_naming_example->setToolTip(text);
    // Before layout the row's width is 0, so a 280-pixel width stands in until the row has one.
    const int room = _naming_pattern_row->width() > 0 ? _naming_pattern_row->width() : 280;
    lbl_naming_example->setText(
        lbl_naming_example->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
}

bool OutputSettingsBox::is_expanded() const {
    // Uses isHidden rather than isVisible, so it reports the fold state even while the whole group
    // is not on screen.
    return !_body->isHidden();
}

int OutputSettingsBox::rows_height() const {
    // This is the height that unfolding adds: the body's size hint plus the layout spacing above
    // it.
    return _body->sizeHint().height() + layout()->spacing();
}

void OutputSettingsBox::set_expanded(bool expanded) {
    QPushButton* shown = expanded ? btn_output_fold : btn_output_toggle;
    QPushButton* hidden = expanded ? btn_output_toggle : btn_output_fold;
    shown->show();
    // The clicked control disappears; its counterpart takes the focus rather than the next
    // field in the chain.
    if (hidden->hasFocus()) shown->setFocus();
    hidden->hide();
    _body->setVisible(expanded);
    _show_summary();
    // Emits the new state, true when unfolded.
    emit sig_folded(expanded);
}

bool OutputSettingsBox::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::Resize && obj == this) _place_fold();
    if (event->type() == QEvent::Resize && obj == btn_output_toggle) _show_summary();
    // The base filter's result is returned, so no event is swallowed here.
    return QGroupBox::eventFilter(obj, event);
}

void OutputSettingsBox::_show_summary() {
    const QString summary =
        QStringList{cmb_naming->currentText(), cmb_format->currentText(), cmb_dup->currentText()}
            .join(QStringLiteral(" · "));
    const QString text = QStringLiteral("▸ ") + summary;
    // Elided to the button: the Chinese and the longer English names do not fit the column.
    const int room = btn_output_toggle->contentsRect().width() - 8;
    btn_output_toggle->setText(
        room > 0 ? btn_output_toggle->fontMetrics().elidedText(text, Qt::ElideRight, room) : text);
    btn_output_toggle->setToolTip(summary + QLatin1Char('\n') + i18n::tr_shown("tip_output_unfold"));
}

void OutputSettingsBox::_place_fold() {
    // Sits 6 pixels from the right edge at the top, and is raised so the body never covers it.
    btn_output_fold->move(width() - btn_output_fold->width() - 6, 0);
    btn_output_fold->raise();
}

// Pixels for a side, percent of the photo for "percent"; nothing to set for none.
void OutputSettingsBox::_on_resize_kind_changed() {
    const bool percent = cmb_resize->currentData().toString() == QLatin1String("percent");
    // The mode is taken from the maximum, which is 100 only in percent mode. Example: long to
    // width keeps the value. Long to percent sets 1 to 100 and 50. Percent to height restores
    // MAX_SIDE and 2048.
    const bool was_percent = spin_resize->maximum() == 100;
    // Index 0 is "none", which has no value to set.
    spin_resize->setEnabled(cmb_resize->currentIndex() > 0);
    // Pixels go without a suffix: the column has no room for one.
    spin_resize->setSuffix(percent ? QStringLiteral(" %") : QString());
    if (percent == was_percent) return;
    spin_resize->setRange(1, percent ? 100 : resize_spec::MAX_SIDE);
    spin_resize->setValue(percent ? 50 : 2048);
}

resize_spec::Resize OutputSettingsBox::_resize_choice() const {
    // The combo's index is cast to the enum, so the item order must match resize_spec::Kind's
    // order, with None at 0.
    const auto kind = static_cast<resize_spec::Kind>(cmb_resize->currentIndex());
    if (kind == resize_spec::Kind::None) return {};
    return {kind, double(spin_resize->value())};
}

void OutputSettingsBox::_show_resize(const resize_spec::Resize& resize) {
    // The inverse of _resize_choice. A fractional value is rounded, for example 33.6 becomes 34,
    // and for none the size box keeps its value.
    cmb_resize->setCurrentIndex(static_cast<int>(resize.kind));
    if (!resize.is_none()) spin_resize->setValue(int(std::lround(resize.value)));
}

void OutputSettingsBox::_on_format_changed() {
    const QString format = cmb_format->currentData().toString();
    const output_formats::OutputFormat* chosen = output_formats::find(format);
    // A format id not found by find leaves quality disabled.
    spin_quality->setEnabled(chosen && chosen->quality);
    lbl_quality->setText(quality_label(format));
    // An unknown format is treated as carrying metadata, so the checkboxes stay usable.
    const bool carries = !chosen || chosen->metadata;
    chk_keep_metadata->setEnabled(carries);
    chk_strip_gps->setEnabled(carries && chk_keep_metadata->isChecked());
}
