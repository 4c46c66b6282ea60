// SPDX-License-Identifier: MIT
#include "app/session.h"

#include "app/i18n.h"
#include "model/params_json.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace session {
namespace {

// Every load or save error becomes a PresetError worded "<where>: <what>".
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw preset::PresetError(QStringLiteral("%1: %2").arg(where, what).toStdString());
}

// An absent or null key gives an empty text. Any other non-string value is an error naming
// "window.<key>".
QString text_of(const QJsonObject& window, const char* key, const QString& file) {
    const QJsonValue v = window.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isString())
        fail(file, QStringLiteral("window.%1: expected a text").arg(QLatin1String(key)));
    return v.toString();
}

} // namespace

QString path() {
    return QFileInfo(i18n::settings_path()).dir().filePath(QStringLiteral("last-session.json"));
}

Session load(const QString& path) {
    const QJsonObject json = params_json::read_object(path);
    Session s;
    try {
        // Preset errors are thrown again with the session file's path in front.
        s.preset = preset::from_json(json);
    } catch (const preset::PresetError& e) {
        fail(path, QString::fromUtf8(e.what()));
    }
    const QJsonValue window = json.value(QLatin1String("window"));
    // A file without "window" loads as a plain preset, with the session's other fields at their
    // defaults.
    if (window.isUndefined() || window.isNull()) return s;
    if (!window.isObject()) fail(path, QStringLiteral("window: expected an object"));
    s.out_dir = text_of(window.toObject(), "out_dir", path);
    // The geometry bytes are stored as base64 text, since JSON holds only text.
    s.geometry = QByteArray::fromBase64(text_of(window.toObject(), "geometry", path).toLatin1());
    s.preset_dir = text_of(window.toObject(), "preset_dir", path);
    const QJsonValue subfolders = window.toObject().value(QLatin1String("include_subfolders"));
    // An absent include_subfolders means false. Null or any non-boolean value is rejected.
    if (!subfolders.isUndefined() && !subfolders.isBool())
        fail(path, QStringLiteral("window.include_subfolders: expected true or false"));
    s.include_subfolders = subfolders.toBool(false);
    return s;
}

void save(const QString& path, const OverlayParams& layers, const output_options::OutputOptions& output,
          const QByteArray& geometry, const QString& preset_dir, bool include_subfolders) {
    QJsonObject json = preset::to_json(layers, output);
    // out_dir and geometry are always written. preset_dir and include_subfolders are written only
    // when not at the defaults that load() assumes.
    QJsonObject window{{"out_dir", output.out_dir},
                       {"geometry", QString::fromLatin1(geometry.toBase64())}};
    if (!preset_dir.isEmpty()) window.insert(QStringLiteral("preset_dir"), preset_dir);
    if (include_subfolders) window.insert(QStringLiteral("include_subfolders"), true);
    json.insert(QStringLiteral("window"), window);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(path, QStringLiteral("cannot create its folder"));
    // QSaveFile writes to a temporary file and replaces `path` only on commit(), so a failed write
    // leaves the previous session in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(path, file.errorString());
    file.write(QJsonDocument(json).toJson(QJsonDocument::Indented));
    if (!file.commit()) fail(path, file.errorString());
}

} // namespace session
