// SPDX-License-Identifier: MIT
// Small fixture images written by the batch tests, and readers for what the batch wrote.
#pragma once

#include "imageio/vips_include.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace testutil {

// Writes `image` in the format of the path's extension: BMP through Qt, everything else through
// libvips (so GIF works too). No assertion inside: check the returned flag.
bool write_fixture(const QString& path, const QImage& image);
// A w×h image of one colour (alpha included).
bool write_fixture(const QString& path, int w, int h, QColor fill = QColor(40, 120, 200));

// `image` as JPEG bytes, saved by libvips with `options` (quality, interlace, ...).
QByteArray jpeg_bytes(const vips::VImage& image, vips::VOption* options);

QByteArray read_bytes(const QString& path);
// Writes `bytes` to `path` and returns the path; a test that cannot write its fixture stops.
QString write_bytes(const QString& path, const QByteArray& bytes);

// "jpeg", "png", "bmp", "webp-lossy", "webp-lossless" or "" by the leading bytes.
QString sniff_format(const QByteArray& bytes);
// Chunk types of a PNG file in file order.
QStringList png_chunks(const QByteArray& bytes);
// First value of the first quantisation table of a JPEG (luminance DC), -1 when there is none.
// libjpeg scales a fixed table by the quality: 3 at quality 90, 10 at 70.
int jpeg_dc_quant(const QByteArray& bytes);

// A little TIFF block as cameras write EXIF: the first directory with Make, Model, DateTime and
// the pointer to the EXIF directory holding DateTimeOriginal and LensModel. `big` for "MM".
QByteArray exif_block(bool big, const QByteArray& make, const QByteArray& model,
                      const QByteArray& date_time, const QByteArray& original,
                      const QByteArray& lens);

// A w x h JPEG at `path` whose EXIF is `exif` (a block as exif_block makes); returns the path.
QString jpeg_with_exif(const QString& path, int w, int h, const QByteArray& exif);

// Decodes the written bytes with libvips (a BMP through Qt), keeping the bands as stored.
vips::VImage decode_written(const QString& path);

// The largest difference of one colour channel between two images; 256 when their sizes differ.
int max_difference(const QImage& a, const QImage& b);

} // namespace testutil
