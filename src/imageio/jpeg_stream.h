// SPDX-License-Identifier: MIT
// A JPEG written a band of rows at a time, so that a tall picture (a contact sheet) never has
// to exist in memory whole: only its compressed bytes do.
#pragma once

#include <QByteArray>
#include <memory>
#include <stdexcept>

namespace jpeg_stream {

// The encoder refused (what() says why).
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Writer {
public:
    // An RGB picture of width x height, quality 1 to 100.
    Writer(int width, int height, int quality);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // `rows` rows of width x 3 bytes each, top first, following the rows written before.
    void write_rows(const unsigned char* rgb, int rows);
    // The whole file, once every row is written.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace jpeg_stream
