// SPDX-License-Identifier: MIT
// tessarin-cli block: the unrotated block of one layer, as the canvas gets it.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/settings_file.h"
#include "engine/processor.h"
#include "imageio/image_io.h"
#include "model/params_json.h"

#include <QRegularExpression>
#include <cstdio>

namespace cli {
namespace {

const char* const USAGE =
    "Usage: tessarin-cli block --params P.json --kind KIND --canvas WxH [--scale S] OUT.png\n"
    "Writes the unrotated block of layer KIND for a WxH image. Prints \"none\" and exits with 3\n"
    "when that layer draws no block. P.json is read as render reads it.\n";

// Distinct from EXIT_OK, EXIT_FAILED and EXIT_USAGE, so a script can tell "no block" apart from
// success and from errors.
constexpr int EXIT_NO_BLOCK = 3;

// Each side is 1 to 999999 with no leading zero, and the separator is a lower-case x. "1920x1080"
// gives QSize(1920, 1080), while "0x10" and "1920X1080" are usage errors.
QSize canvas_option(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^([1-9][0-9]{0,5})x([1-9][0-9]{0,5})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) throw UsageError("--canvas takes WIDTHxHEIGHT, for example 1920x1080");
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

} // namespace

int cmd_block(const QStringList& args) {
    return run_reporting(QString::fromLatin1(USAGE), [&] {
        QCommandLineParser parser;
        parser.addOptions({{"params", "", "file"},
                           {"kind", "", "kind"},
                           {"canvas", "", "WxH"},
                           {"scale", "", "factor"}});
        // Exactly one positional argument, the output PNG, is accepted.
        parse_or_throw(parser, "block", args, 1);
        const QString params_path = required_value(parser, "params");
        const std::optional<OverlayKind> kind = kind_from_id(required_value(parser, "kind"));
        if (!kind)
            throw UsageError(
                "--kind takes one of text_watermark, image_watermark, sticker, free_text");
        const QSize canvas = canvas_option(required_value(parser, "canvas"));
        const double scale = scale_option(parser);
        const QString out = parser.positionalArguments()[0];

        const OverlayParams params =
            resolved_layers(read_params_file(params_path).layers, params_path);
        // A kind missing from the file is not an error. It is rendered with default LayerParams,
        // and render_overlay_block's result decides between "none" and a PNG.
        const auto it = params.find(*kind);
        const std::optional<vips::VImage> block = processor::render_overlay_block(
            *kind, it != params.end() ? it->second : LayerParams{}, canvas, scale);
        if (!block) {
            // "none" goes to stdout and OUT.png is not written.
            std::puts("none");
            return EXIT_NO_BLOCK;
        }
        // Written atomically, so a failed write leaves any existing OUT.png as it was.
        write_atomically(out, image_io::encode_png(*block));
        return EXIT_OK;
    });
}

} // namespace cli
