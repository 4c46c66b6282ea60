// SPDX-License-Identifier: MIT
#include "app/i18n.h"

#include "app/constants.h"
#include "app/i18n_detail.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <atomic>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace i18n {

// Each label is written in its own language, so the menu shows the same two entries whichever
// language is current.
const QList<QPair<QString, QString>> SUPPORTED = {
    {u"en"_s, u"English"_s},
    {u"zh"_s, u"中文"_s},
};

namespace detail {

// Each table is tried in turn, and an empty value counts the same as a missing one. Example:
// "btn_start" missing from `current` gives the English "Start Processing", and a key found in
// neither table is returned as it stands.
QString lookup(const QHash<QString, QString>* current, const QHash<QString, QString>& english,
               const QString& key) {
    if (current) {
        const QString text = current->value(key);
        if (!text.isEmpty()) return text;
    }
    const QString text = english.value(key);
    return text.isEmpty() ? key : text;
}

// Example: "Free position: {0}%, {1}%" with args ("12", "34") gives "Free position: 12%, 34%".
// With only ("12"), "{1}" has no argument, so the unformatted text comes back. "{}", a "{" at the
// very end, or any "}" outside a placeholder also gives the unformatted text.
QString format(const QString& text, const QStringList& args) {
    if (args.isEmpty()) return text;
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'}') return text; // a closing brace outside a placeholder
        if (c != u'{') {
            out.append(c);
            continue;
        }
        qsizetype j = i + 1;
        qsizetype index = 0;
        // With two args, "{12}" stops at the digit 2 because 12 >= 2. This early check also keeps
        // a long run of digits from overflowing `index`. Leading zeros such as "{01}" still read
        // as index 1.
        while (j < n && text.at(j) >= u'0' && text.at(j) <= u'9') {
            index = index * 10 + (text.at(j).unicode() - u'0');
            if (index >= args.size()) return text; // argument missing (the index only grows)
            ++j;
        }
        if (j == i + 1 || j >= n || text.at(j) != u'}') return text; // stray brace
        out.append(args.at(index));
        // The loop's ++i then steps past the closing brace.
        i = j;
    }
    return out;
}

// `bytes` is taken by value so the byte-order mark can be cut off here. A missing "language", a
// non-string value or an unknown code all give an empty result.
QString language_in_settings(QByteArray bytes) {
    // QJsonDocument does not skip a UTF-8 byte-order mark.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err); // rejects malformed UTF-8
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return {};
    const QJsonValue value = doc.object().value(u"language"_s);
    const QString code = value.toString();
    return code == LANG_EN || code == LANG_ZH ? code : QString();
}

} // namespace detail

namespace {

// `entries` keeps table order for keys(); `index` serves lookup. A duplicated key would stay twice
// in `entries`, but the later text would win in `index`.
struct Table {
    detail::Entries entries;
    QHash<QString, QString> index;

    explicit Table(detail::Entries e) : entries(std::move(e)) {
        index.reserve(entries.size());
        for (const auto& [key, text] : entries)
            index.insert(key, text);
    }
};

// Each table is a function-local static, built on first use under the language's thread-safe
// initialisation and then shared for the life of the process.
const Table& english_table() {
    static const Table t(detail::make_english_entries());
    return t;
}

const Table& chinese_table() {
    static const Table t(detail::make_chinese_entries());
    return t;
}

// These values are stored in the int atomics below; code_to_lang returns -1 for an unknown code.
enum Lang : int { EN = 0, ZH = 1 };

// Written by set_language/use_language (GUI thread), read by tr on any thread.
std::atomic<int> g_current{EN};
// Set once the saved language and the paths are settled; cleared by reload().
std::atomic<int> g_shown{EN};
// The acquire load in ensure_loaded pairs with the release store made there after the paths are
// set. A reader that sees true therefore also sees both paths and both languages.
std::atomic<bool> g_loaded{false};
std::mutex g_load_mutex;
QString g_settings_path;        // guarded by g_load_mutex
QString g_legacy_settings_path; // guarded by g_load_mutex

int code_to_lang(const QString& code) {
    if (code == LANG_EN) return EN;
    if (code == LANG_ZH) return ZH;
    return -1;
}

// Without APPDATA the settings live under the home folder.
QString base_folder() {
    const QString appdata = qEnvironmentVariable("APPDATA");
    return appdata.isEmpty() ? QDir::homePath() : appdata;
}

// The known code held by one settings file, or -1 on any failure.
int read_language_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return -1;
    return code_to_lang(detail::language_in_settings(bytes));
}

// Double-checked: the fast path avoids the mutex once loading is done, and the second check under
// the lock stops two threads from loading at once. The second settings file is read only when the
// first gives no known code; if neither does, English is used. Both the current and the shown
// language start from this value.
void ensure_loaded() {
    if (g_loaded.load(std::memory_order_acquire)) return;
    std::lock_guard lock(g_load_mutex);
    if (g_loaded.load(std::memory_order_relaxed)) return;
    const QDir base(base_folder());
    g_settings_path = base.filePath(constants::APP_ID + u"/settings.json"_s);
    g_legacy_settings_path = base.filePath(u"OrvalenBatch/settings.json"_s);
    int lang = read_language_file(g_settings_path);
    if (lang < 0) lang = read_language_file(g_legacy_settings_path);
    g_current.store(lang < 0 ? EN : lang, std::memory_order_release);
    g_shown.store(lang < 0 ? EN : lang, std::memory_order_release);
    g_loaded.store(true, std::memory_order_release);
}

const Table& table_of(int lang) {
    return lang == ZH ? chinese_table() : english_table();
}

// When the language is English, the same table serves as both current and fallback, so a missing
// key just falls through to itself.
QString tr_from(const std::atomic<int>& language, const QString& key) {
    ensure_loaded();
    const int lang = language.load(std::memory_order_acquire);
    return detail::lookup(&table_of(lang).index, english_table().index, key);
}

// QSaveFile writes to a temporary file, and only commit() replaces the target, so a failed write
// leaves the old file intact. Every failure is silent. `code` goes into the JSON unescaped;
// set_language passes only known codes.
void write_settings(const QString& path, const QString& code) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    const QByteArray bytes = "{\"language\": \"" + code.toUtf8() + "\"}";
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace

QString get_language() {
    ensure_loaded();
    return g_current.load(std::memory_order_acquire) == ZH ? LANG_ZH : LANG_EN;
}

// g_shown is left alone, so tr_shown keeps the start-up language until the restart. The write
// always goes to the first settings path.
void set_language(const QString& code) {
    const int lang = code_to_lang(code);
    if (lang < 0) return;
    ensure_loaded();
    g_current.store(lang, std::memory_order_release);
    write_settings(settings_path(), code);
}

void use_language(const QString& code) {
    const int lang = code_to_lang(code);
    if (lang < 0) return;
    ensure_loaded();
    g_current.store(lang, std::memory_order_release);
    g_shown.store(lang, std::memory_order_release);
}

QString shown_language() {
    ensure_loaded();
    return g_shown.load(std::memory_order_acquire) == ZH ? LANG_ZH : LANG_EN;
}

QString tr_shown(const QString& key) {
    return tr_from(g_shown, key);
}

QString tr_shown_args(const QString& key, const QStringList& args) {
    return detail::format(tr_shown(key), args);
}

QString tr(const QString& key) {
    return tr_from(g_current, key);
}

QString tr_args(const QString& key, const QStringList& args) {
    return detail::format(tr(key), args);
}

// An unknown code gives an empty list.
QStringList keys(const QString& code) {
    const int lang = code_to_lang(code);
    if (lang < 0) return {};
    QStringList out;
    const auto& entries = table_of(lang).entries;
    out.reserve(entries.size());
    for (const auto& entry : entries)
        out.append(entry.first);
    return out;
}

// ensure_loaded comes first, because it takes the same non-recursive mutex. The lock here guards
// against reload() clearing the string while it is being copied.
QString settings_path() {
    ensure_loaded();
    std::lock_guard lock(g_load_mutex);
    return g_settings_path;
}

QString legacy_settings_path() {
    ensure_loaded();
    std::lock_guard lock(g_load_mutex);
    return g_legacy_settings_path;
}

// Only the state is reset. The static tables stay built, and the next call to ensure_loaded reads
// the environment and the files again.
void reload() {
    std::lock_guard lock(g_load_mutex);
    g_loaded.store(false, std::memory_order_release);
    g_current.store(EN, std::memory_order_release);
    g_shown.store(EN, std::memory_order_release);
    g_settings_path.clear();
    g_legacy_settings_path.clear();
}

} // namespace i18n
