// SPDX-License-Identifier: MIT
#include "model/params_json.h"

#include "model/relative_size.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

namespace params_json {
namespace {

// Every parse error leaves through here as "where: what", e.g. "sticker.opacity: expected a whole
// number". Being noreturn lets the converters below use the value right after their checks.
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw ParamsError(QStringLiteral("%1: %2").arg(where, what).toStdString());
}

bool to_bool(const QString& where, const QJsonValue& v) {
    if (!v.isBool()) fail(where, QStringLiteral("expected true or false"));
    return v.toBool();
}

double to_number(const QString& where, const QJsonValue& v) {
    if (!v.isDouble()) fail(where, QStringLiteral("expected a number"));
    return v.toDouble();
}

int to_int(const QString& where, const QJsonValue& v) {
    const double d = to_number(where, v);
    if (d != std::trunc(d) || d < INT_MIN || d > INT_MAX)
        fail(where, QStringLiteral("expected a whole number"));
    return static_cast<int>(d);
}

QString to_text(const QString& where, const QJsonValue& v) {
    if (!v.isString()) fail(where, QStringLiteral("expected a text"));
    return v.toString();
}

// The array is taken before the type check. The size test then rejects a non-array as well. Each
// component must be a whole number from 0 to 255, so [255, 128.5, 0] fails on the second entry.
Rgb to_rgb(const QString& where, const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 3) fail(where, QStringLiteral("expected [r, g, b]"));
    Rgb rgb{};
    for (int i = 0; i < 3; ++i) {
        rgb[i] = to_int(where, a[i]);
        if (rgb[i] < 0 || rgb[i] > 255)
            fail(where, QStringLiteral("colour components run from 0 to 255"));
    }
    return rgb;
}

// A number within a percentage key's range.
auto to_percent(relative_size::Range range) {
    // Returns a converter with the key's range captured; both bounds are inclusive. With
    // FONT_SIZE_PERCENT, 0.05 fails while 0.1 and 50 pass.
    return [range](const QString& where, const QJsonValue& v) {
        const double d = to_number(where, v);
        if (!(d >= range.min && d <= range.max))
            fail(where,
                 QStringLiteral("expected a number from %1 to %2").arg(range.min).arg(range.max));
        return d;
    };
}

// Only the two basis ids from relative_size are accepted, compared case-sensitively.
QString to_basis(const QString& where, const QJsonValue& v) {
    const QString basis = to_text(where, v);
    if (basis != relative_size::BASIS_WIDTH && basis != relative_size::BASIS_SHORTER_SIDE)
        fail(where, QStringLiteral("expected \"width\" or \"shorter_side\""));
    return basis;
}

// Both components may be any JSON number; no range is checked here.
std::pair<double, double> to_pair(const QString& where, const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 2) fail(where, QStringLiteral("expected [fx, fy]"));
    return {to_number(where, a[0]), to_number(where, a[1])};
}

// One entry per record key: how to read it into a LayerParams and how to write it back.
struct Field {
    // Used both to match incoming JSON keys and as the key written out, so reading and writing
    // share one spelling.
    const char* key;
    std::function<void(LayerParams&, const QString&, const QJsonValue&)> read;
    std::function<std::optional<QJsonValue>(const LayerParams&)> write;
};

// Builds both directions from one member pointer and one converter. The writer returns nullopt for
// an unset optional, turns Rgb and the coordinate pair into JSON arrays in the shapes to_rgb and
// to_pair read, and passes other types straight to QJsonValue.
template <typename T, typename Conv>
Field field(const char* key, std::optional<T> LayerParams::*member, Conv conv) {
    return {key,
            [member, conv](LayerParams& p, const QString& where, const QJsonValue& v) {
                p.*member = conv(where, v);
            },
            [member](const LayerParams& p) -> std::optional<QJsonValue> {
                if (!(p.*member)) return std::nullopt;
                const T& value = *(p.*member);
                if constexpr (std::is_same_v<T, Rgb>)
                    return QJsonArray{value[0], value[1], value[2]};
                else if constexpr (std::is_same_v<T, std::pair<double, double>>)
                    return QJsonArray{value.first, value.second};
                else
                    return QJsonValue(value);
            }};
}

// Built once, on the first call. A key missing from this table is rejected on read and never
// written.
const std::vector<Field>& fields() {
    static const std::vector<Field> all = {
        field("enabled", &LayerParams::enabled, to_bool),
        field("content", &LayerParams::content, to_text),
        field("font_path", &LayerParams::font_path, to_text),
        field("font_size", &LayerParams::font_size, to_int),
        field("font_size_percent", &LayerParams::font_size_percent,
              to_percent(relative_size::FONT_SIZE_PERCENT)),
        field("color", &LayerParams::color, to_rgb),
        field("opacity", &LayerParams::opacity, to_int),
        field("rotation", &LayerParams::rotation, to_number),
        field("tile", &LayerParams::tile, to_bool),
        field("tile_spacing", &LayerParams::tile_spacing, to_int),
        field("tile_spacing_percent", &LayerParams::tile_spacing_percent,
              to_percent(relative_size::TILE_SPACING_PERCENT)),
        field("bold", &LayerParams::bold, to_bool),
        field("italic", &LayerParams::italic, to_bool),
        field("shadow", &LayerParams::shadow, to_bool),
        field("path", &LayerParams::path, to_text),
        field("scale_percent", &LayerParams::scale_percent, to_int),
        field("scale_basis", &LayerParams::scale_basis, to_basis),
        field("position", &LayerParams::position, to_text),
        field("margin", &LayerParams::margin, to_int),
        field("margin_percent", &LayerParams::margin_percent,
              to_percent(relative_size::MARGIN_PERCENT)),
        field("pos_mode", &LayerParams::pos_mode, to_text),
        field("custom_pos", &LayerParams::custom_pos, to_pair),
    };
    return all;
}

// Each key is found by linear search in fields(). The key is checked before its value, so an
// unknown key fails even when its value is null. A known key set to null leaves its field unset.
// The first bad value throws, so no partial record is returned.
LayerParams layer_from_json(const QString& kind, const QJsonObject& json) {
    LayerParams p;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString where = kind + '.' + it.key();
        const auto f = std::find_if(fields().begin(), fields().end(), [&](const Field& f) {
            return it.key() == QLatin1String(f.key);
        });
        if (f == fields().end()) fail(where, QStringLiteral("unknown key"));
        if (!it.value().isNull()) f->read(p, where, it.value());
    }
    return p;
}

} // namespace

// The key is checked as a kind before its value as an object, so {"logo": 5} reports the unknown
// kind. where for a layer's key is "kind.key", built in layer_from_json.
OverlayParams params_from_json(const QJsonObject& json) {
    OverlayParams params;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::optional<OverlayKind> kind = kind_from_id(it.key());
        if (!kind) fail(it.key(), QStringLiteral("unknown layer kind"));
        if (!it.value().isObject()) fail(it.key(), QStringLiteral("expected an object"));
        params[*kind] = layer_from_json(it.key(), it.value().toObject());
    }
    return params;
}

// Same table as reading, so any key layer_from_json accepts is reported as a record key, whatever
// the kind.
bool is_record_key(const QString& key) {
    return std::any_of(fields().begin(), fields().end(),
                       [&](const Field& f) { return key == QLatin1String(f.key); });
}

// Every kind present in the map is written, even one whose record is empty, which becomes an empty
// object. Within a layer, only fields whose optional is set produce a member.
QJsonObject params_to_json(const OverlayParams& params) {
    QJsonObject json;
    for (const auto& [kind, p] : params) {
        QJsonObject layer;
        for (const Field& f : fields())
            if (std::optional<QJsonValue> v = f.write(p)) layer.insert(QLatin1String(f.key), *v);
        json.insert(kind_id(kind), layer);
    }
    return json;
}

namespace {

// A leading UTF-8 byte-order mark is dropped before parsing. The error message carries the
// parser's offset. Valid JSON that is an array or a scalar still fails, because only an object is
// accepted.
QJsonObject _object_of(QByteArray data, const QString& name) {
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        fail(name, QStringLiteral("invalid JSON at offset %1: %2")
                       .arg(error.offset)
                       .arg(error.errorString()));
    if (!doc.isObject()) fail(name, QStringLiteral("expected a JSON object keyed by layer kind"));
    return doc.object();
}

} // namespace

// Returns the top-level object without checking kinds or keys. Open errors and JSON errors both
// name the path.
QJsonObject read_object(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, file.errorString());
    return _object_of(file.readAll(), path);
}

// Any ParamsError from params_from_json is raised again with `name` in front, giving e.g. "p.json:
// sticker.opacity: expected a whole number". Errors from _object_of are thrown outside the try and
// already carry the name, so they pass through unchanged.
OverlayParams parse_params(QByteArray data, const QString& name) {
    const QJsonObject json = _object_of(std::move(data), name);
    try {
        return params_from_json(json);
    } catch (const ParamsError& e) {
        fail(name, QString::fromUtf8(e.what()));
    }
}

// An open failure names the path with the system's reason. Content errors get the path from
// parse_params.
OverlayParams load_params_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, file.errorString());
    return parse_params(file.readAll(), path);
}

// Values are written as stored: w and h are the unrotated size, and angle is separate.
QJsonObject geometry_to_json(const GeometryMap& geometry) {
    QJsonObject json;
    for (const auto& [kind, g] : geometry)
        json.insert(
            kind_id(kind),
            QJsonObject{{"cx", g.cx}, {"cy", g.cy}, {"w", g.w}, {"h", g.h}, {"angle", g.angle}});
    return json;
}

} // namespace params_json
