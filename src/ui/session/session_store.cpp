// SPDX-License-Identifier: MIT
#include "ui/session/session_store.h"

#include "app/i18n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

std::optional<session::Session> SessionStore::load() {
    const QString file = session::path();
    // When disabled or when no file exists, nothing is read and nothing is logged.
    if (!_enabled || !QFileInfo::exists(file)) return std::nullopt;
    try {
        session::Session last = session::load(file);
        // A preset folder already set during this run wins over the remembered one.
        if (_preset_dir.isEmpty()) _preset_dir = last.preset_dir;
        return last;
    } catch (const std::exception& e) {
        emit sig_log(i18n::tr("log_session_unreadable", QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

void SessionStore::save(const OverlayParams& layers, const output_options::OutputOptions& output,
                        const QByteArray& geometry, bool include_subfolders) {
    if (!_enabled) return;
    try {
        session::save(session::path(), layers, output, geometry, _preset_dir, include_subfolders);
    } catch (const std::exception& e) {
        // Save errors never leave this method.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

QString SessionStore::preset_dir() const {
    // Returns the home folder until a folder is known.
    return _preset_dir.isEmpty() ? QDir::homePath() : _preset_dir;
}

void SessionStore::forget() {
    QFile::remove(session::path());
}
