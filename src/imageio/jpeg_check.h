// SPDX-License-Identifier: MIT
// libjpeg reports harmless oddities (stray bytes before a marker, an unknown JFIF revision) and
// damaged image data through the same warning channel. This tells them apart, for the files the
// strict decode refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace jpeg_check {

// The file without the segments before its first scan whose marker libjpeg does not know (it
// refuses those outright) but which carry a length that ends on the next marker. The same bytes
// when there are none.
QByteArray drop_unknown_markers(const QByteArray& file);

// Decodes the whole file at reduced size and returns libjpeg's message for the first sign of
// missing or damaged pixels: an error, a data segment or scan that stops early, a lost restart
// marker, a bad entropy code, a file that ends before its end marker unless every coefficient is
// provably complete. nullopt when the file only has harmless oddities.
std::optional<QString> damage(const QByteArray& file);

} // namespace jpeg_check
