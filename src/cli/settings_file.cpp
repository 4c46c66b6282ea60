// SPDX-License-Identifier: MIT
#include "cli/settings_file.h"

#include "app/run_settings.h"
#include "cli/cli_support.h"

#include <cstdio>

namespace cli {

// Failures from preset::load_params_file reach the caller as InputError carrying the same message,
// so commands deal with one error type. Each value the loader fitted becomes one stderr line
// "tessarin-cli: PATH: FIELD: NOTE", and the fitted file is returned.
preset::Preset read_params_file(const QString& path) {
    preset::Preset file;
    try {
        file = preset::load_params_file(path);
    } catch (const params_json::ParamsError& e) {
        throw InputError(e.what());
    }
    for (const preset::Adjustment& a : file.adjustments) {
        // A cut value reads "GIVEN characters cut to USED"; any other adjustment reads "GIVEN is
        // out of range, USED used".
        const QString note = a.cut
                                 ? QStringLiteral("%1 characters cut to %2").arg(a.given, a.used)
                                 : QStringLiteral("%1 is out of range, %2 used").arg(a.given, a.used);
        std::fprintf(stderr, "tessarin-cli: %s: %s: %s\n", qPrintable(path), qPrintable(a.field),
                     qPrintable(note));
    }
    return file;
}

// A SettingsError becomes InputError prefixed with `source`, so the message names the input that
// asked for the missing file.
OverlayParams resolved_layers(OverlayParams layers, const QString& source) {
    try {
        layers = run_settings::resolve(std::move(layers));
    } catch (const run_settings::SettingsError& e) {
        throw InputError(QStringLiteral("%1: %2").arg(source, e.missing.message()).toStdString());
    }
    // Warnings are taken from the resolved layers and never stop the run.
    for (const QString& line : run_settings::glyph_warnings(layers))
        std::fprintf(stderr, "tessarin-cli: warning: %s\n", line.toUtf8().constData());
    return layers;
}

} // namespace cli
