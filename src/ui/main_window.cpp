// SPDX-License-Identifier: MIT
// Construction and layout of the window, the wiring of its parts, keys, and closing.
#include "ui/main_window.h"

#include "app/constants.h"
#include "app/i18n.h"
#include "ui/adjust/adjust_bar.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/layers/layer_history.h"
#include "ui/output/output_settings_box.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/preview_widget.h"
#include "ui/run/log_panel.h"
#include "ui/run/run_controller.h"
#include "ui/session/session_store.h"
#include "ui/thumb_strip.h"
#include "ui/wheel_guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Set on the window once the output group's fold has been decided at the first show.
constexpr const char* FOLD_DECIDED = "tessarin_fold_decided";

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(constants::APP_NAME);
    setMinimumSize(1180, 680);
    _fit_to_screen();
    setAcceptDrops(true);
    // Undo and redo exist before the top bar that shows them.
    act_undo = new QAction(i18n::tr("menu_undo"), this);
    act_redo = new QAction(i18n::tr("menu_redo"), this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_build_topbar());
    auto* splitter = new QSplitter(Qt::Horizontal, central);
    QWidget* left = _build_left();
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

    images = new ImageList(strip, this);
    adjustments = new PhotoAdjustments(layers, this);
    history = new LayerHistory(layers, adjustments, this);
    previews = new PreviewController(preview, images, layers, history, adjustments, this);
    run = new RunController({btn_start, btn_cancel, progress, lbl_run_status}, output, this);
    session = new SessionStore(this);
    _connect_parts();
    _build_shortcuts();
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (!button->group() && !button->autoExclusive()) button->installEventFilter(this);
    _update_statusbar();
    layers->refresh_marks();
}

QWidget* MainWindow::_build_left() {
    auto* left = new QFrame(this);
    left->setObjectName("LeftPanel");
    left->setFixedWidth(320);
    auto* outer = new QVBoxLayout(left);
    outer->setContentsMargins(0, 0, 0, 0);
    left_scroll = new QScrollArea(left);
    left_scroll->setWidgetResizable(true);
    left_scroll->setFrameShape(QFrame::NoFrame);
    left_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(left_scroll);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(6);
    // Listed once; both text panels get the same list.
    layers = new LayerEditor(fonts::list_system_fonts(), column);
    // With the output rows open the panels keep this much; the column scrolls instead.
    layers->stack->setMinimumHeight(main_window::MIN_PARAMS_HEIGHT);
    v->addWidget(layers, 1);
    output = new OutputSettingsBox(column);
    // Scrolling the column past the output rows leaves them as they are, as for the panels.
    wheel_guard::install(output);
    v->addWidget(output);
    left_scroll->setWidget(column);
    column->setAutoFillBackground(false); // let the themed viewport show through
    // The scroll bar stands in the column's right margin, so that the panels and the open
    // Output Settings keep the width they have where nothing scrolls.
    left_scroll->verticalScrollBar()->installEventFilter(this);
    connect(output->cmb_format, &QComboBox::currentIndexChanged, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::_fit_quality_label); });
    outer->addWidget(left_scroll);
    return left;
}

QWidget* MainWindow::_build_right() {
    auto* right = new QWidget(this);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    adjust_bar = new AdjustBar(right);
    adjust_bar->setStyleSheet("#AdjustBar { background-color:#26292d; }");
    v->addWidget(adjust_bar);
    preview = new PreviewWidget(right);
    v->addWidget(preview, 1);

    auto* row = new QWidget(right);
    row->setStyleSheet("background-color:#26292d;");
    auto* rh = new QHBoxLayout(row);
    rh->setContentsMargins(12, 4, 12, 4);
    progress = new QProgressBar(row);
    progress->setValue(0);
    progress->setFormat(i18n::tr("progress_idle"));
    rh->addWidget(progress);
    lbl_run_status = new QLabel(row);
    lbl_run_status->setProperty("cssClass", "dim");
    lbl_run_status->hide();
    rh->addWidget(lbl_run_status);
    btn_log_toggle = new QPushButton(i18n::tr("log_toggle"), row);
    btn_log_toggle->setProperty("cssClass", "flat");
    btn_log_toggle->setCheckable(true);
    rh->addWidget(btn_log_toggle);
    v->addWidget(row);

    log_panel = new LogPanel(right);
    log_panel->hide();
    connect(btn_log_toggle, &QPushButton::toggled, log_panel, &QWidget::setVisible);
    v->addWidget(log_panel);

    strip = new ThumbStrip(right);
    v->addWidget(strip);
    return right;
}

void MainWindow::_connect_parts() {
    connect(images, &ImageList::sig_log, this, &MainWindow::log);
    connect(layers, &LayerEditor::sig_log, this, &MainWindow::log);
    connect(previews, &PreviewController::sig_log, this, &MainWindow::log);
    connect(run, &RunController::sig_log, this, &MainWindow::log);
    connect(session, &SessionStore::sig_log, this, &MainWindow::log);

    // The list and the strip, its view.
    connect(strip, &ThumbStrip::sig_open_images, this, &MainWindow::add_images_dialog);
    connect(strip, &ThumbStrip::sig_open_folder, this, &MainWindow::add_folder_dialog);
    connect(strip, &ThumbStrip::sig_clear, this, &MainWindow::clear_all);
    connect(strip, &ThumbStrip::sig_sort, images,
            [this](int index) { images->set_sort_order(ImageList::SortOrder(index)); });
    connect(strip, &ThumbStrip::sig_selected, images, &ImageList::user_selected);
    connect(strip, &ThumbStrip::sig_remove, this, &MainWindow::remove_path);
    connect(images, &ImageList::sig_listed, this, &MainWindow::_update_statusbar);
    connect(images, &ImageList::sig_changed, this, [this] {
        _follow_selection();
        previews->schedule();
        _update_statusbar();
    });
    connect(images, &ImageList::sig_removed, previews, &PreviewController::forget);
    // The custom naming's example follows the selected photo and its place in the list.
    const auto show_example = [this] {
        const QString path = images->current();
        output->set_example_photo(path, int(images->index_of(path)) + 1);
    };
    for (auto signal : {&ImageList::sig_changed, &ImageList::sig_reordered, &ImageList::sig_cleared})
        connect(images, signal, output, show_example);
    connect(images, &ImageList::sig_cleared, this, [this] {
        previews->clear();
        _update_statusbar();
    });

    // Panels, history and preview.
    connect(layers, &LayerEditor::changed, previews, &PreviewController::schedule);
    connect(history, &LayerHistory::sig_restored, this, [this] {
        layers->refresh_marks();
        previews->debounce_timer()->stop();
        previews->refresh();
    });
    connect(history, &LayerHistory::sig_can_undo, act_undo, &QAction::setEnabled);

    // Per-photo adjustments.
    connect(adjust_bar, &AdjustBar::sig_mode, this, &MainWindow::set_adjust_mode);
    connect(adjust_bar, &AdjustBar::sig_reset_photo, this, &MainWindow::reset_photo);
    connect(adjust_bar, &AdjustBar::sig_apply_to_all, this, &MainWindow::apply_to_all);
    connect(adjustments, &PhotoAdjustments::sig_changed, this, &MainWindow::_show_adjust_state);
    connect(adjustments, &PhotoAdjustments::sig_mode_changed, adjust_bar, &AdjustBar::show_mode);
    connect(adjustments, &PhotoAdjustments::sig_edit_wanted, this, [this](const QString& path) {
        select_image(path);
        if (images->current() == path) set_adjust_mode(PhotoAdjustments::Mode::ThisPhoto);
    });
    connect(history, &LayerHistory::sig_can_redo, act_redo, &QAction::setEnabled);

    // The canvas.
    connect(preview, &PreviewWidget::sig_drag_begin, previews, &PreviewController::on_drag_begin);
    connect(preview, &PreviewWidget::sig_move_live, previews, &PreviewController::on_move);
    connect(preview, &PreviewWidget::sig_resize_live, previews, &PreviewController::on_resize);
    connect(preview, &PreviewWidget::sig_rotate_live, previews, &PreviewController::on_rotate);
    connect(preview, &PreviewWidget::sig_edit_end, previews, &PreviewController::refresh);
    connect(preview, &PreviewWidget::sig_text_edit, previews, &PreviewController::on_text_edit);
    connect(preview, &PreviewWidget::sig_nudge, previews, &PreviewController::on_nudge);
    connect(preview, &PreviewWidget::sig_switch_off, previews,
            &PreviewController::on_switch_off);

    // A run.
    connect(btn_start, &QPushButton::clicked, this, &MainWindow::start_processing);
    connect(btn_review, &QPushButton::clicked, this, &MainWindow::open_review);
    connect(run, &RunController::sig_started, this, [this] {
        btn_log_toggle->setChecked(true);
        _save_session(); // a run is the settings' moment of use
    });
    connect(run, &RunController::sig_running, this, [this](bool running) {
        strip->set_inputs_enabled(!running);
        setCursor(running ? Qt::WaitCursor : Qt::ArrowCursor);
    });
    connect(run, &RunController::sig_close_wanted, this, &QWidget::close);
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
    act_undo->setShortcut(QKeySequence::Undo);
    act_undo->setEnabled(false);
    connect(act_undo, &QAction::triggered, this, &MainWindow::undo);
    act_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    act_redo->setEnabled(false);
    connect(act_redo, &QAction::triggered, this, &MainWindow::redo);
    addActions({act_undo, act_redo});
}

bool MainWindow::eventFilter(QObject* obj, QEvent* event) {
    if (obj == left_scroll->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        QLayout* column = left_scroll->widget()->layout();
        const QMargins m = column->contentsMargins();
        column->setContentsMargins(m.left(), m.top(), event->type() == QEvent::Show ? 0 : m.left(),
                                   m.bottom());
        QTimer::singleShot(0, this, &MainWindow::_fit_quality_label);
    }
    // A plain button would pass the focus on with the arrows; in this window they move the
    // selection in the strip.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            images->move_selection(key == Qt::Key_Left ? -1 : 1);
            return true;
        }
    }
    return QMainWindow::eventFilter(obj, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Delete:
        if (const QString path = images->current(); !path.isEmpty()) remove_path(path);
        return;
    case Qt::Key_Left:
        return images->move_selection(-1);
    case Qt::Key_Right:
        return images->move_selection(1);
    default:
        QMainWindow::keyPressEvent(event);
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    image_list::Found found;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        if (QFileInfo(path).isDir())
            image_list::add_folder(found, path, strip->chk_subfolders->isChecked(),
                                   output->edt_outdir->text());
        else
            found.loose(path);
    }
    images->add(found);
}

QSize main_window::opening_size(QSize room, QSize frame) {
    return QSize(1366, 800).boundedTo(room - frame).expandedTo(QSize(1180, 680));
}

void MainWindow::_fit_to_screen() {
    const QScreen* screen = this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 800);
    // Before the first show the frame is not known yet; afterwards it is counted.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(main_window::opening_size(room.size(), frame));
    if (isVisible() && !room.contains(frameGeometry())) move(room.topLeft());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (property(FOLD_DECIDED).toBool()) return;
    setProperty(FOLD_DECIDED, true);
    _open_output_where_it_fits();
    // The window manager frames the window once it is shown: count the frame against the
    // screen, so the status bar stays on it.
    QTimer::singleShot(0, this, [this] {
        const QScreen* screen = this->screen();
        if (!screen || isMaximized() || isFullScreen()) return;
        const QRect room = screen->availableGeometry();
        // Sized by the user or by a session, or on the screen already: left as it is.
        if (size() != main_window::opening_size(room.size()) || room.contains(frameGeometry()))
            return;
        _fit_to_screen();
    });
}

void MainWindow::_open_output_where_it_fits() {
    // What the column's view leaves the panels beside everything else in the column.
    const int others = left_scroll->widget()->sizeHint().height() - layers->stack->sizeHint().height();
    const int room = left_scroll->viewport()->height() - others;
    output->set_expanded(room - output->rows_height() >= main_window::MIN_PARAMS_HEIGHT);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (run->close_after_run()) {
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
    // A dialog opened from a top-bar menu keeps the button's hover: the pointer left it while
    // the dialog held the input. Unblocked comes also where no window manager activates us again.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowUnblocked)
        QTimer::singleShot(0, this, &MainWindow::_clear_stale_hover);
    return QMainWindow::event(event);
}

void MainWindow::_fit_quality_label() {
    // A longer quality label ("JPEG XL Quality") would widen the form's label column and push
    // the group's right edge out of the column; it takes two lines instead.
    QLabel* label = output->lbl_quality;
    label->setWordWrap(false);
    label->setMinimumSize(0, 0);
    label->setMaximumWidth(QWIDGETSIZE_MAX);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int excess =
        left_scroll->widget()->minimumSizeHint().width() - left_scroll->viewport()->width();
    if (excess <= 0) return;
    const int wide = label->sizeHint().width();
    label->setWordWrap(true);
    label->setFixedWidth(wide - excess); // a wrapping label would pick a narrower width itself
    label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
}

void MainWindow::_clear_stale_hover() {
    for (QPushButton* button : {btn_help, btn_presets, btn_edit, btn_website, btn_cancel,
                                btn_review, btn_start}) {
        if (!button->testAttribute(Qt::WA_UnderMouse)) continue;
        if (button->rect().contains(button->mapFromGlobal(QCursor::pos()))) continue;
        button->setAttribute(Qt::WA_UnderMouse, false);
        button->update();
    }
}

void MainWindow::_update_statusbar() {
    const QString path = images->current();
    const QString name = path.isEmpty() ? i18n::tr_shown("status_none") : QFileInfo(path).fileName();
    statusBar()->showMessage(i18n::tr_shown("statusbar_fmt", images->records().size(), name));
}

void MainWindow::log(const QString& text) {
    log_panel->log(text);
}
