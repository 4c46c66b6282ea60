// SPDX-License-Identifier: MIT
#include "ui/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace theme {

QString _ensure_check_icon() {
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("bit_theme_check.png"));
    if (QFileInfo::exists(path)) return path;
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick(QPointF(5, 13));
        tick.lineTo(10, 18);
        tick.lineTo(19, 6);
        p.drawPath(tick);
    }
    img.save(path, "PNG");
    return path;
}

} // namespace theme
