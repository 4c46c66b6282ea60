// SPDX-License-Identifier: MIT
// tessarin-cli render: composites one image with the layers of a parameter file.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/settings_file.h"
#include "engine/processor.h"
#include "imageio/image_io.h"
#include "imageio/photo_facts.h"
#include "model/params_json.h"
#include "model/tokens.h"

#include <QJsonDocument>

namespace cli {
namespace {

const char* const USAGE =
    "Usage: tessarin-cli render --params P.json [--scale S] [--skip KIND] [--geometry G.json]\n"
    "                           IN OUT.png\n"
    "Composites IN with the layers of P.json and writes OUT.png (RGBA). --scale is the render\n"
    "scale (1.0 = full size), --skip leaves one layer kind out, --geometry writes where each\n"
    "placed layer went as {\"kind\": {\"cx\", \"cy\", \"w\", \"h\", \"angle\"}}. Tokens in the\n"
    "text take IN's values, {seq} being 1. P.json may be a preset (its output part is not\n"
    "used) and is read as batch reads it: a text layer without a font gets the default font,\n"
    "and a file a layer needs that cannot be read is an error (exit 2).\n";

} // namespace

int cmd_render(const QStringList& args) {
    return run_reporting(QString::fromLatin1(USAGE), [&] {
        QCommandLineParser parser;
        parser.addOptions({{"params", "", "file"},
                           {"scale", "", "factor"},
                           {"skip", "", "kind"},
                           {"geometry", "", "file"}});
        // Besides the four options, render takes exactly the two positional arguments IN and OUT,
        // which is why they are indexed directly below.
        parse_or_throw(parser, "render", args, 2);
        const QString params_path = required_value(parser, "params");
        const double scale = scale_option(parser);
        // Left empty when --skip is absent, so every layer kind is drawn; an unknown kind id is a
        // usage error, not a silent no-op.
        std::optional<OverlayKind> skip;
        if (parser.isSet("skip")) {
            skip = kind_from_id(parser.value("skip"));
            if (!skip)
                throw UsageError(
                    "--skip takes one of text_watermark, image_watermark, sticker, free_text");
        }
        const QString geometry_path = parser.value("geometry");
        const QString in = parser.positionalArguments()[0], out = parser.positionalArguments()[1];

        // Only the layers of the parameter file are used, so a preset's output part is dropped.
        // They are resolved against params_path the way batch does it.
        const OverlayParams params =
            resolved_layers(read_params_file(params_path).layers, params_path);
        const vips::VImage decoded = image_io::decode_image(in);
        GeometryMap geometry;
        // Tokens take IN's path, sequence number 1 and facts read from the decoded pixels. The
        // geometry map pointer is null when --geometry is not given.
        const vips::VImage result = processor::process_image(
            decoded,
            tokens::expand_params(params,
                                  tokens::values_for(in, 1, photo_facts::of_image(decoded))),
            scale, skip, geometry_path.isEmpty() ? nullptr : &geometry);
        // Both outputs are complete in memory before either file is touched.
        const QByteArray png = image_io::encode_png(result);
        // Encoding both outputs first means that an encode error leaves OUT and the geometry file
        // untouched.
        const QByteArray json = QJsonDocument(params_json::geometry_to_json(geometry)).toJson();
        // OUT is written before the geometry file, so if the second write fails, OUT already holds
        // the new image.
        write_atomically(out, png);
        if (!geometry_path.isEmpty()) write_atomically(geometry_path, json);
        return EXIT_OK;
    });
}

} // namespace cli
