// SPDX-License-Identifier: MIT
// The PNG metadata reader (orientation, colour profile, EXIF, XMP) on arbitrary bytes: it takes
// what it can and never fails; sanitizers catch the rest.
#include "engine/context.h"
#include "imageio/image_io.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const engine::Context context;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vips::VImage pixels = vips::VImage::black(1, 1).copy_memory();
    image_io::take_png_metadata(bytes, pixels);
    return 0;
}
