// SPDX-License-Identifier: MIT
// Every standard dialog and message box of the window, and the hand-over of a folder to the
// desktop's file manager, go through here, so tests answer them by replacing one function object
// instead of driving a native dialog.
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace dialogs {

struct Seam {
    // Each returns an empty result when the user cancels.
    std::function<QStringList(QWidget* parent, const QString& title, const QString& dir,
                              const QString& filter)>
        open_files;
    std::function<QString(QWidget* parent, const QString& title, const QString& dir,
                          const QString& filter)>
        open_file;
    std::function<QString(QWidget* parent, const QString& title, const QString& dir)> existing_dir;
    std::function<QString(QWidget* parent, const QString& title, const QString& path,
                          const QString& filter)>
        save_file;
    // An invalid colour means cancelled.
    std::function<QColor(QWidget* parent, const QColor& initial, const QString& title)> color;
    // Runs a prepared box modally and returns what exec() returns; the box's clickedButton()
    // tells custom buttons apart.
    std::function<int(QMessageBox& box)> exec_box;
    // Shows a folder in the desktop's file manager; failures are not reported.
    std::function<void(const QString& folder)> open_folder;
};

// The one instance the window uses; starts with the native dialogs.
Seam& seam();
// Puts the native dialogs back (tests call it between cases).
void reset();

// Message boxes built on exec_box.
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
void information(QWidget* parent, const QString& title, const QString& text);
// Yes/No with the given default; true for Yes.
bool question(QWidget* parent, const QString& title, const QString& text,
              QMessageBox::StandardButton default_button = QMessageBox::Yes);

} // namespace dialogs
