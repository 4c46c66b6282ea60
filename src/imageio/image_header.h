// SPDX-License-Identifier: MIT
// What the decoder will make of a file's size, read from its header alone: the orientation tag
// it applies, and the size the picture then has.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>
#include <optional>

namespace image_header {

// The EXIF orientation (1 to 8) that decoding applies to the file at `path`; 1 when there is
// none, the value is out of range, or the file cannot be read.
int orientation(const QString& path);

// `stored` (width and height as the file's header gives them, e.g. from QImageReader::size) as
// the decoded picture has them: swapped for orientations 5 to 8, which turn it a quarter.
QSize upright_size(const QString& path, QSize stored);

// The size decoding gives the file at `path` (upright), read from its header by the engine's own
// loaders; nullopt when they cannot read it. Slower than Qt's header probe: for the headers Qt
// cannot read (a BMP stored top-down, for one).
std::optional<QSize> decoded_size(const QString& path);

// The two readers behind orientation(), on bytes, for tests and fuzzing. Both give nullopt when
// the bytes are anything but plainly sound; the image library's own reading then decides.

// The orientation entry of the first image directory of a TIFF-structured EXIF block (the APP1
// payload after "Exif\0\0"): 1 when the block is sound and has none.
std::optional<int> exif_orientation(const QByteArray& tiff);

// A JPEG's orientation from its marker segments alone (`file` holds the JPEG from its first
// byte), up to the first scan.
std::optional<int> jpeg_orientation(QIODevice& file);

// What a JPEG's marker segments say, read up to the first scan (`file` holds the JPEG from its
// first byte); nullopt when they are not plainly sound.
struct JpegHead {
    QSize stored;       // from the frame header, before the orientation is applied
    int components = 0; // colour components of the frame
    int orientation = 1;
    bool icc = false;     // carries a colour profile
    QByteArray icc_bytes; // the profile, its chunks joined in order; empty when they do not add up
    QByteArray thumbnail; // the EXIF thumbnail, a JPEG of its own; empty when there is none
};
std::optional<JpegHead> jpeg_head(QIODevice& file);

// The thumbnail a TIFF-structured EXIF block keeps in its second image directory (a JPEG);
// empty when there is none or the block is not sound.
QByteArray exif_thumbnail(const QByteArray& tiff);

} // namespace image_header
