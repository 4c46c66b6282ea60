// SPDX-License-Identifier: MIT
// JSON form of OverlayParams for parameter files: an object keyed by kind id ("text_watermark",
// ...) whose members use the record keys; "color" is [r, g, b], "custom_pos" is [fx, fy].
// A member set to null counts as absent.
#pragma once

#include "model/overlay_params.h"

#include <QJsonObject>
#include <stdexcept>

namespace params_json {

// Raised for malformed parameters; what() names the offending kind and key.
class ParamsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Unknown kinds and keys, and values of the wrong type, raise ParamsError.
OverlayParams params_from_json(const QJsonObject& json);
// Whether `key` names a field of a layer's record (for any kind).
bool is_record_key(const QString& key);
// Only the fields that are set are written.
QJsonObject params_to_json(const OverlayParams& params);

// Reads a parameter file (UTF-8, a leading byte-order mark allowed). ParamsError names the file.
OverlayParams load_params_file(const QString& path);
// The same from the file's bytes; `name` stands for the file in messages.
OverlayParams parse_params(QByteArray data, const QString& name);
// The file's top-level JSON object, read as load_params_file reads it; ParamsError names the file.
QJsonObject read_object(const QString& path);

// {"kind": {"cx", "cy", "w", "h", "angle"}} for every entry.
QJsonObject geometry_to_json(const GeometryMap& geometry);

} // namespace params_json
