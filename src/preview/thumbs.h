// SPDX-License-Identifier: MIT
// Thumbnail pairs for the strip's cards: a sharp picture and a blurred, darkened one.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

namespace thumbs {

// Side of the square a thumbnail must fit in.
inline constexpr int THUMB_SIZE = 88;
// Side of one card of the strip.
inline constexpr int CARD_SIZE = 96;

// Two PNG-encoded 8-bit RGB images of the same size: the sharp one first.
struct ThumbPair {
    QByteArray sharp;
    QByteArray blurred;
};

// The size an `image` of this size takes to fit a `side` x `side` square. Never enlarged; when
// reduced, the longer side becomes `side` and the other the floor or ceiling of its exact value
// that keeps the aspect ratio closest (the floor on a tie), but at least 1.
QSize fit_size(QSize image, int side);

// Decodes the file (a JPEG's own EXIF thumbnail instead when it fits, see embedded_thumb), drops
// any alpha band (without compositing), reduces it with Lanczos to fit_size() and makes the pair;
// the blurred one is a Gaussian blur of sigma 3 at brightness 0.62. Empty on any failure, which is
// not reported otherwise.
std::optional<ThumbPair> make_thumbs(const QString& path, int size = THUMB_SIZE);
// The same, but a failure throws, carrying its reason.
ThumbPair make_thumbs_or_throw(const QString& path, int size = THUMB_SIZE);

} // namespace thumbs
