// SPDX-License-Identifier: MIT
#include "ui/broken_mark.h"

#include "app/run_log.h"

#include <QPainter>
#include <QPainterPath>

namespace broken_mark {

QPixmap pixmap(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = side / 16.0;
    const QColor frame(138, 143, 150);
    // Two halves of a picture frame, parted along a zigzag.
    QPainterPath crack;
    crack.moveTo(8.6 * u, 3 * u);
    crack.lineTo(7.2 * u, 6.5 * u);
    crack.lineTo(9.2 * u, 9 * u);
    crack.lineTo(7.6 * u, 13 * u);
    QPainterPath left;
    left.moveTo(2 * u, 3 * u);
    left.connectPath(crack);
    left.lineTo(2 * u, 13 * u);
    left.closeSubpath();
    QPainterPath right = crack.translated(1.4 * u, 0);
    right.lineTo(14 * u, 13 * u);
    right.lineTo(14 * u, 3 * u);
    right.closeSubpath();
    p.setPen(QPen(frame, std::max(1.0, u * 0.9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(47, 51, 56));
    p.drawPath(left);
    p.drawPath(right.translated(0.4 * u, -0.6 * u));
    // A sun and a hill on the left half, so the shape reads as a picture.
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawEllipse(QPointF(4.6 * u, 5.6 * u), 1.0 * u, 1.0 * u);
    QPainterPath hill;
    hill.moveTo(2.8 * u, 12.2 * u);
    hill.lineTo(5.2 * u, 8.8 * u);
    hill.lineTo(7.4 * u, 12.2 * u);
    hill.closeSubpath();
    p.drawPath(hill);
    return pm;
}

QString reason(const QString& path, const QString& error) {
    return run_log::decode_reason(path, error);
}

} // namespace broken_mark
