// SPDX-License-Identifier: MIT
// The mark of a file that cannot be read: a picture frame split by a crack. Shown on the file's
// card and over the canvas's "Cannot read this file" notice.
#pragma once

#include <QPixmap>
#include <QString>

namespace broken_mark {

// The mark on a transparent square of `side` pixels.
QPixmap pixmap(int side);

// The cause of a decoding error without the "path: " the engine puts before it, in the
// interface language when it is one of the causes the catalogue words.
QString reason(const QString& path, const QString& error);

} // namespace broken_mark
