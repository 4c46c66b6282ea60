// SPDX-License-Identifier: MIT
// The string catalogue, its lookup and formatting, and the saved language.
#include "app/i18n.h"
#include "app/i18n_detail.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every key of the catalogue; a key lost from both tables shows here.
constexpr int CATALOGUE_KEYS = 260;

// A file content for the settings tables; a null QByteArray means "no file".
const QByteArray NO_FILE;

// Reports success only when the whole buffer was written. The mkpath result is ignored, so a
// blocked parent shows up as a failed open.
bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(bytes) == bytes.size();
}

// A missing file and an empty file both give an empty array, so callers compare against known
// non-empty content.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Main settings location under a base folder. The tests expect i18n to read and write here.
QString main_file(const QString& base) {
    return base + u"/TessarinBatch/settings.json"_s;
}
// Older settings location under the same base. The tests expect i18n to read it as a fallback but
// never write or copy it.
QString legacy_file(const QString& base) {
    return base + u"/OrvalenBatch/settings.json"_s;
}

} // namespace

// Covers the string tables, tr lookup and placeholder formatting, and how the saved language is
// read from and written to files found through APPDATA or HOME. Tests change those variables and
// the loaded state, and cleanup puts both back.
class TestI18n : public QObject {
    Q_OBJECT

    QByteArray saved_appdata_;
    // qgetenv returns an empty array for an unset variable, so restoring leaves it set but empty.
    // paths_without_appdata shows the catalogue treats both alike.
    QByteArray saved_home_;

    // Points the catalogue at `dir` and forgets what it loaded.
    static void use_appdata(const QString& dir) {
        qputenv("APPDATA", dir.toUtf8());
        // Paths and the saved language are fixed at first load, as paths and read_once_lazily
        // show. Without reload, the new APPDATA would be ignored.
        i18n::reload();
    }

private slots:
    // Runs once before the first test, so the values saved are those the process started with.
    void initTestCase() {
        saved_appdata_ = qgetenv("APPDATA");
        saved_home_ = qgetenv("HOME");
    }
    // Runs after every test function. Reloading afterwards means no language or path choice
    // carries over into the next test.
    void cleanup() {
        qputenv("APPDATA", saved_appdata_);
        qputenv("HOME", saved_home_);
        i18n::reload();
    }

    // ---- constants and tables ----------------------------------------------------------------

    void constants() {
        QCOMPARE(i18n::LANG_EN, u"en"_s);
        QCOMPARE(i18n::LANG_ZH, u"zh"_s);
        // Exactly two languages, English first, each paired with its own display name.
        QCOMPARE(i18n::SUPPORTED.size(), 2);
        QCOMPARE(i18n::SUPPORTED.at(0), qMakePair(u"en"_s, u"English"_s));
        QCOMPARE(i18n::SUPPORTED.at(1), qMakePair(u"zh"_s, u"中文"_s));
    }

    void table_parity() {
        const QStringList en = i18n::keys(i18n::LANG_EN);
        const QStringList zh = i18n::keys(i18n::LANG_ZH);
        QCOMPARE(en.size(), CATALOGUE_KEYS);
        // Equal lists mean the same keys in the same order, not just the same set.
        QCOMPARE(zh, en); // same keys, same order
        // A set drops duplicates, so matching the full count shows every key is unique.
        QCOMPARE(QSet<QString>(en.begin(), en.end()).size(), CATALOGUE_KEYS);
        // An unknown code gives no keys at all rather than the English ones.
        QVERIFY(i18n::keys(u"fr"_s).isEmpty());
        QCOMPARE(en.first(), u"app_subtitle"_s);
        QCOMPARE(en.last(), u"tip_unreadable"_s);

        // For example, log_err_detail matches, while Log_x or 2x does not.
        const QRegularExpression key_re(u"^[a-z][a-z0-9_]*$"_s);
        // Once {0}, {1} and {2} are removed, any brace left over is a stray or an unsupported
        // placeholder such as {3}.
        const QRegularExpression placeholder_re(u"\\{[012]\\}"_s);
        // These three are the only texts allowed to end in a space, and in both tables each of
        // them must.
        const QSet<QString> trailing_blank{u"log_err_detail"_s, u"log_exported"_s,
                                           u"log_batch_err"_s};
        // Both raw entry lists built in detail are checked, each against the same 260-entry count.
        for (const auto& entries :
             {i18n::detail::make_english_entries(), i18n::detail::make_chinese_entries()}) {
            QCOMPARE(entries.size(), CATALOGUE_KEYS);
            for (const auto& [key, text] : entries) {
                QVERIFY2(key_re.match(key).hasMatch(), qPrintable(key));
                QVERIFY2(!text.isEmpty(), qPrintable(key));
                QString stripped = text;
                stripped.remove(placeholder_re);
                QVERIFY2(!stripped.contains(u'{') && !stripped.contains(u'}'), qPrintable(key));
                QCOMPARE(text.endsWith(u' '), trailing_blank.contains(key));
            }
        }
    }

    // Exact texts for selected keys, including multi-line ones, placeholders that tr leaves
    // unformatted, and keys ending in a space.
    void table_texts_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("en subtitle") << "en"
                                     << "app_subtitle"
                                     << "Batch Image Tool";
        QTest::newRow("zh subtitle") << "zh"
                                     << "app_subtitle"
                                     << "批量图片处理工具";
        // Each language puts its own name first: the English text reads "Language / 语言" and the
        // Chinese one the reverse.
        QTest::newRow("en help_language") << "en"
                                          << "help_language"
                                          << "Language / 语言";
        QTest::newRow("zh help_language") << "zh"
                                          << "help_language"
                                          << "语言 / Language";
        QTest::newRow("en about_text")
            << "en"
            << "about_text"
            << "Tessarin Batch v1.1\n\n"
               "Fully offline batch processing: text watermark / image watermark / sticker "
               "overlay / free text.\n"
               "Supports JPG/PNG/BMP/WebP/TIFF/GIF (first frame), multi-threaded.\n"
               "Preview is a canvas: drag to move, corners to scale, top dot to rotate, "
               "double-click to edit text.";
        QTest::newRow("zh about_text")
            << "zh"
            << "about_text"
            << "Tessarin Batch v1.1\n\n"
               "纯离线批量添加：文字水印 / 图片水印 / 素材叠加 / 自由文字。\n"
               "支持 JPG/PNG/BMP/WebP/TIFF/GIF(首帧)，多线程高速处理。\n"
               "预览图即画布：拖动移动 · 四角缩放 · 顶部圆点旋转 · 双击改文字。";
        QTest::newRow("en dlg_done_msg")
            << "en"
            << "dlg_done_msg"
            << "Batch processing finished.\n\nTotal: {0}\nSuccess: {1}\nFailed: {2}";
        QTest::newRow("zh dlg_done_msg") << "zh"
                                         << "dlg_done_msg"
                                         << "批量处理结束。\n\n总张数：{0}\n成功：{1}\n失败：{2}";
        QTest::newRow("en pv_placeholder")
            << "en"
            << "pv_placeholder"
            << "Add images to see a live preview here\n"
               "Drag, scale and rotate watermarks right on the image";
        QTest::newRow("zh pv_placeholder")
            << "zh"
            << "pv_placeholder"
            << "添加图片后，此处实时预览处理效果\n水印/文字可直接在图上拖动、缩放、旋转";
        QTest::newRow("en statusbar_fmt") << "en"
                                          << "statusbar_fmt"
                                          << "Images: {0}    |    Preview: {1}";
        QTest::newRow("zh statusbar_fmt") << "zh"
                                          << "statusbar_fmt"
                                          << "图片：{0} 张    |    当前预览：{1}";
        QTest::newRow("en log_err_detail") << "en"
                                           << "log_err_detail"
                                           << "[Failure] ";
        QTest::newRow("zh log_exported") << "zh"
                                         << "log_exported"
                                         << "日志已导出: ";
        QTest::newRow("en log_batch_err") << "en"
                                          << "log_batch_err"
                                          << "Batch task error: ";
        QTest::newRow("en default_wm_text") << "en"
                                            << "default_wm_text"
                                            << "© All Rights Reserved";
        QTest::newRow("zh btn_pick") << "zh"
                                     << "btn_pick"
                                     << "浏览…";
        QTest::newRow("en naming_prefix") << "en"
                                          << "naming_prefix"
                                          << "new_name";
        QTest::newRow("zh naming_prefix") << "zh"
                                          << "naming_prefix"
                                          << "new_+原名";
    }
    void table_texts() {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // A folder that does not exist supplies no saved language. Each row therefore depends only
        // on use_language, which switches without writing.
        use_appdata(QDir::tempPath() + u"/tessarin-i18n-does-not-exist"_s);
        i18n::use_language(lang);
        QCOMPARE(i18n::tr(key), text);
    }

    // ---- lookup and formatting ---------------------------------------------------------------

    void tr_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("with_args");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        // An unknown key comes back as the key itself, in either language and with arguments too.
        QTest::newRow("missing key") << "en"
                                     << "no_such_key" << false << none << "no_such_key";
        QTest::newRow("missing key, zh") << "zh"
                                         << "no_such_key" << false << none << "no_such_key";
        QTest::newRow("missing key with args")
            << "en"
            << "no_such_key" << true << QStringList{"a"} << "no_such_key";
        QTest::newRow("no args keeps placeholder")
            << "en"
            << "count_images" << false << none << "{0} images";
        QTest::newRow("empty arg list keeps placeholder")
            << "en"
            << "count_images" << true << none << "{0} images";
        QTest::newRow("formatted") << "en"
                                   << "count_images" << true << QStringList{"7"} << "7 images";
        QTest::newRow("formatted zh") << "zh"
                                      << "count_images" << true << QStringList{"7"} << "7 张";
        // All or nothing: log_start needs {0} and {1}. With one argument, even {0} is left in
        // place and the text is returned unchanged.
        QTest::newRow("missing argument")
            << "en"
            << "log_start" << true << QStringList{"3"} << "Start processing: {0} images -> {1}";
        // Arguments past the highest placeholder are ignored.
        QTest::newRow("extra argument ignored")
            << "en"
            << "log_ok" << true << QStringList{"a.jpg", "extra"} << "[OK] a.jpg";
        QTest::newRow("two args") << "en"
                                  << "log_start" << true << QStringList{"3", "/out"}
                                  << "Start processing: 3 images -> /out";
        QTest::newRow("three args multi-line")
            << "en"
            << "dlg_done_msg" << true << QStringList{"5", "4", "1"}
            << "Batch processing finished.\n\nTotal: 5\nSuccess: 4\nFailed: 1";
        // Replacement is one pass over the catalogue text. Argument "{1}" is not then replaced by
        // argument 1, and "x{" is not treated as a stray brace.
        QTest::newRow("argument holding braces is not re-read")
            << "en"
            << "log_preview_fail" << true << QStringList{"{1}", "x{"} << "[Preview failed] {1}: x{";
        QTest::newRow("no placeholder, args ignored")
            << "en"
            << "btn_start" << true << QStringList{"x"} << "Start Processing";
        QTest::newRow("statusbar") << "en"
                                   << "statusbar_fmt" << true << QStringList{"2", "a.png"}
                                   << "Images: 2    |    Preview: a.png";
        QTest::newRow("statusbar zh") << "zh"
                                      << "statusbar_fmt" << true << QStringList{"2", "无"}
                                      << "图片：2 张    |    当前预览：无";
    }
    void tr() {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(bool, with_args);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        use_appdata(QDir::tempPath() + u"/tessarin-i18n-does-not-exist"_s);
        i18n::use_language(lang);
        QCOMPARE(with_args ? i18n::tr_args(key, args) : i18n::tr(key), expected);
    }

    // The variadic tr turns each argument into text: integers of any width and sign, QStrings, C
    // strings, and exceptions by their message. The English table is in force because use_appdata
    // just reloaded with no file.
    void tr_variadic() {
        use_appdata(QDir::tempPath() + u"/tessarin-i18n-does-not-exist"_s);
        QCOMPARE(i18n::tr(u"log_done"_s, 10, 8u, qint64(2)),
                 u"Finished: total 10, success 8, failed 2"_s);
        QCOMPARE(i18n::tr(u"count_images"_s, -3), u"-3 images"_s);
        QCOMPARE(i18n::tr(u"log_fail"_s, std::runtime_error("disk full")), u"[Failed] disk full"_s);
        QCOMPARE(i18n::tr(u"log_canvas_fail"_s, std::invalid_argument("bad")),
                 u"[Canvas edit failed] bad"_s);
        QCOMPARE(i18n::tr(u"log_ok"_s, "a.jpg"), u"[OK] a.jpg"_s);
        // The second argument has no placeholder in log_ok and is dropped.
        QCOMPARE(i18n::tr(u"log_ok"_s, u"ü.jpg"_s, 5), u"[OK] ü.jpg"_s);
        QCOMPARE(i18n::tr(u"log_preview_fail"_s, u"a.png"_s, std::runtime_error("boom")),
                 u"[Preview failed] a.png: boom"_s);
        // Too few arguments leaves the whole text as it is, as in tr_data.
        QCOMPARE(i18n::tr(u"log_start"_s, 3), u"Start processing: {0} images -> {1}"_s);
        // Switches without writing. The next call uses the Chinese table for the same key.
        i18n::use_language(i18n::LANG_ZH);
        QCOMPARE(i18n::tr(u"log_done"_s, 3, 2, 1), u"处理结束：总数 3，成功 2，失败 1"_s);
    }

    // detail::format is all or nothing: if any brace in the text is not a {digits} placeholder
    // with a matching argument, the text comes back unchanged.
    void format_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        const QStringList ab{"A", "B"};
        QTest::newRow("plain") << "abc" << ab << "abc";
        QTest::newRow("no args") << "{0} {1} {" << QStringList{} << "{0} {1} {";
        // Placeholders may repeat and come in any order: "{1}-{0}-{1}" with A, B gives "B-A-B".
        QTest::newRow("both") << "{1}-{0}-{1}" << ab << "B-A-B";
        QTest::newRow("extra ignored") << "x{0}" << QStringList{"A", "B", "C"} << "xA";
        // {2} has no argument among two, so {0} is left too and the text is returned as given.
        QTest::newRow("missing") << "{0}{2}" << ab << "{0}{2}";
        // A lone "{" anywhere blocks all replacement, even of the valid {0} before it.
        QTest::newRow("stray open") << "{0} {" << ab << "{0} {";
        QTest::newRow("stray open inside") << "{0} {x}" << ab << "{0} {x}";
        QTest::newRow("stray close") << "{0} }" << ab << "{0} }";
        // "{}" holds no digits and counts as malformed, not as index 0.
        QTest::newRow("empty braces") << "{0} {}" << ab << "{0} {}";
        QTest::newRow("unclosed digits") << "{0} {1" << ab << "{0} {1";
        // An index far past any integer range is expected to be treated as a missing argument,
        // leaving the text unchanged.
        QTest::newRow("large index")
            << "{123456789012345678901234567890}" << ab << "{123456789012345678901234567890}";
        // The digits are read as a number, so "{01}" is index 1 and gives "B".
        QTest::newRow("leading zero") << "{01}" << ab << "B";
        QTest::newRow("unicode") << "图{0}片" << ab << "图A片";
        QTest::newRow("empty text") << "" << ab << "";
    }
    void format() {
        QFETCH(QString, text);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(i18n::detail::format(text, args), expected);
    }

    // Expected order: the current table if its text is non-empty, then English if non-empty, then
    // the key itself. A null current table goes straight to English.
    void lookup_fallback_data() {
        QTest::addColumn<bool>("has_current");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("current entry") << true << "both"
                                       << "zh-both";
        QTest::newRow("missing in current -> english") << true << "en_only"
                                                       << "en-only";
        QTest::newRow("empty in current -> english") << true << "zh_empty"
                                                     << "en-zh-empty";
        QTest::newRow("missing everywhere -> key") << true << "nowhere"
                                                   << "nowhere";
        QTest::newRow("empty in both -> key") << true << "both_empty"
                                              << "both_empty";
        // A missing English entry does not block a non-empty current text.
        QTest::newRow("current only, english missing") << true << "zh_only"
                                                       << "zh-only";
        QTest::newRow("no current table -> english") << false << "both"
                                                     << "en-both";
        // With no current table, a key found only in Chinese falls through to the key.
        QTest::newRow("no current table, missing -> key") << false << "zh_only"
                                                          << "zh_only";
    }
    void lookup_fallback() {
        QFETCH(bool, has_current);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QHash<QString, QString> en{{"both", "en-both"},
                                         {"en_only", "en-only"},
                                         {"zh_empty", "en-zh-empty"},
                                         {"both_empty", ""}};
        const QHash<QString, QString> zh{
            {"both", "zh-both"}, {"zh_empty", ""}, {"both_empty", ""}, {"zh_only", "zh-only"}};
        // nullptr stands for having no current table.
        QCOMPARE(i18n::detail::lookup(has_current ? &zh : nullptr, en, key), expected);
    }

    // ---- reading the saved language ----------------------------------------------------------

    void read_settings_data() {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QString>("expected");
        const QByteArray zh = R"({"language": "zh"})";
        const QByteArray en = R"({"language": "en"})";
        QTest::newRow("no files") << NO_FILE << NO_FILE << "en";
        QTest::newRow("main zh") << zh << NO_FILE << "zh";
        QTest::newRow("main en") << en << NO_FILE << "en";
        // A main file that yields a known code decides alone. The legacy file is read only when
        // the main file gives no usable code, as the following rows show.
        QTest::newRow("main en wins over legacy zh") << en << zh << "en";
        QTest::newRow("legacy only zh") << NO_FILE << zh << "zh";
        QTest::newRow("unknown code + legacy zh")
            << QByteArray(R"({"language": "fr"})") << zh << "zh";
        // Codes must match exactly; "ZH" is not "zh".
        QTest::newRow("upper-case code is unknown")
            << QByteArray(R"({"language":"ZH"})") << NO_FILE << "en";
        // A leading UTF-8 byte-order mark is skipped before parsing.
        QTest::newRow("BOM + zh") << QByteArray("\xEF\xBB\xBF"
                                                R"({"language": "zh"})")
                                  << NO_FILE << "zh";
        QTest::newRow("legacy with BOM") << NO_FILE
                                         << QByteArray("\xEF\xBB\xBF"
                                                       R"({"language":"zh"})")
                                         << "zh";
        // Malformed JSON counts as no answer, not an error, so the default en applies.
        QTest::newRow("invalid JSON, no legacy")
            << QByteArray(R"({"language": "zh")") << NO_FILE << "en";
        QTest::newRow("invalid JSON + legacy zh") << QByteArray("not json") << zh << "zh";
        QTest::newRow("empty file + legacy zh") << QByteArray("") << zh << "zh";
        // A top-level value that is not an object gives no answer, even when it holds "zh".
        QTest::newRow("top-level array + legacy zh") << QByteArray(R"(["zh"])") << zh << "zh";
        QTest::newRow("top-level array, no legacy") << QByteArray(R"(["zh"])") << NO_FILE << "en";
        QTest::newRow("top-level string") << QByteArray(R"("zh")") << NO_FILE << "en";
        QTest::newRow("value a number + legacy zh")
            << QByteArray(R"({"language": 1})") << zh << "zh";
        // Only a string value counts. Null, numbers, lists and objects are all no answer.
        QTest::newRow("value null") << QByteArray(R"({"language": null})") << NO_FILE << "en";
        QTest::newRow("value a list + legacy zh")
            << QByteArray(R"({"language": ["zh"]})") << zh << "zh";
        QTest::newRow("value an object")
            << QByteArray(R"({"language": {"zh": 1}})") << NO_FILE << "en";
        QTest::newRow("no language member + legacy zh")
            << QByteArray(R"({"lang": "zh"})") << zh << "zh";
        // Members other than "language" are ignored when reading.
        QTest::newRow("other members ignored")
            << QByteArray(R"({"theme": "dark", "language": "zh", "n": [1, 2]})") << NO_FILE << "zh";
        QTest::newRow("pretty-printed")
            << QByteArray("{\n  \"language\" : \"zh\"\n}\n") << NO_FILE << "zh";
        // Invalid UTF-8 in the value means no answer, so the legacy file decides.
        QTest::newRow("bad UTF-8 + legacy zh")
            << QByteArray("{\"language\": \"zh\xff\xfe\"}") << zh << "zh";
        // An unknown code in each file, here "de" and an empty string, ends at the default en.
        QTest::newRow("both unknown")
            << QByteArray(R"({"language": "de"})") << QByteArray(R"({"language": ""})") << "en";
        QTest::newRow("legacy invalid") << NO_FILE << QByteArray("{") << "en";
    }
    void read_settings() {
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, legacy);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Rows with a null array skip the write, so that file does not exist.
        if (!main.isNull()) QVERIFY(write_file(main_file(dir.path()), main));
        if (!legacy.isNull()) QVERIFY(write_file(legacy_file(dir.path()), legacy));
        use_appdata(dir.path());
        QCOMPARE(i18n::get_language(), expected);
        // Reading never writes or moves anything.
        QCOMPARE(QFile::exists(main_file(dir.path())), !main.isNull());
        // The legacy file must keep its exact bytes after being read.
        if (!legacy.isNull()) QCOMPARE(read_file(legacy_file(dir.path())), legacy);
    }

    // A folder at the main settings path cannot be read as settings, so the legacy file answers.
    void main_file_is_a_folder() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(main_file(dir.path())));
        QVERIFY(write_file(legacy_file(dir.path()), R"({"language": "zh"})"));
        use_appdata(dir.path());
        QCOMPARE(i18n::get_language(), u"zh"_s);
    }

    void read_once_lazily() {
        QTemporaryDir dir;
        // use_appdata reloads, but nothing is read until the first lookup.
        use_appdata(dir.path());
        // Nothing is read before the first use: a file written now is still seen.
        QVERIFY(write_file(main_file(dir.path()), R"({"language": "zh"})"));
        // The first tr triggers the load and sees the file written after reload.
        QCOMPARE(i18n::tr(u"btn_start"_s), u"开始处理"_s);
        // Read once: later changes of the file do not matter until reload().
        QVERIFY(write_file(main_file(dir.path()), R"({"language": "en"})"));
        QCOMPARE(i18n::get_language(), u"zh"_s);
        i18n::reload();
        QCOMPARE(i18n::get_language(), u"en"_s);
    }

    // settings_path and legacy_settings_path are taken from APPDATA at load time and then kept.
    void paths() {
        QTemporaryDir dir;
        use_appdata(dir.path());
        QCOMPARE(QDir::cleanPath(i18n::settings_path()), QDir::cleanPath(main_file(dir.path())));
        QCOMPARE(QDir::cleanPath(i18n::legacy_settings_path()),
                 QDir::cleanPath(legacy_file(dir.path())));
        // Fixed at load time.
        QTemporaryDir other;
        // Set directly instead of through use_appdata, so no reload happens and the old paths stay
        // in force.
        qputenv("APPDATA", other.path().toUtf8());
        QCOMPARE(QDir::cleanPath(i18n::settings_path()), QDir::cleanPath(main_file(dir.path())));
        // The write goes to the folder fixed at load, not the one now in APPDATA.
        i18n::set_language(i18n::LANG_ZH);
        QVERIFY(QFile::exists(main_file(dir.path())));
        QVERIFY(!QFile::exists(main_file(other.path())));
    }

    void paths_without_appdata_data() {
        QTest::addColumn<bool>("set_empty");
        QTest::newRow("unset") << false;
        QTest::newRow("empty") << true;
    }
    // With APPDATA unset or empty, both settings paths are built under HOME with the same
    // sub-paths. Here the legacy file under HOME supplies zh.
    void paths_without_appdata() {
        QFETCH(bool, set_empty);
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        if (set_empty)
            qputenv("APPDATA", QByteArray());
        else
            qunsetenv("APPDATA");
        QVERIFY(write_file(legacy_file(home.path()), R"({"language": "zh"})"));
        // Reload so the changed HOME and APPDATA are picked up.
        i18n::reload();
        QCOMPARE(QDir::cleanPath(i18n::settings_path()), QDir::cleanPath(main_file(home.path())));
        QCOMPARE(i18n::get_language(), u"zh"_s);
    }

    // ---- saving ------------------------------------------------------------------------------

    void set_language_writes_exact_bytes() {
        QTemporaryDir dir;
        // Neither deep nor er exists yet; set_language is expected to create them.
        use_appdata(dir.path() + u"/deep/er"_s); // missing parents are created
        const QString path = main_file(dir.path() + u"/deep/er"_s);
        i18n::set_language(i18n::LANG_ZH);
        QCOMPARE(i18n::get_language(), u"zh"_s);
        QCOMPARE(i18n::tr(u"btn_start"_s), u"开始处理"_s);
        QCOMPARE(read_file(path), QByteArray(R"({"language": "zh"})"));
        i18n::set_language(i18n::LANG_EN);
        QCOMPARE(i18n::get_language(), u"en"_s);
        QCOMPARE(read_file(path), QByteArray(R"({"language": "en"})"));
        // The next start reads what was written.
        i18n::reload();
        QCOMPARE(i18n::get_language(), u"en"_s);
        i18n::set_language(i18n::LANG_ZH);
        i18n::reload();
        QCOMPARE(i18n::get_language(), u"zh"_s);
        // No temporary files left behind by the atomic write.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"settings.json"_s});
    }

    // Saving rewrites the file with the language alone; theme and extra are not kept.
    void set_language_drops_other_members() {
        QTemporaryDir dir;
        QVERIFY(write_file(main_file(dir.path()),
                           R"({"language": "en", "theme": "light", "extra": [1, 2]})"));
        use_appdata(dir.path());
        QCOMPARE(i18n::get_language(), u"en"_s);
        i18n::set_language(i18n::LANG_ZH);
        QCOMPARE(read_file(main_file(dir.path())), QByteArray(R"({"language": "zh"})"));
    }

    // set_language writes even when the code is already current, replacing any edits made to the
    // file.
    void set_current_code_writes_again() {
        QTemporaryDir dir;
        use_appdata(dir.path());
        QCOMPARE(i18n::get_language(), u"en"_s);
        QVERIFY(!QFile::exists(main_file(dir.path())));
        i18n::set_language(i18n::LANG_EN);
        QCOMPARE(read_file(main_file(dir.path())), QByteArray(R"({"language": "en"})"));
        // The file is hand-edited to add "x". The next identical set_language must still rewrite
        // it.
        QVERIFY(write_file(main_file(dir.path()), R"({"language": "en", "x": 1})"));
        i18n::set_language(i18n::LANG_EN);
        QCOMPARE(read_file(main_file(dir.path())), QByteArray(R"({"language": "en"})"));
    }

    void set_language_unknown_code_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("fr") << "fr";
        QTest::newRow("empty") << "";
        QTest::newRow("upper-case") << "ZH";
        // Codes are not trimmed, so a leading space makes the code unknown.
        QTest::newRow("blank around") << " zh";
    }
    // An unknown code changes nothing: no folder is created, the current language stays, and an
    // existing file keeps its bytes.
    void set_language_unknown_code() {
        QFETCH(QString, code);
        QTemporaryDir dir;
        use_appdata(dir.path());
        i18n::set_language(code);
        QCOMPARE(i18n::get_language(), u"en"_s);
        QVERIFY(!QFileInfo::exists(dir.path() + u"/TessarinBatch"_s));
        // Also with an existing file: left exactly as it was.
        const QByteArray before = R"({"language":"zh","x":1})";
        QVERIFY(write_file(main_file(dir.path()), before));
        i18n::reload();
        i18n::set_language(code);
        // The zh from the reloaded file survives the rejected code.
        QCOMPARE(i18n::get_language(), u"zh"_s);
        QCOMPARE(read_file(main_file(dir.path())), before);
    }

    // Reading from the legacy file does not copy it. set_language writes only the main file, which
    // then takes precedence after reload.
    void legacy_file_never_written() {
        QTemporaryDir dir;
        const QByteArray legacy = R"({"language": "zh", "other": true})";
        QVERIFY(write_file(legacy_file(dir.path()), legacy));
        use_appdata(dir.path());
        QCOMPARE(i18n::get_language(), u"zh"_s);
        QVERIFY(!QFile::exists(main_file(dir.path()))); // not copied
        i18n::set_language(i18n::LANG_EN);
        QCOMPARE(read_file(legacy_file(dir.path())), legacy);
        i18n::reload();
        QCOMPARE(i18n::get_language(), u"en"_s); // the main file now answers
    }

    void unwritable_folder_keeps_switch_data() {
        QTest::addColumn<QString>("blocker"); // "file-parent" or "folder-target"
        QTest::newRow("APPDATA under a regular file") << "file-parent";
        QTest::newRow("settings.json is a folder") << "folder-target";
    }
    // When the main file cannot be written, set_language fails silently but still switches the
    // language for this run.
    void unwritable_folder_keeps_switch() {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        QString appdata;
        if (blocker == u"file-parent"_s) {
            QVERIFY(write_file(dir.path() + u"/plain.txt"_s, "x"));
            // plain.txt is a regular file, so no folder can be created beneath it.
            appdata = dir.path() + u"/plain.txt/sub"_s;
        } else {
            appdata = dir.path();
            // A folder occupies the settings.json path, so a file cannot be written there.
            QVERIFY(QDir().mkpath(main_file(appdata)));
        }
        use_appdata(appdata);
        QCOMPARE(i18n::get_language(), u"en"_s);
        i18n::set_language(i18n::LANG_ZH); // silent
        QCOMPARE(i18n::get_language(), u"zh"_s);
        QCOMPARE(i18n::tr(u"btn_cancel"_s), u"取消"_s);
        // No regular file exists at the main path, so nothing was saved.
        QVERIFY(!QFileInfo(main_file(appdata)).isFile());
        // The next start reads the earlier (absent) value.
        i18n::reload();
        QCOMPARE(i18n::get_language(), u"en"_s);
    }

    // use_language switches only in memory and never touches the settings files.
    void use_language_writes_nothing() {
        QTemporaryDir dir;
        use_appdata(dir.path());
        i18n::use_language(i18n::LANG_ZH);
        QCOMPARE(i18n::get_language(), u"zh"_s);
        QCOMPARE(i18n::tr(u"status_none"_s), u"无"_s);
        // An unknown code is ignored and zh stays.
        i18n::use_language(u"xx"_s);
        QCOMPARE(i18n::get_language(), u"zh"_s);
        QVERIFY(!QFileInfo::exists(dir.path() + u"/TessarinBatch"_s));
        // use_language before the first use does not get overwritten by the lazy load.
        QVERIFY(write_file(main_file(dir.path()), R"({"language": "zh"})"));
        // After reload nothing is loaded yet. The use_language that follows must not be replaced
        // by the file's zh when loading happens later.
        i18n::reload();
        i18n::use_language(i18n::LANG_EN);
        QCOMPARE(i18n::get_language(), u"en"_s);
        // The file's bytes stay untouched.
        QCOMPARE(read_file(main_file(dir.path())), QByteArray(R"({"language": "zh"})"));
    }

    // tr on another thread while the language switches (run under the sanitizers for races).
    void concurrent_tr() {
        QTemporaryDir dir;
        use_appdata(dir.path());
        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        // The worker formats with tr while the main thread switches languages. Each result must be
        // one whole text in one language, never a mix or a partial format.
        std::thread worker([&] {
            while (!stop.load()) {
                const QString s = i18n::tr(u"log_ok"_s, u"a.jpg"_s);
                if (s != u"[OK] a.jpg"_s && s != u"[成功] a.jpg"_s) ++bad;
            }
        });
        // 200 in-memory switches alternating en and zh, with odd i picking zh.
        for (int i = 0; i < 200; ++i)
            i18n::use_language(i % 2 ? i18n::LANG_ZH : i18n::LANG_EN);
        // Ends on a write to the temporary APPDATA folder while the worker is still reading.
        i18n::set_language(i18n::LANG_ZH);
        // Stop is set before join so the worker's loop can end and join returns.
        stop = true;
        worker.join();
        QCOMPARE(bad.load(), 0);
    }
};

// TestI18n is declared in this .cpp with Q_OBJECT, so the moc output included below is needed for
// its slots to be found.
TESSARIN_TEST_MAIN(TestI18n)
#include "tst_i18n.moc"
