// SPDX-License-Identifier: MIT
#include "ui/dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace dialogs {

namespace {

// Builds a Seam in which each member hands the call straight to the matching Qt static dialog or
// to QDesktopServices. seam() copies it once on first use, and reset() copies it again over
// whatever a test put in.
Seam native() {
    Seam s;
    s.open_files = [](QWidget* p, const QString& t, const QString& d, const QString& f) {
        return QFileDialog::getOpenFileNames(p, t, d, f);
    };
    s.open_file = [](QWidget* p, const QString& t, const QString& d, const QString& f) {
        return QFileDialog::getOpenFileName(p, t, d, f);
    };
    s.existing_dir = [](QWidget* p, const QString& t, const QString& d) {
        return QFileDialog::getExistingDirectory(p, t, d);
    };
    s.save_file = [](QWidget* p, const QString& t, const QString& path, const QString& f) {
        return QFileDialog::getSaveFileName(p, t, path, f);
    };
    // QColorDialog::getColor takes the initial colour first and the parent second, the reverse of
    // the Seam's order. Its invalid colour on cancel is passed through unchanged.
    s.color = [](QWidget* p, const QColor& initial, const QString& t) {
        return QColorDialog::getColor(initial, p, t);
    };
    s.exec_box = [](QMessageBox& box) { return box.exec(); };
    s.open_folder = [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return s;
}

// The box lives on the stack and runs through seam().exec_box rather than its own exec(), so a
// replaced exec_box sees every message box built here. The result is the standard button value
// that exec_box returns.
int _box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(default_button);
    return seam().exec_box(box);
}

} // namespace

// A function-local static, built on the first call. Replacing its members changes what every later
// dialog call does until reset().
Seam& seam() {
    static Seam instance = native();
    return instance;
}

void reset() {
    seam() = native();
}

void warning(QWidget* parent, const QString& title, const QString& text) {
    _box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void critical(QWidget* parent, const QString& title, const QString& text) {
    _box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void information(QWidget* parent, const QString& title, const QString& text) {
    _box(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool question(QWidget* parent, const QString& title, const QString& text,
              QMessageBox::StandardButton default_button) {
    // Only a return equal to Yes gives true. No, Escape, closing the box or any other value from a
    // replaced exec_box gives false.
    return _box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                default_button) == QMessageBox::Yes;
}

} // namespace dialogs
