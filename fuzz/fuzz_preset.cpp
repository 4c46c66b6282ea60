// SPDX-License-Identifier: MIT
// The preset reader on arbitrary bytes, through both of its entries (the window's and
// --params). What it accepts lies within the panels' ranges: written back and read again, it
// gives the same layers and needs no adjustment.
#include "core/preset.h"

#include <QJsonDocument>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes live in an anonymous in-memory file, read by path like a preset the user opens.
int g_fd = -1;
QString g_path;

void check_round_trip(const preset::Preset& p) {
    tasks::OutputOptions output = preset::default_output();
    output.naming = p.output.naming.value_or(output.naming);
    output.format = p.output.format.value_or(output.format);
    output.quality = p.output.quality.value_or(output.quality);
    output.dup_policy = p.output.dup_policy.value_or(output.dup_policy);
    const QJsonObject written = preset::to_json(p.layers, output);
    const preset::Preset again = preset::from_json(written);
    if (!again.adjustments.empty() || preset::to_json(again.layers, output) != written)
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
    for (const auto load : {preset::load, preset::load_params_file}) {
        preset::Preset p;
        try {
            p = load(g_path);
        } catch (const params_json::ParamsError&) {
            continue;
        }
        check_round_trip(p);
    }
    return 0;
}
