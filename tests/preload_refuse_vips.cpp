// SPDX-License-Identifier: MIT
// Preloaded into a child process by a test: libvips refuses to start, as it would on a broken
// installation, with a reason of its own. The real start-up runs first, since libvips' error
// buffer needs it.
#include <dlfcn.h>
#include <vips/vips.h>

extern "C" int vips_init(const char* argv0) {
    using Init = int (*)(const char*);
    if (const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "vips_init"))) real(argv0);
    vips_error("vips_init", "%s", "refused for the test");
    return -1;
}
