// SPDX-License-Identifier: MIT
#include "ui/thumb_card.h"

#include "app/i18n.h"
#include "preview/thumbs.h"
#include "ui/broken_mark.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

using thumbs::CARD_SIZE;
using thumbs::THUMB_SIZE;

namespace {

// One transparent picture shared by every card waiting for its thumbnail.
const QPixmap& placeholder() {
    // A function-local static is built on its first call rather than at program start, so the
    // QPixmap is only made once an application object can exist. C++ guarantees it is initialised
    // once. Each card then shows the same shared pixmap data.
    static const QPixmap pm = [] {
        QPixmap p(THUMB_SIZE, THUMB_SIZE);
        p.fill(Qt::transparent);
        return p;
    }();
    return pm;
}

} // namespace

ThumbCard::ThumbCard(const QString& path, const QString& tooltip, QWidget* parent)
    : QFrame(parent), _path(path) {
    // The object name and the "selected" property are what the theme's #ThumbCard and
    // #ThumbCard[selected="true"] rules match.
    setObjectName("ThumbCard");
    setProperty("selected", false);
    setFixedSize(CARD_SIZE, CARD_SIZE);
    setCursor(Qt::PointingHandCursor);
    if (!tooltip.isEmpty()) setToolTip(tooltip);

    _img = new QLabel(this);
    // The picture label is inset 4px on every side, which keeps it inside the card's 2px border.
    _img->setGeometry(4, 4, CARD_SIZE - 8, CARD_SIZE - 8);
    _img->setAlignment(Qt::AlignCenter);
    _img->setPixmap(placeholder());

    _btn_del = new QPushButton(QStringLiteral("✕"), this);
    _btn_del->setObjectName("ThumbDel");
    _btn_del->setFixedSize(18, 18);
    // With an 18px button, x = CARD_SIZE - 21 leaves a 3px gap on the right, the same gap as the y
    // offset of 3.
    _btn_del->move(CARD_SIZE - 21, 3);
    _btn_del->setCursor(Qt::PointingHandCursor);
    _btn_del->setToolTip(i18n::tr_shown("tip_remove"));
    _btn_del->hide();
    connect(_btn_del, &QPushButton::clicked, this, [this] { 
        emit sig_remove(QString(_path)); // a copy: the handler may hand the card another image
    });
}

// Unlike the constructor, this always sets the tooltip, so an empty one clears the previous
// image's. The pixmaps are emptied so that a later _apply_state cannot bring back the old picture,
// and _unreadable is reset so that set_unreadable works again.
void ThumbCard::reuse(const QString& path, const QString& tooltip) {
    _path = path;
    setToolTip(tooltip);
    set_selected(false);
    set_adjusted(false);
    _unreadable = false;
    _pm_clear = {};
    _pm_blur = {};
    _img->setPixmap(placeholder());
    _btn_del->hide();
}

void ThumbCard::set_pixmaps(const QPixmap& clear, const QPixmap& blur) {
    _pm_clear = clear;
    _pm_blur = blur;
    _apply_state();
}

void ThumbCard::set_unreadable(const QString& reason) {
    // A repeat call returns here, so the notice is added to the tooltip only once.
    if (_unreadable) return;
    _unreadable = true;
    _img->setPixmap(broken_mark::pixmap(CARD_SIZE / 2));
    const QString notice =
        reason.isEmpty() ? i18n::tr_shown("pv_unreadable") : i18n::tr_shown("tip_unreadable", reason);
    setToolTip(toolTip().isEmpty() ? notice : toolTip() + QLatin1Char('\n') + notice);
}

void ThumbCard::set_adjusted(bool adjusted) {
    // Without a mark label, is_adjusted() is false, so set_adjusted(false) returns here and no
    // label is created just to stay hidden.
    if (adjusted == is_adjusted()) return;
    if (!_mark) {
        _mark = new QLabel(QStringLiteral("\u25CF"), this);
        _mark->setObjectName("AdjustMark");
        _mark->setStyleSheet(QStringLiteral(
            "color:#6aa3ff; background:#1e2124; border-radius:8px; font-size:11px;"));
        _mark->setAlignment(Qt::AlignCenter);
        _mark->setFixedSize(16, 16);
        _mark->move(3, 3);
        _mark->setToolTip(i18n::tr_shown("tip_adjusted"));
    }
    _mark->setVisible(adjusted);
}

bool ThumbCard::is_adjusted() const {
    return _mark && !_mark->isHidden();
}

void ThumbCard::set_selected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    setProperty("selected", selected);
    // Styling is slow: a card not yet polished reads the property when it first shows.
    if (testAttribute(Qt::WA_WState_Polished)) {
        style()->unpolish(this);
        style()->polish(this);
    }
    _apply_state();
}

// A selected card prefers the clear pixmap and an unselected one the blurred pixmap; each falls
// back to the other when its preferred pixmap is null. For example, a selected card with only a
// blurred pixmap shows the blurred one. The picture is scaled to CARD_SIZE - 10, 2px smaller than
// the label.
void ThumbCard::_apply_state() {
    const QPixmap& first = _selected ? _pm_clear : _pm_blur;
    const QPixmap& chosen = first.isNull() ? (_selected ? _pm_blur : _pm_clear) : first;
    if (chosen.isNull()) return;
    const int side = CARD_SIZE - 10;
    _img->setPixmap(chosen.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ThumbCard::enterEvent(QEnterEvent* event) {
    _btn_del->show();
    // raise() keeps the button above the picture label and any mark created after it.
    _btn_del->raise();
    QFrame::enterEvent(event);
}

void ThumbCard::leaveEvent(QEvent* event) {
    _btn_del->hide();
    QFrame::leaveEvent(event);
}

void ThumbCard::mousePressEvent(QMouseEvent* event) {
    // Only the left button emits, with a copy of the path. Presses on the remove button are taken
    // by that button and do not reach this handler.
    if (event->button() == Qt::LeftButton) emit sig_clicked(QString(_path));
    QFrame::mousePressEvent(event);
}
