// SPDX-License-Identifier: MIT
// The preset reader on arbitrary bytes, through both of its entries (the window's and
// --params). What the window's accepts lies within the panels' ranges: written back and read
// again, it gives the same layers and needs no adjustment.
#include "app/preset.h"

#include <QJsonDocument>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes live in an anonymous in-memory file, read by path like a preset the user opens.
int g_fd = -1;
QString g_path;

// The window's output settings after applying the preset's.
output_options::OutputOptions applied(const preset::OutputPart& part) {
    output_options::OutputOptions output = preset::default_output();
    output.naming = part.naming.value_or(output.naming);
    output.format = part.format.value_or(output.format);
    output.quality = part.quality.value_or(output.quality);
    output.dup_policy = part.dup_policy.value_or(output.dup_policy);
    return output;
}

void check_round_trip(const preset::Preset& p) {
    const QJsonObject written = preset::to_json(p.layers, applied(p.output));
    const preset::Preset again = preset::from_json(written);
    if (!again.adjustments.empty() ||
        preset::to_json(again.layers, applied(again.output)) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_fd = memfd_create("fuzz-preset", MFD_CLOEXEC);
    if (g_fd < 0) {
        std::perror("memfd_create");
        std::exit(1);
    }
    g_path = QStringLiteral("/proc/self/fd/%1").arg(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(g_fd, 0) != 0 || pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    std::optional<preset::Preset> read;
    try {
        read = preset::load(g_path);
    } catch (const params_json::ParamsError&) {
    }
    if (read) check_round_trip(*read);
    // --params reads a plain layers object strictly, keys no panel edits included: no round
    // trip through the panels' ranges holds there.
    try {
        preset::load_params_file(g_path);
    } catch (const params_json::ParamsError&) {
    }
    return 0;
}
