// SPDX-License-Identifier: MIT
// The program's only working window, a composer: it builds the parts, lays them out and connects
// them, and holds no working state of its own. The parts, each in its subfolder of ui:
//   ImageList (image_list/)         the records, additions, probing, sort order, removal
//   PreviewController (preview_control/)  bases, their cache, the debounce, the last geometry,
//                                   canvas gestures written back into the panels
//   LayerEditor, LayerHistory (layers/)   the feature menu and panels; the undo history
//   PhotoAdjustments, AdjustBar (adjust/) "All photos" / "This photo" and each photo's own keys
//   OutputSettingsBox (output/)     the output options and their fold
//   RunController, LogPanel (run/)  a batch run, its progress and summary; the log
//   SessionStore (session/)         the remembered session
// Its own files: main_window.cpp (construction, layout, keys, closing), main_window_topbar.cpp
// (top bar, Help, language), main_window_actions.cpp (what the top bar and the strip ask for
// that spans parts: presets, reset, removal, Start, the review), main_window_adjust.cpp (the mode
// switch and the photo buttons of per-photo adjustments).
#pragma once

#include "ui/adjust/photo_adjustments.h"

#include <QMainWindow>
#include <QSize>
#include <QStringList>

class AdjustBar;
class ImageList;
class LayerEditor;
class LayerHistory;
class LogPanel;
class OutputSettingsBox;
class PreviewController;
class PreviewWidget;
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class RunController;
class SessionStore;
class ThumbStrip;

namespace main_window {

// Output Settings open at start only where the parameter panels keep this much height.
inline constexpr int MIN_PARAMS_HEIGHT = 300;

// The window's size at opening: 1366 x 800, or the screen's free area `room` less the window
// frame `frame` when that is smaller, but never below the minimum of 1180 x 680.
QSize opening_size(QSize room, QSize frame = QSize(0, 0));

} // namespace main_window

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    void log(const QString& text);

    // The parts.
    ImageList* images = nullptr;
    LayerEditor* layers = nullptr;
    LayerHistory* history = nullptr;
    PhotoAdjustments* adjustments = nullptr;
    PreviewController* previews = nullptr;
    OutputSettingsBox* output = nullptr;
    RunController* run = nullptr;
    SessionStore* session = nullptr;

    // The widgets the parts share with the window.
    QPushButton* btn_help = nullptr;
    QPushButton* btn_presets = nullptr;
    QPushButton* btn_edit = nullptr;
    QPushButton* btn_website = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_review = nullptr; // beside Start: every photo as it will be written
    QPushButton* btn_start = nullptr;
    QActionGroup* lang_group = nullptr;
    // Window-wide keyboard actions: undo, redo, add images, add folder, quit.
    QAction* act_undo = nullptr;
    QAction* act_redo = nullptr;
    QAction* act_open_images = nullptr;
    QAction* act_open_folder = nullptr;
    QAction* act_quit = nullptr;
    // The left column's one scroll area: on a short screen the column scrolls rather than
    // squeezing the panels.
    QScrollArea* left_scroll = nullptr;
    AdjustBar* adjust_bar = nullptr; // above the canvas
    PreviewWidget* preview = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lbl_run_status = nullptr; // the last finished file, rate and time left of a run
    QPushButton* btn_log_toggle = nullptr;
    LogPanel* log_panel = nullptr;
    ThumbStrip* strip = nullptr;

public slots:
    void add_images_dialog();
    void add_folder_dialog();
    // The window's command-line paths: folders one level deep, or with "Include subfolders"
    // (as the last session left it) their whole tree; paths naming nothing are dropped.
    void add_command_line(const QStringList& args);
    // Selects `path` when it is listed (a restart hands its selection over).
    void select_image(const QString& path);
    void clear_all();
    // "All photos" / "This photo": a change waiting is recorded first, for whom it was made.
    void set_adjust_mode(PhotoAdjustments::Mode mode);
    // The selected photo's adjustment dropped, or made the setting of every photo; one step.
    void reset_photo();
    void apply_to_all();
    void remove_path(const QString& path);
    void undo();
    void redo();
    void start_processing();
    // Opens the review of the run Start would make now (ReviewDialog).
    void open_review();
    void open_website();
    void show_about();
    // Sets and saves the language, then offers the restart that applies it.
    void switch_language(const QString& code);
    // Presets menu: the file dialogs, then save_preset_file / load_preset_file. The dialogs
    // open where the last preset was saved or loaded.
    void save_preset();
    void load_preset();
    // False when nothing was written (the error is shown in a box).
    bool save_preset_file(const QString& path);
    // Sets every panel and output control from the file; a bad file changes nothing and is
    // reported in a box. False when nothing was loaded.
    bool load_preset_file(const QString& path);
    // Restores the last session (layers, output settings and folder, window geometry) and keeps
    // it from then on, at every Start and at close. Only the program's own window calls this,
    // so other windows (the tests') leave the file alone.
    void restore_session();
    // Asks first; then every panel and output setting back to its default, the output folder
    // too, and the remembered session forgotten, as one undo step.
    void reset_to_defaults();

private:
    void _fit_to_screen();
    QWidget* _build_topbar();
    QPushButton* _build_presets_button(QWidget* bar);
    QWidget* _build_left();
    QWidget* _build_right();
    void _connect_parts();
    void _build_shortcuts();
    void _open_output_where_it_fits();
    void _update_statusbar();
    // The selection's photo for the adjustments and the bar above the canvas.
    void _follow_selection();
    void _show_adjust_state();
    void _save_session();
    void _restart_app();
    // Top-bar buttons lose a hover the pointer left while a dialog or menu was in front.
    void _clear_stale_hover();
    void _fit_quality_label();

protected:
    // During a run: cancels it and closes once its running jobs have written their files.
    // Otherwise stops the thumbnail loader and closes.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Delete removes the selected image, Left and Right move the selection, when the focused
    // control leaves those keys unused.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;
};
