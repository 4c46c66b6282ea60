// SPDX-License-Identifier: MIT
// Internals of the catalogue, shared by i18n.cpp, the tables and the tests.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace i18n::detail {

// (key, text) in table order.
using Entries = QList<QPair<QString, QString>>;

// The two tables, built anew on each call (i18n.cpp keeps one copy of each).
Entries make_english_entries();
Entries make_chinese_entries();

// The lookup with the tables given: the entry of `current` (may be null), else
// the English entry, else the key; a missing or empty entry counts as absent.
QString lookup(const QHash<QString, QString>* current, const QHash<QString, QString>& english,
               const QString& key);

// "{n}" replaced by args[n] in one pass; an empty `args` returns `text` as it is. A placeholder
// without an argument or any other brace gives `text` unformatted.
QString format(const QString& text, const QStringList& args);

// The language code ("en" or "zh") held by the bytes of a settings file; empty when the bytes
// are not a JSON object whose "language" is a known code.
QString language_in_settings(QByteArray bytes);

} // namespace i18n::detail
