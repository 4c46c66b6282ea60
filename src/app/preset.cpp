// SPDX-License-Identifier: MIT
#include "app/preset.h"

#include "base/code_points.h"
#include "model/output_formats.h"
#include "model/relative_size.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

namespace preset {
namespace {

// Every reader error goes through here, so the message always starts with the field's path, as in
// "output.quality: expected a whole number".
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw PresetError(QStringLiteral("%1: %2").arg(where, what).toStdString());
}

// The only position identifiers a layer may carry; read_layers checks each parsed layer's position
// against these nine.
const QStringList POSITIONS = {"tl", "tc", "tr", "cl", "cc", "cr", "bl", "bc", "br"};
const QStringList POS_MODES = {"grid", "custom"};

// Gives up to 15 significant digits in 'g' form, so a whole number prints without a fraction:
// 200.0 gives "200" and 0.5 gives "0.5". These texts fill an Adjustment's given and used.
QString number_text(double v) {
    return QString::number(v, 'g', 15);
}

QString array_text(const QJsonArray& a) {
    QStringList parts;
    for (const QJsonValue& v : a)
        parts << number_text(v.toDouble());
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// Clamps a number, or every number of an array, into [min, max]; anything else is left for the
// type check. Rotation also drops its fraction: the panels turn in whole degrees.
QJsonValue fit(const QString& field, const Control& c, const QJsonValue& v,
               std::vector<Adjustment>& adjustments) {
    // Only rotation is rounded, after clamping: 12.6 becomes 13 and 200.4 becomes 180, and each is
    // reported as an Adjustment.
    const bool whole = QLatin1String(c.key) == QLatin1String("rotation");
    // A control built from a key alone has min == max == 0, so it has no range and its numbers
    // pass through unclamped.
    const bool ranged = c.max > c.min;
    if (ranged && v.isDouble()) {
        double used = std::clamp(v.toDouble(), c.min, c.max);
        if (whole) used = std::round(used);
        // An unchanged number returns the original value and records nothing, so only real changes
        // are reported.
        if (used == v.toDouble()) return v;
        adjustments.push_back({field, number_text(v.toDouble()), number_text(used)});
        return used;
    }
    // Each numeric element is clamped separately, and the whole array gives a single Adjustment. A
    // colour [300, 10, -5] in 0..255 becomes [255, 10, 0]. Elements that are not numbers stay as
    // they are, and rotation's rounding is not applied here.
    if (ranged && v.isArray()) {
        QJsonArray a = v.toArray();
        bool moved = false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].isDouble()) {
                const double used = std::clamp(a[i].toDouble(), c.min, c.max);
                moved = moved || used != a[i].toDouble();
                a[i] = used;
            }
        if (moved) adjustments.push_back({field, array_text(v.toArray()), array_text(a)});
        return a;
    }
    // The cut keeps the first max_chars code points. Comparing UTF-16 sizes is enough to tell
    // whether anything was dropped. The report counts code points: a 60-code-point content with a
    // limit of 50 gives given "60", used "50", cut true.
    if (v.isString() && c.max_chars > 0) {
        const QString text = v.toString();
        const QString kept = first_code_points(text, c.max_chars);
        if (kept.size() == text.size()) return v;
        adjustments.push_back(
            {field, QString::number(text.toUcs4().size()), QString::number(c.max_chars), true});
        return kept;
    }
    // Booleans, objects, texts without a limit, and a number sent to a control without a range all
    // come back unchanged; params_from_json checks their types later.
    return v;
}

// The panel's keys of one layer, fitted into their controls; other keys are dropped.
QJsonObject fit_layer(const QString& kind_name, OverlayKind kind, const QJsonObject& layer,
                      std::vector<Adjustment>& adjustments) {
    // Walks the kind's controls in their order, so the result holds their keys in that order. A
    // null member counts as absent. Each field is named "layers.<kind>.<key>" for its Adjustment.
    QJsonObject kept;
    for (const Control& c : controls(kind)) {
        const QJsonValue v = layer.value(QLatin1String(c.key));
        if (v.isUndefined() || v.isNull()) continue;
        const QString field = kind_name + u'.' + QLatin1String(c.key);
        kept.insert(QLatin1String(c.key), fit(field, c, v, adjustments));
    }
    return kept;
}

// An absent choice passes. A present one outside the list fails, naming the allowed values joined
// by '|'.
void check_choice(const QString& field, const std::optional<QString>& value,
                  const QStringList& allowed) {
    if (value && !allowed.contains(*value))
        fail(field, QStringLiteral("expected one of %1").arg(allowed.join(u'|')));
}

// Members of `json` outside `known`, as Unknown entries under `prefix`.
void note_unknown(const QJsonObject& json, const QString& prefix,
                  const std::function<bool(const QString&)>& known, bool layer_kind,
                  std::vector<Unknown>& unknown) {
    // Each member whose key the predicate rejects becomes one Unknown, in the QJsonObject's
    // iteration order, with the prefix put before the key.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!known(it.key())) unknown.push_back({prefix + it.key(), layer_kind});
}

// An absent or null "layers" gives empty params. The steps run in order: unknown kinds are noted,
// then each known kind's unknown keys are noted and its values fitted, then the fitted object is
// parsed, and last the identifiers are checked. Any failure throws PresetError.
OverlayParams read_layers(const QJsonValue& json, std::vector<Adjustment>& adjustments,
                          std::vector<Unknown>& unknown) {
    if (json.isUndefined() || json.isNull()) return {};
    if (!json.isObject()) fail(QStringLiteral("layers"), QStringLiteral("expected an object"));
    const QJsonObject all = json.toObject();
    // A key that names no layer kind is marked layer_kind, so its message reads "unknown layer
    // kind".
    note_unknown(
        all, QStringLiteral("layers."),
        [](const QString& key) { return kind_from_id(key).has_value(); }, true, unknown);
    QJsonObject fitted;
    // The loop runs over ALL_KINDS rather than over the file, so the fitted object holds only
    // known kinds and skips those that are absent or null.
    for (OverlayKind kind : ALL_KINDS) {
        const QString name = kind_id(kind);
        const QJsonValue layer = all.value(name);
        if (layer.isUndefined() || layer.isNull()) continue;
        if (!layer.isObject())
            fail(QStringLiteral("layers.") + name, QStringLiteral("expected an object"));
        // A key of another kind is known: the engine ignores it for this one, as the panel does.
        note_unknown(layer.toObject(), QStringLiteral("layers.") + name + u'.',
                     params_json::is_record_key, false, unknown);
        fitted.insert(
            name, fit_layer(QStringLiteral("layers.") + name, kind, layer.toObject(), adjustments));
    }
    OverlayParams layers;
    // A ParamsError from parsing is thrown again as a PresetError under "layers", so callers see a
    // single error type that carries the field path.
    try {
        layers = params_json::params_from_json(fitted);
    } catch (const params_json::ParamsError& e) {
        fail(QStringLiteral("layers"), QString::fromUtf8(e.what()));
    }
    // A value outside the lists, such as "position": "xx", fails here as "layers.<kind>.position:
    // expected one of …".
    for (const auto& [kind, p] : layers) {
        const QString where = QStringLiteral("layers.") + kind_id(kind);
        check_choice(where + QStringLiteral(".position"), p.position, POSITIONS);
        check_choice(where + QStringLiteral(".pos_mode"), p.pos_mode, POS_MODES);
    }
    return layers;
}

// An absent or null member gives nullopt, so the reader's default is kept. A value that is not a
// text fails, and so does a text outside `allowed`.
std::optional<QString> read_choice(const QJsonObject& output, const char* key,
                                   const QStringList& allowed) {
    const QJsonValue v = output.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    const QString field = QStringLiteral("output.") + QLatin1String(key);
    if (!v.isString()) fail(field, QStringLiteral("expected a text"));
    check_choice(field, v.toString(), allowed);
    return v.toString();
}

// naming_problem returns an empty text for an acceptable pattern; any other text becomes the error
// message.
std::optional<QString> read_naming(const QJsonObject& output) {
    const QJsonValue v = output.value(QLatin1String("naming"));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    const QString field = QStringLiteral("output.naming");
    if (!v.isString()) fail(field, QStringLiteral("expected a text"));
    if (const QString problem = output_options::naming_problem(v.toString()); !problem.isEmpty())
        fail(field, problem);
    return v.toString();
}

std::optional<QString> read_credit(const QJsonObject& output, const char* key) {
    const QJsonValue v = output.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    const QString field = QStringLiteral("output.") + QLatin1String(key);
    if (!v.isString()) fail(field, QStringLiteral("expected a text"));
    if (const QString problem = output_options::credit_problem(v.toString()); !problem.isEmpty())
        fail(field, problem);
    return v.toString();
}

// Only JSON true or false is accepted: 1 or "true" raises "expected true or false".
std::optional<bool> read_flag(const QJsonObject& output, const char* key) {
    const QJsonValue v = output.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isBool())
        fail(QStringLiteral("output.") + QLatin1String(key),
             QStringLiteral("expected true or false"));
    return v.toBool();
}

// The output keys read_output reads; any other member of "output" is reported as Unknown, so a new
// setting must be added both here and below.
const QStringList OUTPUT_KEYS = {"naming",        "format",    "quality", "dup_policy",
                                 "keep_metadata", "strip_gps", "resize", "copyright", "artist",
                                 "keep_structure"};
// "window" is the session's own part (app/session).
const QStringList TOP_KEYS = {"layers", "output", "window"};

// Unknown members are noted first, then each setting is read in turn. The first bad setting
// throws, so the order of the reads decides which error is reported. Of all the settings, only
// quality can produce an Adjustment.
OutputPart read_output(const QJsonValue& json, std::vector<Adjustment>& adjustments,
                       std::vector<Unknown>& unknown) {
    using namespace output_options;
    if (json.isUndefined() || json.isNull()) return {};
    if (!json.isObject()) fail(QStringLiteral("output"), QStringLiteral("expected an object"));
    const QJsonObject output = json.toObject();
    note_unknown(
        output, QStringLiteral("output."),
        [](const QString& key) { return OUTPUT_KEYS.contains(key); }, false, unknown);
    OutputPart part;
    part.naming = read_naming(output);
    part.format = read_choice(output, "format", output_formats::ids());
    part.dup_policy = read_choice(output, "dup_policy", {DUP_RENAME, DUP_OVERWRITE, DUP_SKIP});
    part.keep_metadata = read_flag(output, "keep_metadata");
    part.strip_gps = read_flag(output, "strip_gps");
    part.keep_structure = read_flag(output, "keep_structure");
    part.copyright = read_credit(output, "copyright");
    part.artist = read_credit(output, "artist");
    // The resize text goes through resize_spec::parse, and its ResizeError is reported under
    // "output.resize".
    const QJsonValue r = output.value(QLatin1String("resize"));
    if (!r.isUndefined() && !r.isNull()) {
        const QString field = QStringLiteral("output.resize");
        if (!r.isString()) fail(field, QStringLiteral("expected a text"));
        try {
            part.resize = resize_spec::parse(r.toString());
        } catch (const resize_spec::ResizeError& e) {
            fail(field, QString::fromUtf8(e.what()));
        }
    }
    const QJsonValue q = output.value(QLatin1String("quality"));
    if (!q.isUndefined() && !q.isNull()) {
        const QString field = QStringLiteral("output.quality");
        // A fractional quality fails and is not rounded. A whole number outside 1..100 is clamped
        // and reported: 150 gives 100 and 0 gives 1.
        if (!q.isDouble() || q.toDouble() != std::trunc(q.toDouble()))
            fail(field, QStringLiteral("expected a whole number"));
        const double used = std::clamp(q.toDouble(), 1.0, 100.0);
        if (used != q.toDouble())
            adjustments.push_back({field, number_text(q.toDouble()), number_text(used)});
        // The conversion is exact, because the value is whole and lies in 1..100.
        part.quality = int(used);
    }
    return part;
}

// The caught message already names the field, so the result reads "<path>: <field>: <problem>".
[[noreturn]] void fail_in_file(const QString& path, const std::exception& e) {
    fail(path, QString::fromUtf8(e.what()));
}

} // namespace

// The statics are built on the first call and shared after that. A Control given only its key has
// no range and no text limit. The limits differ by kind: scale_percent runs 5..200 for an image
// watermark and 5..100 for a sticker, and content allows 50 code points for a text watermark and
// 100 for free text.
const std::vector<Control>& controls(OverlayKind kind) {
    // The ranges of the panels' controls.
    namespace rel = relative_size;
    static const Control enabled{"enabled"}, font_path{"font_path"}, tile{"tile"}, bold{"bold"},
        italic{"italic"}, shadow{"shadow"}, path{"path"}, position{"position"},
        pos_mode{"pos_mode"}, font_size{"font_size", 8, 200}, color{"color", 0, 255},
        opacity{"opacity", 0, 100}, rotation{"rotation", -180, 180},
        tile_spacing{"tile_spacing", 50, 500}, margin{"margin", 0, 500},
        custom_pos{"custom_pos", 0, 1},
        font_size_percent{"font_size_percent", rel::FONT_SIZE_PERCENT.min,
                          rel::FONT_SIZE_PERCENT.max},
        tile_spacing_percent{"tile_spacing_percent", rel::TILE_SPACING_PERCENT.min,
                             rel::TILE_SPACING_PERCENT.max},
        margin_percent{"margin_percent", rel::MARGIN_PERCENT.min, rel::MARGIN_PERCENT.max},
        scale_basis{"scale_basis"};
    static const std::vector<Control> text_watermark = {enabled,           {"content", 0, 0, 50},
                                                        font_path,         font_size,
                                                        font_size_percent, color,
                                                        opacity,           shadow,
                                                        rotation,          tile,
                                                        tile_spacing,      tile_spacing_percent,
                                                        position,          margin,
                                                        margin_percent,    pos_mode,
                                                        custom_pos};
    static const std::vector<Control> image_watermark = {
        enabled,     path,      {"scale_percent", 5, 200},
        scale_basis, opacity,   rotation,
        position,    margin,    margin_percent,
        pos_mode,    custom_pos};
    static const std::vector<Control> sticker = {enabled,     path,      {"scale_percent", 5, 100},
                                                 scale_basis, rotation,  position,
                                                 pos_mode,    custom_pos};
    static const std::vector<Control> free_text = {enabled,
                                                   {"content", 0, 0, 100},
                                                   font_path,
                                                   font_size,
                                                   font_size_percent,
                                                   color,
                                                   bold,
                                                   italic,
                                                   shadow,
                                                   rotation,
                                                   position,
                                                   margin,
                                                   margin_percent,
                                                   pos_mode,
                                                   custom_pos};
    // FreeText leaves the switch and reaches the final return, as any other value would.
    switch (kind) {
    case OverlayKind::TextWatermark:
        return text_watermark;
    case OverlayKind::ImageWatermark:
        return image_watermark;
    case OverlayKind::Sticker:
        return sticker;
    case OverlayKind::FreeText:
        break;
    }
    return free_text;
}

// Members not set here keep OutputOptions' own defaults.
output_options::OutputOptions default_output() {
    output_options::OutputOptions opts;
    opts.naming = output_options::NAMING_SUFFIX;
    opts.format = output_options::FORMAT_ORIGINAL;
    opts.quality = 90;
    opts.dup_policy = output_options::DUP_RENAME;
    return opts;
}

bool is_preset(const QJsonObject& json) {
    return json.contains(QLatin1String("layers")) || json.contains(QLatin1String("output"));
}

QString Unknown::message() const {
    return field + (layer_kind ? QStringLiteral(": unknown layer kind")
                               : QStringLiteral(": unknown key"));
}

// Top-level unknown members come first, then those of the layers, then those of the output, since
// all three share p.unknown; adjustments are ordered the same way. A PresetError from any part
// stops the whole read.
Preset from_json(const QJsonObject& json) {
    Preset p;
    note_unknown(
        json, QString(), [](const QString& key) { return TOP_KEYS.contains(key); }, false,
        p.unknown);
    p.layers = read_layers(json.value(QLatin1String("layers")), p.adjustments, p.unknown);
    p.output = read_output(json.value(QLatin1String("output")), p.adjustments, p.unknown);
    return p;
}

QJsonObject to_json(const OverlayParams& layers, const output_options::OutputOptions& output) {
    QJsonObject out{{"naming", output.naming},
                    {"format", output.format},
                    {"quality", output.quality},
                    {"dup_policy", output.dup_policy},
                    {"keep_metadata", output.keep_metadata},
                    {"strip_gps", output.strip_gps}};
    if (!output.resize.is_none()) out.insert("resize", resize_spec::to_text(output.resize));
    // Only when set, so presets made without it are written as before.
    if (output.keep_structure) out.insert("keep_structure", true);
    if (!output.copyright.isEmpty()) out.insert("copyright", output.copyright);
    if (!output.artist.isEmpty()) out.insert("artist", output.artist);
    // The result always has "layers" and "output", so is_preset recognises it when it is read
    // back.
    return {{"layers", params_json::params_to_json(layers)}, {"output", out}};
}

// An object with neither member is wrapped as {"layers": json}, so its keys are read as layer
// kinds and get fitted and reported like a preset's. Errors from from_json gain the file path.
// fail_in_file never returns, so no value is returned after the catch.
Preset load(const QString& path) {
    const QJsonObject json = params_json::read_object(path);
    try {
        return from_json(is_preset(json) ? json : QJsonObject{{"layers", json}});
    } catch (const PresetError& e) {
        fail_in_file(path, e);
    }
}

// A plain layers object goes straight to params_from_json, with no fitting and no Unknown list. A
// preset goes through from_json and is refused if anything was left out. Catching ParamsError also
// catches PresetError, its subclass, so every error gains the path.
Preset load_params_file(const QString& path) {
    const QJsonObject json = params_json::read_object(path);
    try {
        if (!is_preset(json)) return {params_json::params_from_json(json), {}, {}, {}};
        Preset p = from_json(json);
        // Only the first Unknown is named in the error.
        if (!p.unknown.empty()) throw PresetError(p.unknown.front().message().toStdString());
        return p;
    } catch (const params_json::ParamsError& e) {
        fail_in_file(path, e);
    }
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// any existing file as it was. The JSON is written indented.
void save(const QString& path, const OverlayParams& layers, const output_options::OutputOptions& output) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(path, file.errorString());
    file.write(QJsonDocument(to_json(layers, output)).toJson(QJsonDocument::Indented));
    if (!file.commit()) fail(path, file.errorString());
}

} // namespace preset
