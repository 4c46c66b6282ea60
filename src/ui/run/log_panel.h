// SPDX-License-Identifier: MIT
// The window's log: its head row with Export Log, and the read-only box of lines. The view keeps
// to the newest line while it sits at the bottom.
#pragma once

#include <QWidget>

class QPlainTextEdit;

class LogPanel : public QWidget {
    Q_OBJECT
public:
    explicit LogPanel(QWidget* parent = nullptr);

    void log(const QString& line);
    // Save dialog, then the whole text as UTF-8 with the platform's line ends; a refusal is
    // shown in a box and the log stays as it was.
    void export_log();

    QPlainTextEdit* log_box = nullptr;

private:
    bool _follow = true; // the view sits at its bottom and keeps to it
};
