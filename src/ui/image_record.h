// SPDX-License-Identifier: MIT
#pragma once

#include "base/file_id.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

// One entry of the image list. Its header is probed once, off the GUI thread, after the record
// is listed: until then `probed` is false and `dims` (0, 0).
struct ImageRecord {
    QString path;
    QString name;
    qint64 size = 0;
    QSize dims{0, 0}; // upright; (0, 0) when the header gives no size
    int orientation = 1;
    std::optional<file_id::FileStamp> stamp = std::nullopt; // as probed
    bool probed = false;
    // The folder it was found in, relative to a folder added with its subfolders; empty else.
    QString subfolder{};
    // When the photo was taken, read only for the sort by date taken: `dated` once read,
    // `taken` invalid when nothing tells.
    QDateTime taken = {};
    bool dated = false;
};
