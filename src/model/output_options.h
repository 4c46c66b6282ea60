// SPDX-License-Identifier: MIT
// Options of one batch run and the identifiers the output settings offer.
#pragma once

#include "model/resize_spec.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace output_options {

inline const QString NAMING_SUFFIX = QStringLiteral("suffix");
inline const QString NAMING_PREFIX = QStringLiteral("prefix");
inline const QString NAMING_SEQUENCE = QStringLiteral("sequence");
// A custom rule is this prefix and a pattern of tokens and text: "pattern:{date}_{seq:4}".
inline const QString NAMING_PATTERN = QStringLiteral("pattern:");

inline const QString FORMAT_ORIGINAL = QStringLiteral("original");
inline const QString FORMAT_JPEG = QStringLiteral("jpeg");
inline const QString FORMAT_PNG = QStringLiteral("png");
inline const QString FORMAT_WEBP = QStringLiteral("webp"); // lossy, at the quality set
inline const QString FORMAT_AVIF = QStringLiteral("avif"); // lossy, at the quality set
inline const QString FORMAT_JXL = QStringLiteral("jxl");   // JPEG XL, lossy, at the quality set

inline const QString DUP_RENAME = QStringLiteral("rename");
inline const QString DUP_OVERWRITE = QStringLiteral("overwrite");
inline const QString DUP_SKIP = QStringLiteral("skip");

// Compared with a file's extension in lower case. Files are read by their content; the
// extension only decides what a listing takes.
inline const QStringList SUPPORTED_INPUT_EXT = {
    QStringLiteral(".jpg"),  QStringLiteral(".jpeg"), QStringLiteral(".jpe"),
    QStringLiteral(".jfif"), QStringLiteral(".png"),  QStringLiteral(".bmp"),
    QStringLiteral(".webp"), QStringLiteral(".tiff"), QStringLiteral(".tif"),
    QStringLiteral(".gif"),  QStringLiteral(".heic"), QStringLiteral(".heif"),
    QStringLiteral(".avif"), QStringLiteral(".jxl")};

// The file name's extension with its dot, in lower case: from the last dot on, leading dots not
// counting, so ".png" (a name with only a leading dot) has none.
QString lower_ext(const QFileInfo& info);

// True when the path's extension (in lower case) is one of SUPPORTED_INPUT_EXT.
bool has_supported_ext(const QString& path);

// Why `naming` names no files: not one of the three rules nor "pattern:" with a pattern that has
// text and no path separator or control character. Empty when it is usable.
QString naming_problem(const QString& naming);

// Why `text` cannot be a copyright or artist entry (it holds a control character, a line break
// among them). Empty when it is usable.
QString credit_problem(const QString& text);

// Built by whoever starts a run; nobody changes it while the run lasts.
struct OutputOptions {
    QString out_dir;
    QString naming;
    QString format;
    int quality = 90; // 1 to 100, for every JPEG, WEBP, AVIF and JPEG XL written
    QString dup_policy;
    // Every photo reduced before the layers go on (they follow at the reduced scale).
    resize_spec::Resize resize = {};
    // Copies the source's EXIF (orientation 1, no thumbnail), XMP, IPTC and colour profile into
    // the outputs whose format carries them (output_formats).
    bool keep_metadata = false;
    bool strip_gps = false; // with keep_metadata: the location is not kept
    // Written into every output that carries metadata (EXIF Copyright and Artist, XMP dc:rights
    // and dc:creator), kept metadata or not; empty: not written.
    QString copyright = {};
    QString artist = {};
    // Each output goes to its source's subfolder (SourceFile) under out_dir, created as needed.
    bool keep_structure = false;
};

} // namespace output_options
