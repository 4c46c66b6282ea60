// SPDX-License-Identifier: MIT
#include "app/fonts.h"

#include "app/i18n.h"
#include "base/code_points.h"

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

const QStringList _EXT = {QStringLiteral(".ttf"), QStringLiteral(".ttc"), QStringLiteral(".otf")};
const QStringList TOP_STEMS = {QStringLiteral("msyh"), QStringLiteral("simhei"),
                               QStringLiteral("simsun"), QStringLiteral("simkai")};

struct FriendlyName {
    const char16_t* zh;
    const char16_t* en;
};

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
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty() || seen.contains(canonical)) return;
    seen.insert(canonical);
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                QDir::Hidden | QDir::System,
                                            QDir::Unsorted);
    std::sort(names.begin(), names.end(), code_point_less);
    for (const QString& name : names) {
        const QString path = QDir(dir).filePath(name);
        if (QFileInfo(path).isDir())
            walk(path, seen, files);
        else
            files << path;
    }
}

struct Recorded {
    QString name;
    QString path;
    bool top;
};

} // namespace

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

    std::vector<Recorded> recorded;
    QSet<QString> names;
    for (const QString& path : files) {
        const QString file_name = QFileInfo(path).fileName();
        const qsizetype dot = file_name.lastIndexOf(u'.');
        // A name that starts with its only dot has no extension (".ttf" is a hidden file).
        if (dot <= 0 || !_EXT.contains(file_name.mid(dot).toLower())) continue;
        const QString stem = file_name.left(dot);
        const auto friendly = friendly_names().constFind(stem.toLower());
        const QString name = friendly == friendly_names().cend()
                                 ? stem
                                 : QString::fromUtf16(chinese ? friendly->zh : friendly->en);
        if (names.contains(name)) continue; // the first file wins
        names.insert(name);
        recorded.push_back({name, path, TOP_STEMS.contains(stem.toLower())});
    }
    std::sort(recorded.begin(), recorded.end(), [](const Recorded& a, const Recorded& b) {
        if (a.top != b.top) return a.top;
        return code_point_less(a.name, b.name);
    });
    FontList list;
    list.reserve(qsizetype(recorded.size()));
    for (const Recorded& r : recorded)
        list.append({r.name, r.path});
    return list;
}

FontList list_system_fonts(const std::optional<QString>& lang) {
    return list_fonts(system_font_folder(), lang.value_or(i18n::get_language()) == i18n::LANG_ZH);
}

QString file_stem(const QString& path) {
    const QString name = QFileInfo(path).fileName().toLower();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool covers_text(const QString& font_path, const QString& text) {
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library)) return false;
    const std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> library(raw_library,
                                                                            FT_Done_FreeType);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(library.get(), QFile::encodeName(font_path).constData(), 0, &raw_face))
        return false;
    const std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> face(raw_face, FT_Done_Face);
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c)) continue;
        if (FT_Get_Char_Index(face.get(), FT_ULong(c)) == 0) return false;
    }
    return true;
}

int default_font_index(const FontList& fonts, const QString& preferred_stem,
                       const QString& sample) {
    for (qsizetype i = fonts.size() - 1; i >= 0; --i)
        if (file_stem(fonts[i].path) == preferred_stem) return int(i);
    for (qsizetype i = 0; i < fonts.size(); ++i)
        if (covers_text(fonts[i].path, sample)) return int(i);
    return fonts.isEmpty() ? -1 : 0;
}

} // namespace fonts
