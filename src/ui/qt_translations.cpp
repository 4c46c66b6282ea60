// SPDX-License-Identifier: MIT
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace qt_translations {

namespace {

// Holds the translator installed by the last successful call; QPointer reads as null once that
// translator is deleted, here or by its parent application.
QPointer<QTranslator>& current() {
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

bool install(const QString& language) {
    // Any earlier translator goes first, so a call for a language other than "zh" leaves Qt's
    // texts in English.
    if (current()) {
        QCoreApplication::removeTranslator(current());
        delete current();
    }
    if (language != QLatin1String("zh")) return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    current() = translator;
    return true;
}

} // namespace qt_translations
