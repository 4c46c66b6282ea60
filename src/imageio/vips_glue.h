// SPDX-License-Identifier: MIT
// Small conversions between libvips and the engine's conventions (8-bit sRGB with alpha).
#pragma once

#include "imageio/photo_metadata.h"
#include "imageio/vips_include.h"
#include <QString>
#include <glib.h>
#include <memory>

namespace vips_glue {

// Any decoded image (grey, palette, 16-bit, CMYK, with or without alpha) as 8-bit sRGB with an
// alpha band, opaque where the source had none. Lazy; the source is never modified.
vips::VImage to_rgba(const vips::VImage& image);
// The same colour values without the added alpha band: 8-bit sRGB, with alpha (4 bands) only
// where the source has it, else 3 bands. Lazy.
vips::VImage to_srgb_bands(const vips::VImage& image);

// Tags an image as sRGB so that colour-aware operations accept it.
vips::VImage tag_srgb(const vips::VImage& image);

// Attaches a copy of `size` bytes at `data` to `image` as the blob field `name`.
void set_blob_copy(vips::VImage& image, const char* name, const void* data, size_t size);

// The metadata an output may keep on request: EXIF, XMP, IPTC and the colour profile.
inline constexpr const char* KEPT_METADATA[] = {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME,
                                                VIPS_META_IPTC_NAME, VIPS_META_ICC_NAME};
// Copies those of KEPT_METADATA that `from` has onto `to`, which must be an image of one's own
// (not one shared with libvips' operation cache).
void copy_kept_metadata(const vips::VImage& from, vips::VImage& to);
// `pixels` under a header of its own carrying the kept metadata and resolution of `source`, with
// the orientation reset to 1 (the pixels are upright already) and the EXIF thumbnail dropped
// (it would show the unedited photo), and `rights` in place of the source's own. With
// `strip_gps` the location goes: the EXIF GPS directory and the XMP GPS properties.
vips::VImage with_source_metadata(const vips::VImage& pixels, const vips::VImage& source,
                                  bool strip_gps, const photo_metadata::Rights& rights = {});
// `pixels` under a header of its own whose only metadata is `rights`, in an EXIF block and an
// XMP packet: what came with the pixels from their source (EXIF, XMP, IPTC, profile, comments,
// orientation) is gone.
vips::VImage with_rights_alone(const vips::VImage& pixels, const photo_metadata::Rights& rights);

// An XMP packet without its exif:GPS* properties, written as attributes or as elements.
QByteArray xmp_without_gps(const QByteArray& xmp);

// A new RGBA image holding a copy of `width` x `height` tightly packed RGBA bytes.
vips::VImage from_rgba_bytes(const unsigned char* data, int width, int height);

// 8-bit RGBA pixels in plain memory, for the engine's own pixel kernels. The buffer comes from
// GLib's allocator, so that it moves into and out of libvips without a copy.
struct RgbaPixels {
    struct GFree {
        void operator()(void* p) const { g_free(p); }
    };
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, GFree> data; // tightly packed, 4 bytes per pixel

    RgbaPixels() = default;
    // Fully transparent.
    RgbaPixels(int w, int h);
    size_t size() const { return static_cast<size_t>(width) * height * 4; }
    unsigned char* pixel(int x, int y) {
        return data.get() + (static_cast<size_t>(y) * width + x) * 4;
    }
    const unsigned char* pixel(int x, int y) const {
        return data.get() + (static_cast<size_t>(y) * width + x) * 4;
    }
};
// The pixel memory of an image that is in memory already (decoded or built there), else nullptr.
// Read straight from the image without a libvips call: shared cached images are read by several
// threads at once, and libvips does not promise that vips_image_get_data is safe for that.
const unsigned char* memory_pixels(const vips::VImage& image);

// `image` computed into memory by the calling thread, with its header and metadata, as
// copy_memory gives it (the same image when it is in memory already). copy_memory computes on
// libvips' shared worker threads, which keep the priority of the thread that started them: a
// thread of the window waiting on one that a lowered batch started would wait at that lower
// priority. Throws vips::VError.
vips::VImage compute_here(const vips::VImage& image);

// A copy of the pixels of `rgba` (8-bit, 4 bands), computed into new memory unless it is in
// memory already. `rgba` itself is never changed.
RgbaPixels read_pixels(const vips::VImage& rgba);
// Hands the buffer over to a new image.
vips::VImage to_image(RgbaPixels&& pixels);

// libvips keeps one error buffer for the whole process. These two are its only readers: each
// takes the text out (copied and cleared under libvips' own lock) at the point of failure, so a
// later failure on another thread never reports this one's text.
//
// The failure's text as one line: the buffer's, or the error's own copy when another thread took
// the buffer first.
QString error_text(const vips::VError& error);
// Empties the buffer after a failure that is handled without a message.
void drop_error();

} // namespace vips_glue
