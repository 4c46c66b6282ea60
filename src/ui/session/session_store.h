// SPDX-License-Identifier: MIT
// The remembered session: read at start, written at every Start and at close, forgotten by
// "Reset to defaults". It also keeps where presets were last saved or loaded. Off until
// enabled, so that windows other than the program's own (the tests') leave the file alone.
#pragma once

#include "app/session.h"

#include <QObject>
#include <optional>

class SessionStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void enable() { _enabled = true; }
    bool is_enabled() const { return _enabled; }
    // The last session; nothing when disabled or when there is none. An unreadable file is
    // reported through sig_log and left in place for the next save to replace.
    std::optional<session::Session> load();
    // Nothing while disabled; a failure goes to standard error (at close no window is left to
    // tell).
    void save(const OverlayParams& layers, const output_options::OutputOptions& output,
              const QByteArray& geometry, bool include_subfolders = false);
    void forget();
    // Where the preset dialogs open: beside the last preset saved or loaded (this run or a
    // remembered one), else the home folder.
    QString preset_dir() const;
    void set_preset_dir(const QString& dir) { _preset_dir = dir; }

signals:
    void sig_log(const QString& line);

private:
    bool _enabled = false;
    QString _preset_dir;
};
