// SPDX-License-Identifier: MIT
// Window state, overall layout, status bar and closing.
#include "ui/main_window.h"

#include "app/constants.h"
#include "app/i18n.h"
#include "ui/thumb_strip.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(constants::APP_NAME);
    resize(1366, 800);
    setMinimumSize(1180, 680);
    setAcceptDrops(true);
    // Listed once; both text panels get the same list.
    _build_ui(fonts::list_system_fonts());
    _keep_panel_defaults();
    _update_statusbar();
    _preview_timer = new QTimer(this);
    _preview_timer->setSingleShot(true);
    _preview_timer->setInterval(300);
    connect(_preview_timer, &QTimer::timeout, this, &MainWindow::refresh_preview);
    _refresh_menu_marks();
}

void MainWindow::_build_ui(const fonts::FontList& fonts) {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_build_topbar());

    auto* splitter = new QSplitter(Qt::Horizontal, central);
    QWidget* left = _build_left(fonts);
    splitter->addWidget(left);
    splitter->addWidget(_build_right());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // The splitter's first layout ignores the column's maximum width and leaves a blank band
    // beside it; start from the column's own width so the right side gets all the rest.
    splitter->setSizes({left->width(), width() - left->width()});
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_defer_close_for_run()) {
        event->ignore();
        return;
    }
    strip->shutdown();
    QMainWindow::closeEvent(event);
}

bool MainWindow::event(QEvent* event) {
    // Hovering a menu item sends its (empty) status tip, which would wipe the status line; the
    // line must stay until the next _update_statusbar.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void MainWindow::_update_statusbar() {
    const QString path = _current_path();
    const QString name = path.isEmpty() ? i18n::tr("status_none") : QFileInfo(path).fileName();
    statusBar()->showMessage(i18n::tr("statusbar_fmt", _records.size(), name));
}
