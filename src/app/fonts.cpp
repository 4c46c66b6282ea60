// SPDX-License-Identifier: MIT
#include "app/fonts.h"

#include "app/i18n.h"
#include "base/code_points.h"
#include "base/font_match.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fonts {
namespace {

// Compared against the lower-cased extension including its dot, so ".TTF" and ".Otf" also match.
const QStringList FONT_EXT = {QStringLiteral(".ttf"), QStringLiteral(".ttc"), QStringLiteral(".otf")};
// Compared against lower-cased stems; fonts whose stem is listed here sort ahead of all others in
// list_fonts.
const QStringList TOP_STEMS = {QStringLiteral("msyh"), QStringLiteral("simhei"),
                               QStringLiteral("simsun"), QStringLiteral("simkai")};

// Display names in Chinese and English, picked by the chinese flag of list_fonts.
struct FriendlyName {
    const char16_t* zh;
    const char16_t* en;
};

// Built once on first call and keyed by lower-cased file stem; a hit replaces the face's own
// family name as the shown name.
const QHash<QString, FriendlyName>& friendly_names() {
    static const QHash<QString, FriendlyName> table = {
        {"msyh", {u"微软雅黑", u"Microsoft YaHei"}},
        {"msyhbd", {u"微软雅黑 Bold", u"Microsoft YaHei Bold"}},
        {"msyhl", {u"微软雅黑 Light", u"Microsoft YaHei Light"}},
        {"simhei", {u"黑体", u"SimHei"}},
        {"simsun", {u"宋体", u"SimSun"}},
        {"simsunb", {u"宋体 Bold", u"SimSun Bold"}},
        {"simkai", {u"楷体", u"KaiTi"}},
        {"simfang", {u"仿宋", u"FangSong"}},
        {"simli", {u"隶书", u"LiSu"}},
        {"simyou", {u"幼圆", u"YouYuan"}},
        {"simsun-extg", {u"宋体 ExtG", u"SimSun ExtG"}},
        {"deng", {u"等线", u"DengXian"}},
        {"dengb", {u"等线 Bold", u"DengXian Bold"}},
        {"dengl", {u"等线 Light", u"DengXian Light"}},
        {"stzhongsong", {u"华文中宋", u"STZhongsong"}},
        {"sthei", {u"华文黑体", u"STHeiti"}},
        {"stkaiti", {u"华文楷体", u"STKaiti"}},
        {"stsong", {u"华文宋体", u"STSong"}},
        {"stxingkai", {u"华文行楷", u"STXingkai"}},
        {"stxinwei", {u"华文新魏", u"STXinwei"}},
        {"arial", {u"Arial", u"Arial"}},
        {"arialbd", {u"Arial Bold", u"Arial Bold"}},
        {"ariali", {u"Arial Italic", u"Arial Italic"}},
        {"times", {u"Times New Roman", u"Times New Roman"}},
        {"timesbd", {u"Times New Roman Bold", u"Times New Roman Bold"}},
        {"calibri", {u"Calibri", u"Calibri"}},
        {"cambria", {u"Cambria", u"Cambria"}},
        {"consola", {u"Consolas", u"Consolas"}},
        {"comic", {u"Comic Sans MS", u"Comic Sans MS"}},
        {"impact", {u"Impact", u"Impact"}},
        {"georgia", {u"Georgia", u"Georgia"}},
        {"tahoma", {u"Tahoma", u"Tahoma"}},
        {"verdana", {u"Verdana", u"Verdana"}},
        {"segoeui", {u"Segoe UI", u"Segoe UI"}},
        {"segoeuib", {u"Segoe UI Bold", u"Segoe UI Bold"}},
        {"malgun", {u"Malgun Gothic", u"Malgun Gothic"}},
    };
    return table;
}

// Files of `dir` and its sub-folders, depth first, each level in name order. `seen` holds the
// folders already walked, so a symbolic link back up the tree ends the walk there.
void walk(const QString& dir, QSet<QString>& seen, QStringList& files) {
    // An empty canonical path means the folder does not exist, so the walk stops; canonical paths
    // also let two links to one folder count once.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty() || seen.contains(canonical)) return;
    seen.insert(canonical);
    // Hidden and system entries are included so fonts marked that way are still listed; the
    // listing is then sorted with code_point_less.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                QDir::Hidden | QDir::System,
                                            QDir::Unsorted);
    std::sort(names.begin(), names.end(), code_point_less);
    for (const QString& name : names) {
        const QString path = QDir(dir).filePath(name);
        // isDir follows symbolic links, so a linked folder is walked too; the seen set keeps a
        // link cycle from recursing forever.
        if (QFileInfo(path).isDir())
            walk(path, seen, files);
        else
            files << path;
    }
}

// A font file's first face, with the library that holds it; no face for a file FreeType cannot
// load.
struct OpenFace {
    // Members are destroyed in reverse order, so the face is freed before the library that owns
    // it; keep library declared first.
    std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> library{nullptr, FT_Done_FreeType};
    std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> face{nullptr, FT_Done_Face};
};

// Each call creates its own FreeType library, so faces never share one; on failure the face stays
// null while the library may already be set.
OpenFace open_first_face(const QString& path) {
    OpenFace open;
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library)) return open;
    open.library.reset(raw_library);
    FT_Face raw_face = nullptr;
    // Face index 0 only, so a .ttc collection is judged by its first face.
    if (FT_New_Face(raw_library, QFile::encodeName(path).constData(), 0, &raw_face)) return open;
    open.face.reset(raw_face);
    return open;
}

// True for an empty style or a regular-weight name in any letter case; such styles are left out of
// the shown name.
bool is_regular_style(const QString& style) {
    static const QStringList regular = {QStringLiteral("Regular"), QStringLiteral("Book"),
                                        QStringLiteral("Normal"), QStringLiteral("Roman")};
    return style.isEmpty() || regular.contains(style, Qt::CaseInsensitive);
}

// One font file found by the walk; name is the label shown in the list.
struct Recorded {
    QString name;
    QString path;
    QString stem; // as written
    QString family;
    QString style;
    bool from_face; // the name is the face's family and style
    bool top;
};

// Family and style of the file's first face; blank when it cannot be loaded.
std::pair<QString, QString> face_names(const QString& path) {
    const OpenFace open = open_first_face(path);
    // FreeType may give a face without a family name, which is treated like a file that cannot be
    // loaded.
    if (!open.face || !open.face->family_name) return {};
    return {QString::fromUtf8(open.face->family_name),
            QString::fromUtf8(open.face->style_name ? open.face->style_name : "")};
}

} // namespace

// On Windows the folder follows the WINDIR variable, defaulting to C:\Windows; elsewhere it is
// fixed.
QString system_font_folder() {
#ifdef Q_OS_WIN
    const QString windir = qEnvironmentVariable("WINDIR", QStringLiteral("C:\\Windows"));
    return QDir(windir).filePath(QStringLiteral("Fonts"));
#else
    return QStringLiteral("/usr/share/fonts");
#endif
}

FontList list_fonts(const QString& folder, bool chinese) {
    QSet<QString> seen;
    QStringList files;
    walk(folder, seen, files);

    std::vector<Recorded> candidates;
    QHash<QString, int> face_name_uses;
    for (const QString& path : files) {
        const QString file_name = QFileInfo(path).fileName();
        // The last dot splits the name, so "font.v2.ttf" gives stem "font.v2" and extension
        // ".ttf".
        const qsizetype dot = file_name.lastIndexOf(u'.');
        // A name that starts with its only dot has no extension (".ttf" is a hidden file).
        if (dot <= 0 || !FONT_EXT.contains(file_name.mid(dot).toLower())) continue;
        const QString stem = file_name.left(dot);
        const auto [family, style] = face_names(path);
        const auto friendly = friendly_names().constFind(stem.toLower());
        // The name starts as the stem and is kept when the stem is not in the table and the face
        // has no family.
        Recorded r{stem, path, stem, family, style, false, TOP_STEMS.contains(stem.toLower())};
        if (friendly != friendly_names().cend()) {
            r.name = QString::fromUtf16(chinese ? friendly->zh : friendly->en);
        } else if (!family.isEmpty()) {
            // Family "Noto Sans" with style "Bold" gives "Noto Sans Bold"; with style "Regular" it
            // gives just "Noto Sans".
            r.name = is_regular_style(style) ? family : family + u' ' + style;
            r.from_face = true;
            // Counted so the second pass can tell face names shared by several files.
            ++face_name_uses[r.name];
        }
        candidates.push_back(r);
    }
    std::vector<Recorded> recorded;
    QSet<QString> names;
    for (Recorded& r : candidates) {
        // Files a.ttf and b.otf whose faces are both "Foo" become "Foo (a)" and "Foo (b)"; table
        // names are never suffixed.
        if (r.from_face && face_name_uses.value(r.name) > 1)
            r.name += QStringLiteral(" (%1)").arg(r.stem);
        // Candidates are in walk order, so the file reached first keeps a name and later exact
        // duplicates are dropped.
        if (names.contains(r.name)) continue; // the first file wins
        names.insert(r.name);
        recorded.push_back(r);
    }
    // Listed stems first, then every group ordered with code_point_less on the shown name.
    std::sort(recorded.begin(), recorded.end(), [](const Recorded& a, const Recorded& b) {
        if (a.top != b.top) return a.top;
        return code_point_less(a.name, b.name);
    });
    FontList list;
    list.reserve(qsizetype(recorded.size()));
    for (const Recorded& r : recorded)
        list.append({r.name, r.path, r.family, r.style});
    return list;
}

// Without a language the current one is used; only Chinese picks the Chinese table names.
FontList list_system_fonts(const std::optional<QString>& lang) {
    return list_fonts(system_font_folder(), lang.value_or(i18n::get_language()) == i18n::LANG_ZH);
}

// Lower-cased, so "/x/MSYH.TTC" gives "msyh"; unlike the stems in list_fonts, which keep their
// case.
QString file_stem(const QString& path) {
    const QString name = QFileInfo(path).fileName().toLower();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool is_loadable(const QString& font_path) {
    return bool(open_first_face(font_path).face);
}

// Whitespace is skipped and glyph index 0 counts as missing; empty text is covered by any font
// that loads.
bool covers_text(const QString& font_path, const QString& text) {
    const OpenFace open = open_first_face(font_path);
    if (!open.face) return false;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c)) continue;
        if (FT_Get_Char_Index(open.face.get(), FT_ULong(c)) == 0) return false;
    }
    return true;
}

// Only characters needing a glyph are checked, each reported once in order of first use; if the
// font cannot load, all of them are missing.
QString missing_characters(const QString& font_path, const QString& text) {
    const OpenFace open = open_first_face(font_path);
    QList<char32_t> missing;
    for (const char32_t c : text.toUcs4()) {
        if (!font_match::needs_glyph(c) || missing.contains(c)) continue;
        if (!open.face || FT_Get_Char_Index(open.face.get(), FT_ULong(c)) == 0) missing << c;
    }
    return QString::fromUcs4(missing.constData(), missing.size());
}

int default_font_index(const FontList& fonts, const QString& preferred_stem,
                       const QString& sample) {
    // Searched from the end, so the last entry with the preferred stem wins; preferred_stem must
    // be lower-case to match.
    for (qsizetype i = fonts.size() - 1; i >= 0; --i)
        if (file_stem(fonts[i].path) == preferred_stem) return int(i);
    // Whatever the listing's order, the desktop's own sans-serif face when it can write the text.
    QString wanted;
    for (const char32_t c : sample.toUcs4())
        if (font_match::needs_glyph(c)) wanted += QString::fromUcs4(&c, 1);
    if (const std::optional<font_match::Face> sans = font_match::sans_serif_for(wanted)) {
        // Canonical paths let a linked or differently spelled path match; an empty target skips
        // this step.
        const QString target = QFileInfo(sans->path).canonicalFilePath();
        for (qsizetype i = 0; i < fonts.size() && !target.isEmpty(); ++i)
            if (QFileInfo(fonts[i].path).canonicalFilePath() == target) return int(i);
    }
    // The fallback checks the whole sample, not only the characters collected in wanted.
    for (qsizetype i = 0; i < fonts.size(); ++i)
        if (covers_text(fonts[i].path, sample)) return int(i);
    // -1 only for an empty list; otherwise the first entry.
    return fonts.isEmpty() ? -1 : 0;
}

} // namespace fonts
