// SPDX-License-Identifier: MIT
// The bilingual string catalogue and the saved interface language.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <type_traits>

namespace i18n {

inline const QString LANG_EN = QStringLiteral("en");
inline const QString LANG_ZH = QStringLiteral("zh");
// (code, label) in menu order; labels do not depend on the current language.
extern const QList<QPair<QString, QString>> SUPPORTED;

// Current language; the saved one is read the first time the catalogue is used.
QString get_language();
// Ignores unknown codes; otherwise switches at once and rewrites the settings file (silently
// keeping the switch when the file cannot be written).
void set_language(const QString& code);
// Switches the current language for this process only, writing nothing (the CLI's --lang).
// Unknown codes are ignored.
void use_language(const QString& code);

// Text of `key` in the current language, falling back to English, then to the key itself.
// Placeholders stay untouched.
QString tr(const QString& key);
// The language the window shows: the one in force at start (or set by use_language). A
// switch saved with set_language leaves it, since the window keeps its texts until the restart;
// texts the window writes again later (status line, canvas hints, labels that follow a choice)
// use tr_shown, so that it stays in one language. Message boxes and log lines use tr.
QString shown_language();
QString tr_shown(const QString& key);
QString tr_shown_args(const QString& key, const QStringList& args);
// Same text with "{n}" replaced by args[n]. A placeholder without an argument or a stray
// brace gives the unformatted text; extra arguments are ignored.
QString tr_args(const QString& key, const QStringList& args);

inline QString arg_text(const QString& s) {
    return s;
}
inline QString arg_text(const char* s) {
    return QString::fromUtf8(s);
}
inline QString arg_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
template <typename T>
requires std::is_integral_v<T> QString arg_text(T n) {
    return QString::number(n);
}

template <typename... Args>
requires(sizeof...(Args) > 0) QString tr(const QString& key, const Args&... args) {
    return tr_args(key, QStringList{arg_text(args)...});
}

template <typename... Args>
requires(sizeof...(Args) > 0) QString tr_shown(const QString& key, const Args&... args) {
    return tr_shown_args(key, QStringList{arg_text(args)...});
}

// Every key in table order, for one language code ("en" or "zh").
QStringList keys(const QString& code);

// Settings file locations as fixed when the catalogue was loaded.
QString settings_path();
QString legacy_settings_path();

// Forgets the loaded state so the next use reads the environment and settings again.
// Exists for tests that point APPDATA at a fresh folder.
void reload();

} // namespace i18n
