// SPDX-License-Identifier: MIT
#include "ui/elided_line_edit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

ElidedLineEdit::ElidedLineEdit(QWidget* parent) : QLineEdit(parent) {
    // The tooltip follows every text change, also a setText from code, so the full path stays
    // reachable while only its elided form shows.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { setToolTip(text); });
}

QRect ElidedLineEdit::_text_rect() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QMargins m = textMargins();
    // Qt's own line edit keeps 2 pixels either side of the text inside its contents rectangle.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
        .marginsRemoved(m)
        .adjusted(2, 0, -2, 0);
}

QString ElidedLineEdit::shown_text() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, _text_rect().width());
}

void ElidedLineEdit::paintEvent(QPaintEvent* event) {
    // Focused, empty or fitting text gets the stock painting, with cursor and selection. Only the
    // unfocused, too-long case is drawn by hand below.
    if (hasFocus() || text().isEmpty() || shown_text() == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // Draws only the style's frame and background. The elided string is then drawn into the same
    // rectangle that shown_text measured against.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(_text_rect(), Qt::AlignVCenter | Qt::AlignLeft, shown_text());
}
