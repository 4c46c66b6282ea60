// SPDX-License-Identifier: MIT
// What the four parameter panels share: the change signal, the enable box, the position mode
// that a canvas drag switches to "custom", and the builders of the common rows.
#pragma once

#include "model/overlay_params.h"
#include "model/relative_size.h"

#include <QSize>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <utility>
#include <vector>

class PositionGrid;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QSlider;
class QSpinBox;

class BasePanel : public QWidget {
    Q_OBJECT
public:
    explicit BasePanel(QWidget* parent = nullptr);

    // Whether the layer's enable box is ticked.
    bool is_enabled() const;
    // The layer's record with the panel's current values, new on every call.
    virtual LayerParams collect() const = 0;

    // Silent setters for live canvas gestures: they change the control and emit nothing.
    // Switches to "custom" placement at (fx, fy), each clamped into [0, 1]; the grid keeps
    // showing its cell.
    void set_custom_pos(double fx, double fy);
    void set_rotation(int v);
    // The placement a record gives: mode "grid" or "custom" and the custom position (clamped
    // into [0, 1]). Emits nothing; the grid's cell is set through the grid.
    void set_placement(const QString& pos_mode, double fx, double fy);

    // The selected photo's full size, against which the unit switch converts; empty for none.
    void set_photo_size(QSize size);
    QSize photo_size() const { return _photo_size; }
    // Whether the size fields show percent of the photo's shorter side ("% of photo").
    bool sizes_in_percent() const;
    // Shows the unit without converting (the caller sets both values). Emits nothing.
    void set_sizes_in_percent(bool on);

    QString pos_mode() const { return _pos_mode; }
    std::pair<double, double> custom_pos() const { return _custom_pos; }

    QCheckBox* chk_enable = nullptr;
    QSpinBox* spin_rotation = nullptr;
    PositionGrid* position = nullptr;
    // Under the grid while the layer sits at a free position: where, in percent of the picture.
    QLabel* lbl_free_pos = nullptr;
    // "px" or "% of photo", on its own row above the first size field; absent on a panel
    // without sizes.
    QComboBox* cmb_unit = nullptr;

    struct SliderRow {
        QWidget* row;
        QSlider* slider;
        QLabel* label;
    };

signals:
    void changed();

protected:
    void _emit() { emit changed(); }
    QCheckBox* _make_enable_box(const QString& text, bool ticked);
    void _use_grid_pos();
    // Fills "pos_mode" and "custom_pos".
    void _pos_params(LayerParams& p) const;
    // A slider with a live value label; the label follows only through the slider's signal.
    SliderRow _slider_row(int slider_min, int slider_max, int value);

    // Row builders; every value control they make emits `changed`.
    void _add_enable_row(const QString& text_key, bool ticked);
    QSpinBox* _add_spin_row(const QString& label_key, int min, int max, int value,
                            const QString& suffix);
    // A size in pixels or in percent of the photo's shorter side, one box shown as the unit
    // switch says; the first such row brings the switch's row. Both boxes emit `changed`.
    struct SizeRow {
        QSpinBox* px;
        QDoubleSpinBox* percent;
    };
    SizeRow _add_size_row(const QString& label_key, int min, int max, int value,
                          const QString& suffix, relative_size::Range range);
    void _add_rotation_row();
    void _add_position_row(const QString& default_key);
    void _add_hint_row(const QString& text_key);
    // Check boxes side by side, ending with a stretch.
    QWidget* _check_row(std::initializer_list<QCheckBox*> boxes);

    QFormLayout* _form = nullptr;

private:
    void _show_pos_mode();
    void _show_unit();
    void _on_unit_changed();

    std::vector<SizeRow> _size_rows;
    QSize _photo_size;
    QString _pos_mode = QStringLiteral("grid");
    std::pair<double, double> _custom_pos{0.5, 0.5};
};
