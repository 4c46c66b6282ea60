// SPDX-License-Identifier: MIT
// The nine-cell position picker of the panels.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>
#include <array>

class QButtonGroup;
class QPushButton;

class PositionGrid : public QWidget {
    Q_OBJECT
public:
    // Cells by row from the top, each row from the left.
    static inline const std::array<QString, 9> GRID_ORDER = {"tl", "tc", "tr", "cl", "cc",
                                                             "cr", "bl", "bc", "br"};

    explicit PositionGrid(const QString& default_key = QStringLiteral("br"),
                          QWidget* parent = nullptr);

    QString value() const { return _value; }
    // Selects the key's cell without emitting; a key that is not one of the nine is ignored.
    // While free, the value is kept and shown once the grid is no longer free.
    void set_value(const QString& key);
    // Free: the layer sits where it was dragged, so no cell is lit; a click on any cell still
    // reports it. Emits nothing.
    void set_free(bool free);
    bool is_free() const { return _free; }

    QMap<QString, QPushButton*> buttons;

signals:
    // On every click, also of the cell already selected.
    void changed(const QString& key);

private:
    void _on_clicked(const QString& key);

    void _light_value();

    QString _value;
    bool _free = false;
    QButtonGroup* _group = nullptr;
};
