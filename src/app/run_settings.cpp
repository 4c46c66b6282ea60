// SPDX-License-Identifier: MIT
#include "app/run_settings.h"

#include "app/i18n.h"
#include "base/font_match.h"

#include <QFileInfo>

namespace run_settings {
namespace {

// The two text kinds take a font and content. Every other kind is an image layer checked through
// its "path".
bool is_text_kind(OverlayKind kind) {
    return kind == OverlayKind::TextWatermark || kind == OverlayKind::FreeText;
}

// A layer that leaves out "enabled" counts as enabled.
bool enabled(const LayerParams& p) {
    return p.enabled.value_or(true);
}

// nullopt for an existing readable regular file. A folder or a file without read permission is
// "not readable". These words become MissingFile::reason.
std::optional<QString> unreadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("not found");
    if (!info.isFile() || !info.isReadable()) return QStringLiteral("not readable");
    return std::nullopt;
}

} // namespace

// The path part is dropped when empty, as in "text_watermark.font_path: no font installed".
QString MissingFile::message() const {
    return path.isEmpty() ? QStringLiteral("%1: %2").arg(field, reason)
                          : QStringLiteral("%1: %2: %3").arg(field, reason, path);
}

// The base error carries the formatted message. `missing` keeps the field, path and reason apart
// for callers that need them separately.
SettingsError::SettingsError(MissingFile file)
    : params_json::ParamsError(file.message().toStdString()), missing(std::move(file)) {}

QString preferred_font_stem(OverlayKind kind) {
    return kind == OverlayKind::FreeText ? QStringLiteral("simhei") : QStringLiteral("msyh");
}

// A negative index, as for an empty font list, gives an empty path.
QString default_font(OverlayKind kind, const fonts::FontList& fonts) {
    const int index =
        fonts::default_font_index(fonts, preferred_font_stem(kind), i18n::tr("default_wm_text"));
    return index < 0 ? QString() : fonts[index].path;
}

// Content of only spaces counts as no text, so such a layer needs no font and is not checked for
// one.
bool draws_text(const LayerParams& p) {
    return enabled(p) && !p.content.value_or(QString()).trimmed().isEmpty();
}

// Layers are edited in place on the by-value copy. Skipped are non-text kinds, layers that draw
// nothing and layers with a non-empty font_path.
OverlayParams with_defaults(OverlayParams layers,
                            const std::function<fonts::FontList()>& list_fonts) {
    std::optional<fonts::FontList> listed;
    for (auto& [kind, p] : layers) {
        if (!is_text_kind(kind) || !draws_text(p) || !p.font_path.value_or(QString()).isEmpty())
            continue;
        // The font list is fetched at most once, and only when the first layer needs it.
        if (!listed) listed = list_fonts();
        // When no default exists, font_path stays as it was. missing_file then reports "no font
        // installed".
        if (QString path = default_font(kind, *listed); !path.isEmpty())
            p.font_path = std::move(path);
    }
    return layers;
}

// Layers are visited in the map's order, and only the first problem is returned. For a text layer
// the checks run in order: no path, then unreadable, then not loadable as a font. An image layer
// with an empty path is not checked.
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

// Uses with_defaults' default font lister, the system's installed fonts.
OverlayParams resolve(OverlayParams layers) {
    layers = with_defaults(std::move(layers));
    if (std::optional<MissingFile> missing = missing_file(layers))
        throw SettingsError(std::move(*missing));
    return layers;
}

// Every kind in ALL_KINDS gets an entry in the result. A kind absent from `file` gets only enabled
// = false, leaving its other keys at their defaults.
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
        // An absent content becomes an empty one, which draws_text treats as no text.
        if (is_text_kind(kind) && !p.content) p.content = QString();
        if (p.pos_mode == QStringLiteral("custom") && !p.custom_pos) p.pos_mode = QStringLiteral("grid");
        out[kind] = std::move(p);
    }
    return out;
}

// Layers without content are already excluded by draws_text, so *p.content is only read when
// present.
QStringList glyph_warnings(const OverlayParams& layers) {
    QStringList lines;
    for (const auto& [kind, p] : layers) {
        if (!is_text_kind(kind) || !draws_text(p) || !p.font_path) continue;
        const QString missing = fonts::missing_characters(*p.font_path, *p.content);
        if (missing.isEmpty()) continue;
        // Named as the engine draws them: each character by the face fontconfig gives it.
        QStringList faces;
        // Each missing character is looked up on its own, and each family is listed once. With no
        // face found, the message says the characters are drawn as boxes.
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
