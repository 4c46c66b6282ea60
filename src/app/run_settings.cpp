// SPDX-License-Identifier: MIT
#include "app/run_settings.h"

#include "app/i18n.h"
#include "app/preset.h"
#include "base/font_match.h"

#include <QFileInfo>

namespace run_settings {
namespace {

bool is_text_kind(OverlayKind kind) {
    return kind == OverlayKind::TextWatermark || kind == OverlayKind::FreeText;
}

bool enabled(const LayerParams& p) {
    return p.enabled.value_or(true);
}

std::optional<QString> unreadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("not found");
    if (!info.isFile() || !info.isReadable()) return QStringLiteral("not readable");
    return std::nullopt;
}

} // namespace

QString MissingFile::message() const {
    return path.isEmpty() ? QStringLiteral("%1: %2").arg(field, reason)
                          : QStringLiteral("%1: %2: %3").arg(field, reason, path);
}

SettingsError::SettingsError(MissingFile file)
    : params_json::ParamsError(file.message().toStdString()), missing(std::move(file)) {}

QString preferred_font_stem(OverlayKind kind) {
    return kind == OverlayKind::FreeText ? QStringLiteral("simhei") : QStringLiteral("msyh");
}

QString default_font(OverlayKind kind, const fonts::FontList& fonts) {
    const int index =
        fonts::default_font_index(fonts, preferred_font_stem(kind), i18n::tr("default_wm_text"));
    return index < 0 ? QString() : fonts[index].path;
}

bool draws_text(const LayerParams& p) {
    return enabled(p) && !p.content.value_or(QString()).trimmed().isEmpty();
}

OverlayParams with_defaults(OverlayParams layers,
                            const std::function<fonts::FontList()>& list_fonts) {
    std::optional<fonts::FontList> listed;
    for (auto& [kind, p] : layers) {
        if (!is_text_kind(kind) || !draws_text(p) || !p.font_path.value_or(QString()).isEmpty())
            continue;
        if (!listed) listed = list_fonts();
        if (QString path = default_font(kind, *listed); !path.isEmpty())
            p.font_path = std::move(path);
    }
    return layers;
}

std::optional<MissingFile> missing_file(const OverlayParams& layers) {
    for (const auto& [kind, p] : layers) {
        if (!enabled(p)) continue;
        if (is_text_kind(kind)) {
            if (!draws_text(p)) continue;
            const QString field = kind_id(kind) + QStringLiteral(".font_path");
            const QString path = p.font_path.value_or(QString());
            if (path.isEmpty()) return MissingFile{field, {}, QStringLiteral("no font installed")};
            if (const std::optional<QString> why = unreadable(path)) return MissingFile{field, path, *why};
            if (!fonts::is_loadable(path)) return MissingFile{field, path, QStringLiteral("not a font")};
        } else if (const QString path = p.path.value_or(QString()); !path.isEmpty()) {
            if (const std::optional<QString> why = unreadable(path))
                return MissingFile{kind_id(kind) + QStringLiteral(".path"), path, *why};
        }
    }
    return std::nullopt;
}

OverlayParams resolve(OverlayParams layers) {
    layers = with_defaults(std::move(layers));
    if (std::optional<MissingFile> missing = missing_file(layers))
        throw SettingsError(std::move(*missing));
    return layers;
}

std::map<QString, OverlayParams> resolve_photos(const OverlayParams& batch,
                                                const adjustment::Adjustments& adjustments) {
    std::map<QString, OverlayParams> own;
    for (const auto& [path, changed] : adjustments) {
        try {
            own[path] = resolve(adjustment::apply(batch, changed));
        } catch (SettingsError& e) {
            MissingFile missing = e.missing;
            missing.field = path + QStringLiteral(": ") + missing.field;
            throw SettingsError(std::move(missing));
        }
    }
    return own;
}

adjustment::Adjustments adjustments_from_json(const QJsonObject& json) {
    adjustment::Adjustments out;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString where = QStringLiteral("adjustments.") + it.key();
        if (it.key().isEmpty()) throw params_json::ParamsError("adjustments: a photo without a path");
        if (!it->isObject())
            throw params_json::ParamsError((where + QStringLiteral(": expected an object")).toStdString());
        try {
            preset::Preset read = preset::from_json({{"layers", it->toObject()}});
            if (!read.unknown.empty()) throw preset::PresetError(read.unknown.front().message().toStdString());
            if (!adjustment::is_empty(read.layers)) out[it.key()] = std::move(read.layers);
        } catch (const params_json::ParamsError& e) {
            throw params_json::ParamsError(
                (where + QStringLiteral(": ") + QString::fromUtf8(e.what())).toStdString());
        }
    }
    return out;
}

QJsonObject adjustments_to_json(const adjustment::Adjustments& adjustments) {
    QJsonObject json;
    for (const auto& [path, changed] : adjustments)
        json.insert(path, params_json::params_to_json(changed));
    return json;
}

adjustment::Adjustments load_adjustments(const QString& path) {
    const QJsonObject json = params_json::read_object(path);
    try {
        return adjustments_from_json(json);
    } catch (const params_json::ParamsError& e) {
        throw params_json::ParamsError((path + QStringLiteral(": ") + QString::fromUtf8(e.what())).toStdString());
    }
}

OverlayParams spelled_out(const OverlayParams& file) {
    OverlayParams out;
    for (OverlayKind kind : ALL_KINDS) {
        const auto it = file.find(kind);
        if (it == file.end()) {
            out[kind].enabled = false;
            continue;
        }
        LayerParams p = it->second;
        p.enabled = enabled(p);
        if (is_text_kind(kind) && !p.content) p.content = QString();
        if (p.pos_mode == QStringLiteral("custom") && !p.custom_pos) p.pos_mode = QStringLiteral("grid");
        out[kind] = std::move(p);
    }
    return out;
}

QStringList glyph_warnings(const OverlayParams& layers) {
    QStringList lines;
    for (const auto& [kind, p] : layers) {
        if (!is_text_kind(kind) || !draws_text(p) || !p.font_path) continue;
        const QString missing = fonts::missing_characters(*p.font_path, *p.content);
        if (missing.isEmpty()) continue;
        // Named as the engine draws them: each character by the face fontconfig gives it.
        QStringList faces;
        for (const char32_t c : missing.toUcs4())
            if (const std::optional<font_match::Face> face =
                    font_match::sans_serif_for(QString::fromUcs4(&c, 1));
                face && !faces.contains(face->family))
                faces << face->family;
        lines << kind_id(kind) + QStringLiteral(": ") +
                     (faces.isEmpty() ? i18n::tr("lbl_missing_glyphs_boxes", missing)
                                      : i18n::tr("lbl_missing_glyphs", missing,
                                                 faces.join(QStringLiteral(", "))));
    }
    return lines;
}

} // namespace run_settings
