// SPDX-License-Identifier: MIT
#include "imageio/jpeg_stream.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace jpeg_stream {

// The error manager libjpeg calls into. `pub` comes first so that `cinfo->err` can be cast back to
// the whole struct. `message` keeps the formatted text because the jump leaves libjpeg before the
// thrower reads it.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// `buffer` and `size` are filled and grown by libjpeg through `jpeg_mem_dest`, so the buffer is
// released with `std::free`. `finished` records that `cinfo` has already been destroyed, so it is
// not destroyed twice.
struct Writer::Impl {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool finished = false;
};

namespace {

// Formats the message into the manager before jumping, since nothing of libjpeg's state is read
// after the jump.
[[noreturn]] void on_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

} // namespace

Writer::Writer(int width, int height, int quality) : _impl(std::make_unique<Impl>()) {
    Impl& w = *_impl;
    w.cinfo.err = jpeg_std_error(&w.err.pub);
    w.err.pub.error_exit = on_error;
    // A constructor that throws runs no destructor, so the compressor and any output buffer are
    // released here before the error is thrown.
    if (setjmp(w.err.jump)) {
        const std::string message = w.err.message;
        jpeg_destroy_compress(&w.cinfo);
        std::free(w.buffer);
        w.buffer = nullptr;
        w.finished = true;
        throw JpegError(message);
    }
    jpeg_create_compress(&w.cinfo);
    jpeg_mem_dest(&w.cinfo, &w.buffer, &w.size);
    w.cinfo.image_width = JDIMENSION(width);
    w.cinfo.image_height = JDIMENSION(height);
    w.cinfo.input_components = 3;
    w.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&w.cinfo);
    jpeg_set_quality(&w.cinfo, quality, TRUE);
    jpeg_start_compress(&w.cinfo, TRUE);
}

Writer::~Writer() {
    // `std::free` on a null buffer does nothing, so this is right after a failed finish too.
    if (!_impl->finished) jpeg_destroy_compress(&_impl->cinfo);
    std::free(_impl->buffer);
}

void Writer::write_rows(const unsigned char* rgb, int rows) {
    Impl& w = *_impl;
    // The jump buffer is set again in each call, because the frame that set it earlier has
    // returned.
    if (setjmp(w.err.jump)) throw JpegError(w.err.message);
    const size_t stride = size_t(w.cinfo.image_width) * 3;
    for (int i = 0; i < rows; ++i) {
        JSAMPROW row = const_cast<unsigned char*>(rgb + size_t(i) * stride);
        jpeg_write_scanlines(&w.cinfo, &row, 1);
    }
}

QByteArray Writer::finish() {
    Impl& w = *_impl;
    if (setjmp(w.err.jump)) throw JpegError(w.err.message);
    // Writes the end of the file into `buffer`. The QByteArray below copies it, and the destructor
    // frees the original.
    jpeg_finish_compress(&w.cinfo);
    jpeg_destroy_compress(&w.cinfo);
    w.finished = true;
    return QByteArray(reinterpret_cast<const char*>(w.buffer), qsizetype(w.size));
}

} // namespace jpeg_stream
