// SPDX-License-Identifier: MIT
// Decoding by content on arbitrary bytes, through the same entry the batch uses (the pixel
// guard included). Any failure must be a clean error; sanitizers catch the rest.
#include "engine/context.h"
#include "imageio/image_io.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes live in an anonymous in-memory file, reached by path like any input file.
int g_fd = -1;
QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (g_fd < 0) {
        std::perror("memfd_create");
        std::exit(1);
    }
    g_path = QStringLiteral("/proc/self/fd/%1").arg(g_fd);
    static const engine::Context context;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(g_fd, 0) != 0 || pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    try {
        const vips::VImage image = image_io::decode_image(g_path);
        const qint64 pixels = qint64(image.width()) * image.height();
        if (pixels <= 0 || pixels > image_io::MAX_PIXELS) std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
