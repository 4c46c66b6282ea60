// SPDX-License-Identifier: MIT
// Window state, overall layout, status bar and closing.
#include "ui/main_window.h"

#include "app/constants.h"
#include "app/i18n.h"
#include "ui/thumb_strip.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(constants::APP_NAME);
    setMinimumSize(1180, 680);
    _fit_to_screen();
    setAcceptDrops(true);
    // Undo and redo exist before the top bar that shows them; the history fills in later.
    act_undo = new QAction(i18n::tr("menu_undo"), this);
    act_redo = new QAction(i18n::tr("menu_redo"), this);
    // Listed once; both text panels get the same list.
    _build_ui(fonts::list_system_fonts());
    _keep_panel_defaults();
    _build_history();
    _build_shortcuts();
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (!button->group() && !button->autoExclusive()) button->installEventFilter(this);
    _update_statusbar();
    _preview_timer = new QTimer(this);
    _preview_timer->setSingleShot(true);
    _preview_timer->setInterval(300);
    connect(_preview_timer, &QTimer::timeout, this, &MainWindow::refresh_preview);
    _bases = new BaseLoader(main_window::PREVIEW_MAX_SIDE, this);
    connect(_bases, &BaseLoader::sig_loaded, this, &MainWindow::_on_base_loaded);
    _prober = new FileProber(this);
    connect(_prober, &FileProber::sig_probed, this, &MainWindow::_on_probed);
    _adding_timer = new QTimer(this);
    _adding_timer->setSingleShot(true);
    connect(_adding_timer, &QTimer::timeout, this, [this] { _check_additions(0); });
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

void MainWindow::_build_shortcuts() {
    const auto add = [this](const QKeySequence& keys, auto slot) {
        auto* act = new QAction(this);
        act->setShortcut(keys);
        connect(act, &QAction::triggered, this, slot);
        addAction(act);
        return act;
    };
    // Only while the strip's own buttons are usable: a run disables them.
    act_open_images = add(QKeySequence::Open, [this] {
        if (strip->btn_open->isEnabled()) add_images_dialog();
    });
    act_open_folder = add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] {
        if (strip->btn_open_folder->isEnabled()) add_folder_dialog();
    });
    // Through close(), so a running batch is handled as by the window's close button.
    act_quit = add(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

bool MainWindow::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::Resize && obj == _output_box) _place_output_fold();
    if (event->type() == QEvent::Resize && obj == btn_output_toggle) _show_output_summary();
    // A plain button would pass the focus on with the arrows; in this window they move the
    // selection in the strip.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            _move_selection(key == Qt::Key_Left ? -1 : 1);
            return true;
        }
    }
    return QMainWindow::eventFilter(obj, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Delete:
        if (const QString path = _current_path(); !path.isEmpty()) remove_path(path);
        return;
    case Qt::Key_Left:
        return _move_selection(-1);
    case Qt::Key_Right:
        return _move_selection(1);
    default:
        QMainWindow::keyPressEvent(event);
    }
}

QSize main_window::opening_size(QSize room) {
    return QSize(1366, 800).boundedTo(room).expandedTo(QSize(1180, 680));
}

void MainWindow::_fit_to_screen() {
    const QScreen* screen = this->screen();
    resize(
        main_window::opening_size(screen ? screen->availableGeometry().size() : QSize(1366, 800)));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (_output_fold_decided) return;
    _output_fold_decided = true;
    _open_output_where_it_fits();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_defer_close_for_run()) {
        event->ignore();
        return;
    }
    _save_session();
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
