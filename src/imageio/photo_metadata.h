// SPDX-License-Identifier: MIT
// The one door to exiv2: the photo's facts read from its EXIF, XMP and IPTC blocks, and the
// copyright and creator written into the blocks of an output. Internal to imageio; no exiv2
// type crosses it.
#pragma once

#include "model/tokens.h"

#include <QByteArray>
#include <QString>

namespace photo_metadata {

// Readies exiv2 once per process, before any thread uses it: the XMP toolkit with a lock of its
// own, and exiv2's messages muted (a damaged block is reported by what it fails to give).
void init();

// The blocks as libvips keeps them: EXIF as a TIFF structure (with or without "Exif\0\0"), the
// XMP packet, IPTC as a Photoshop resource block (with or without "Photoshop 3.0\0") or bare
// datasets. Any of them may be empty or damaged.
struct Blocks {
    QByteArray exif;
    QByteArray xmp;
    QByteArray iptc;
};

// Make, model and lens from the EXIF, and the capture date: EXIF DateTimeOriginal, else XMP
// photoshop:DateCreated, XMP xmp:CreateDate, IPTC Date Created (with its Time Created), else
// EXIF DateTime; the first that is a real date, as "YYYY:MM:DD HH:MM:SS" or "YYYY:MM:DD" when it
// has no time. The size is left empty. Damaged blocks give blanks.
tokens::PhotoFacts facts(const Blocks& blocks);

// Who owns and who made a photo; an empty field is not written.
struct Rights {
    QString copyright;
    QString artist;
    bool empty() const { return copyright.isEmpty() && artist.isEmpty(); }
};

// `exif` (possibly empty) with Copyright and Artist set in its first directory, as
// "Exif\0\0" and a TIFF structure. A damaged block is replaced by one holding the two alone.
QByteArray exif_with_rights(const QByteArray& exif, const Rights& rights);

// The XMP packet `xmp` (possibly empty) with dc:rights (x-default) and dc:creator set to the
// rights alone. A damaged packet is replaced by one holding the two alone.
QByteArray xmp_with_rights(const QByteArray& xmp, const Rights& rights);

} // namespace photo_metadata
