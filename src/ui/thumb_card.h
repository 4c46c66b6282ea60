// SPDX-License-Identifier: MIT
// One card of the thumbnail strip: the sharp picture while selected, the blurred one otherwise,
// and a remove button shown while the pointer is over the card. The strip reuses a card that
// scrolled out of view for another image.
#pragma once

#include <QFrame>
#include <QPixmap>

class QLabel;
class QPushButton;

class ThumbCard : public QFrame {
    Q_OBJECT
public:
    // An empty tooltip sets none.
    ThumbCard(const QString& path, const QString& tooltip, QWidget* parent = nullptr);

    const QString& path() const { return _path; }
    // Shows another image: the placeholder, no mark, not selected, not unreadable.
    void reuse(const QString& path, const QString& tooltip);

    void set_pixmaps(const QPixmap& clear, const QPixmap& blur);
    // The file cannot be read: the broken-image mark instead of a picture, and `reason` added
    // to the tooltip.
    void set_unreadable(const QString& reason);
    bool is_unreadable() const { return _unreadable; }
    // Also the style's "selected" property, re-evaluated at once.
    void set_selected(bool selected);
    bool is_selected() const { return _selected; }
    // The photo has settings of its own: a mark in the card's top-left corner.
    void set_adjusted(bool adjusted);
    bool is_adjusted() const;

signals:
    void sig_clicked(const QString& path);
    void sig_remove(const QString& path);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Shows the picture that fits the state; with neither pixmap the placeholder stays.
    void _apply_state();

    QString _path;
    bool _selected = false;
    bool _unreadable = false;
    QPixmap _pm_clear;
    QPixmap _pm_blur;
    QLabel* _img = nullptr;
    QPushButton* _btn_del = nullptr;
    QLabel* _mark = nullptr; // made when first needed
};
