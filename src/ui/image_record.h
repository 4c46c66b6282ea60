// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>

// One entry of the image list; created once when the file is added, never updated.
struct ImageRecord {
    QString path;
    QString name;
    qint64 size = 0;
    QSize dims{0, 0}; // (0, 0) when the header gives no size
};
