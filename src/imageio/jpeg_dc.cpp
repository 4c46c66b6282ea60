// SPDX-License-Identifier: MIT
#include "imageio/jpeg_dc.h"

#include "imageio/vips_glue.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

using vips::VImage;

namespace jpeg_dc {
namespace {

quint8 byte_at(const QByteArray& d, qsizetype i) {
    return static_cast<quint8>(d[i]);
}

// Where the entropy-coded data from `from` ends: at the first marker that is neither a stuffed
// zero nor a restart (fill bytes before it count as the marker's); -1 when the file ends first.
qsizetype data_end(const QByteArray& file, qsizetype from) {
    const char* base = file.constData();
    for (qsizetype at = from; at < file.size();) {
        const void* ff = std::memchr(base + at, 0xFF, size_t(file.size() - at));
        if (!ff) return -1;
        at = static_cast<const char*>(ff) - base;
        qsizetype code = at + 1;
        while (code < file.size() && byte_at(file, code) == 0xFF)
            ++code;
        if (code == file.size()) return -1;
        const quint8 c = byte_at(file, code);
        if (c != 0x00 && (c < 0xD0 || c > 0xD7)) return at;
        at = code + 1;
    }
    return -1;
}

struct Guard {
    jpeg_error_mgr pub; // first, so that libjpeg's pointer is ours
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Guard*>(cinfo->err)->jump, 1);
}

// Any warning ends the shortcut: the normal decode has its own rules for them.
void on_message(j_common_ptr cinfo, int level) {
    if (level < 0) std::longjmp(reinterpret_cast<Guard*>(cinfo->err)->jump, 1);
}

// Reads the header of `data` into a decompressor set for 1/8 scale and runs `body` on it; false
// when libjpeg errs or warns on the way or `body` says no. `body` must not hold objects with
// destructors: an error jumps out of it.
template <class Body> bool with_decoder(const QByteArray& data, Body&& body) {
    jpeg_decompress_struct cinfo{};
    Guard guard{};
    cinfo.err = jpeg_std_error(&guard.pub);
    guard.pub.error_exit = on_error;
    guard.pub.emit_message = on_message;
    // Everything libjpeg allocates lives in its pools, so jumping back here leaks nothing.
    if (setjmp(guard.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    // Never applied to a complete file; it would make up AC coefficients for the missing scans.
    cinfo.do_block_smoothing = FALSE;
    jpeg_calc_output_dimensions(&cinfo);
    const bool ok = body(cinfo);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

bool supported(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode || cinfo.data_precision != 8) return false;
    if (cinfo.num_components == 1) return cinfo.jpeg_color_space == JCS_GRAYSCALE;
    return cinfo.num_components == 3 &&
           (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB);
}

} // namespace

std::optional<QByteArray> without_ac_scans(const QByteArray& file,
                                           const std::vector<int>& dc_only) {
    const qsizetype size = file.size();
    if (size < 4 || byte_at(file, 0) != 0xFF || byte_at(file, 1) != 0xD8) return std::nullopt;
    QByteArray out = file.left(2);
    qsizetype at = 2;
    while (true) {
        while (at + 1 < size && byte_at(file, at) == 0xFF && byte_at(file, at + 1) == 0xFF)
            ++at;
        if (at + 1 >= size || byte_at(file, at) != 0xFF) return std::nullopt;
        const quint8 code = byte_at(file, at + 1);
        if (code == 0xD9) return out + QByteArrayLiteral("\xFF\xD9");
        // A lone marker (a second start, a restart outside a scan) has no business here.
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8)) return std::nullopt;
        if (at + 4 > size) return std::nullopt;
        const qsizetype end = at + 2 + (byte_at(file, at + 2) << 8 | byte_at(file, at + 3));
        if (end < at + 4 || end > size) return std::nullopt;
        if (code != 0xDA) {
            out.append(file.constData() + at, end - at);
            at = end;
            continue;
        }
        // Scan header: count, (id, tables) per component, first and last coefficient, bits.
        const int count = end > at + 4 ? byte_at(file, at + 4) : 0;
        if (count < 1 || end - at != 2 + 6 + 2 * count) return std::nullopt;
        const qsizetype stop = data_end(file, end);
        if (stop < 0) return std::nullopt;
        const bool ac = byte_at(file, at + 5 + 2 * count) > 0;
        const int id = byte_at(file, at + 5);
        if (!(ac && count == 1 && std::find(dc_only.begin(), dc_only.end(), id) != dc_only.end()))
            out.append(file.constData() + at, stop - at);
        at = stop;
    }
}

std::optional<VImage> decode_eighth(const QByteArray& file) {
    int width = 0, height = 0, bands = 0;
    JDIMENSION file_width = 0, file_height = 0;
    std::vector<int> dc_only;
    dc_only.reserve(4);
    const bool known = with_decoder(file, [&](jpeg_decompress_struct& cinfo) {
        if (!supported(cinfo) || cinfo.image_width < 8 || cinfo.image_height < 8) return false;
        file_width = cinfo.image_width;
        file_height = cinfo.image_height;
        width = int(cinfo.output_width);
        height = int(cinfo.output_height);
        bands = cinfo.num_components;
        for (int c = 0; c < cinfo.num_components; ++c)
            if (cinfo.comp_info[c].DCT_scaled_size == 1)
                dc_only.push_back(cinfo.comp_info[c].component_id);
        return !dc_only.empty();
    });
    if (!known) return std::nullopt;
    const std::optional<QByteArray> stream = without_ac_scans(file, dc_only);
    if (!stream) return std::nullopt;

    const size_t row_bytes = size_t(width) * size_t(bands);
    std::vector<unsigned char> pixels(row_bytes * size_t(height));
    const bool decoded = with_decoder(*stream, [&](jpeg_decompress_struct& cinfo) {
        if (!supported(cinfo) || int(cinfo.output_width) != width ||
            int(cinfo.output_height) != height || cinfo.output_components != bands)
            return false;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + row_bytes * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        return true;
    });
    if (!decoded) return std::nullopt;
    VipsImage* image = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height,
                                                       bands, VIPS_FORMAT_UCHAR);
    if (!image) throw vips::VError();
    // libvips' loader keeps whole blocks only: a partial last column or row of blocks is cut.
    return vips_glue::compute_here(
        VImage(image).extract_area(0, 0, int(file_width / 8), int(file_height / 8)));
}

} // namespace jpeg_dc
