// SPDX-License-Identifier: MIT
// The Output Settings group: it reads and sets a run's output options and folds to one summary
// line. The folder is part of the options it reads and sets; a preset's part leaves it alone.
#pragma once

#include "app/preset.h"
#include "model/output_options.h"
#include "model/tokens.h"

#include <QGroupBox>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class OutputSettingsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit OutputSettingsBox(QWidget* parent = nullptr);

    // The user's Pictures/Processed; not created here.
    static QString default_outdir();

    // Every option as the controls show it, the folder as typed (blanks kept).
    output_options::OutputOptions options() const;
    // The folder too; the twin of options().
    void set_options(const output_options::OutputOptions& options);
    // A preset's output part: what it leaves out takes the default; the folder stays.
    void apply(const preset::OutputPart& part);

    bool is_expanded() const;
    // What unfolding adds to the group's height: the rows and the gap before them.
    int rows_height() const;
    void set_expanded(bool expanded);

    // Folder dialog opened at the folder in the field.
    void choose_outdir();

    // The photo whose output name the custom naming shows as an example, `seq` its 1-based
    // place in the list; an empty path for none.
    void set_example_photo(const QString& path, int seq);

    // The summary line, shown while folded (a click unfolds), and the arrow that folds it,
    // shown while unfolded.
    QPushButton* btn_output_toggle = nullptr;
    QPushButton* btn_output_fold = nullptr;
    QLineEdit* edt_outdir = nullptr;
    QPushButton* btn_browse = nullptr;
    QCheckBox* chk_keep_structure = nullptr;
    QComboBox* cmb_naming = nullptr;
    QLineEdit* edt_naming_pattern = nullptr; // shown while "Custom…" naming is chosen
    // Under the pattern: the name the example photo gets, "e.g. 2025-06-14_0001.jpg".
    QLabel* lbl_naming_example = nullptr;
    QComboBox* cmb_format = nullptr;
    QLabel* lbl_quality = nullptr; // names the format the quality is for
    QSpinBox* spin_quality = nullptr;
    QComboBox* cmb_dup = nullptr;
    // Resize: a kind ("none", "long", ...) and its number, pixels or percent.
    QComboBox* cmb_resize = nullptr;
    QSpinBox* spin_resize = nullptr;
    QCheckBox* chk_keep_metadata = nullptr;
    QCheckBox* chk_strip_gps = nullptr; // enabled while metadata is kept
    QLineEdit* edt_copyright = nullptr;
    QLineEdit* edt_artist = nullptr;

signals:
    // Folded or unfolded: the column's room changes.
    void sig_folded(bool expanded);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void _on_format_changed();
    void _on_resize_kind_changed();
    resize_spec::Resize _resize_choice() const;
    void _show_resize(const resize_spec::Resize& resize);
    void _show_summary();
    void _show_example();
    void _place_fold();

    QWidget* _body = nullptr; // the rows, hidden while folded
    QWidget* _naming_pattern_row = nullptr;
    QString _example_path;
    int _example_seq = 0;
    std::optional<tokens::PhotoFacts> _example_facts; // read once per photo, when first needed
};
