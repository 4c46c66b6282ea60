// SPDX-License-Identifier: MIT
// The program's only working window. Its implementation is spread over one source file per
// area: main_window.cpp (state, layout, status bar, closing), main_window_topbar.cpp,
// main_window_left.cpp, main_window_right.cpp, main_window_list.cpp (the image list),
// main_window_preview.cpp (live preview and canvas gestures), main_window_run.cpp (batch run
// and log export), main_window_presets.cpp, main_window_history.cpp (undo and redo).
#pragma once

#include "ui/base_loader.h"
#include "ui/file_prober.h"
#include "ui/image_record.h"
#include "ui/preview_widget.h"

#include "app/fonts.h"
#include "app/preset.h"
#include "model/output_options.h"
#include "model/overlay_params.h"
#include "preview/preview_engine.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <array>
#include <deque>
#include <map>
#include <optional>

class BasePanel;
class BatchWorker;
struct RunSummary;
class FreeTextPanel;
class ImageWatermarkPanel;
class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QUndoStack;
class StickerPanel;
class TextWatermarkPanel;
class ThumbStrip;

namespace main_window {

inline constexpr int MAX_IMPORT = 500;
// Paths an addition checks before it returns (see MainWindow::_add_files): as many as the
// list takes without asking.
inline constexpr qsizetype ADD_AT_ONCE = MAX_IMPORT;
inline constexpr int PREVIEW_MAX_SIDE = 1000;
// Steps the undo history keeps.
inline constexpr int HISTORY_STEPS = 200;
// Clear All asks first when the list holds more images than this.
inline constexpr int CLEAR_ASK_ABOVE = 20;
// Output Settings open at start only where the parameter panels keep this much height.
inline constexpr int MIN_PARAMS_HEIGHT = 300;

struct MenuItem {
    const char* label_key;
    OverlayKind kind; // the layer whose panel sits on this page
};
// Feature menu rows; the index is the button id and the panel stack page.
inline constexpr std::array<MenuItem, 4> MENU_ITEMS = {{
    {"menu_text", OverlayKind::TextWatermark},
    {"menu_image", OverlayKind::ImageWatermark},
    {"menu_sticker", OverlayKind::Sticker},
    {"menu_free", OverlayKind::FreeText},
}};

// Clamp range of a size set by scaling on the canvas: font size for the text layers, scale
// percent for the image layers.
struct SizeLimits {
    int lowest;
    int highest;
};
inline const std::map<OverlayKind, SizeLimits> SIZE_LIMITS = {
    {OverlayKind::TextWatermark, {8, 200}},
    {OverlayKind::ImageWatermark, {5, 200}},
    {OverlayKind::Sticker, {5, 100}},
    {OverlayKind::FreeText, {8, 200}},
};

// The window's size at opening: 1366 x 800, or the screen's free area `room` when that is
// smaller, but never below the minimum of 1180 x 680.
QSize opening_size(QSize room);
// The picture as a pixmap, through its raw RGBA bytes.
QPixmap to_qpixmap(const preview_engine::Picture& image);
// Nearest integer, an exact half going to the even neighbour.
int round_half_even(double v);

// A preview base in the cache, with the file's stamp when it was decoded.
struct PreviewBase {
    preview_engine::Picture picture;
    QSize full_size; // the source as decoded, upright
    std::optional<file_id::FileStamp> stamp;
};

} // namespace main_window

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    void log(const QString& text);

    // Widgets other areas of the window (and tests) reach directly.
    QPushButton* btn_help = nullptr;
    QPushButton* btn_presets = nullptr;
    QPushButton* btn_website = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_start = nullptr;
    QActionGroup* _lang_group = nullptr;
    QPushButton* btn_edit = nullptr;
    // Window-wide keyboard actions: undo, redo, add images, add folder, quit.
    QAction* act_undo = nullptr;
    QAction* act_redo = nullptr;
    QAction* act_open_images = nullptr;
    QAction* act_open_folder = nullptr;
    QAction* act_quit = nullptr;
    QButtonGroup* _menu_group = nullptr;
    QList<QPushButton*> _menu_buttons;
    TextWatermarkPanel* panel_text = nullptr;
    ImageWatermarkPanel* panel_image = nullptr;
    StickerPanel* panel_sticker = nullptr;
    FreeTextPanel* panel_free = nullptr;
    QStackedWidget* stack = nullptr;
    // The output group's summary line, shown while folded (a click unfolds), and the arrow
    // that folds it, shown while unfolded.
    QPushButton* btn_output_toggle = nullptr;
    QPushButton* btn_output_fold = nullptr;
    QLineEdit* edt_outdir = nullptr;
    QComboBox* cmb_naming = nullptr;
    QLineEdit* edt_naming_pattern = nullptr; // shown while "Custom…" naming is chosen
    QComboBox* cmb_format = nullptr;
    QSpinBox* spin_quality = nullptr;
    QComboBox* cmb_dup = nullptr;
    // Resize: a kind ("none", "long", ...) and its number, pixels or percent.
    QComboBox* cmb_resize = nullptr;
    QSpinBox* spin_resize = nullptr;
    QCheckBox* chk_keep_metadata = nullptr;
    QCheckBox* chk_strip_gps = nullptr; // enabled while metadata is kept
    QCheckBox* chk_keep_structure = nullptr;
    PreviewWidget* preview = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lbl_run_status = nullptr; // the last finished file, rate and time left of a run
    QPushButton* btn_log_toggle = nullptr;
    QWidget* log_panel = nullptr;
    QPlainTextEdit* log_box = nullptr;
    ThumbStrip* strip = nullptr;

    // The image list; records keep one clean absolute spelling of each path. Headers are
    // probed afterwards, off the GUI thread.
    // Named: paths the user typed or picked, dropped when missing. Read: paths just read from a
    // folder (or checked on the command line), kept even when they cannot be opened.
    // The first ADD_AT_ONCE paths are checked before the call returns, so a usual addition is
    // listed at once; a longer one goes on in short slices of the event loop, and a second
    // call waits behind it.
    // `subfolders`, when given, holds for each path the folder it was found in, relative to the
    // folder the user added (ImageRecord::subfolder).
    enum class Listing { Named, Read };
    void _add_files(const QStringList& paths, Listing listing = Listing::Named,
                    const QStringList& subfolders = {});
    // The window's command-line paths: folders one level deep, or with "Include subfolders"
    // (as the last session left it) their whole tree; paths naming nothing are dropped.
    void add_command_line(const QStringList& args);
    // Paths of additions not yet listed.
    qsizetype _adding_count() const;
    OverlayParams collect_params() const;
    // The panel of a layer kind: the page of its MENU_ITEMS row.
    BasePanel* _panel_of(OverlayKind kind) const;
    // Base width over the source's width; 1.0 when the source's size is unknown.
    static double _preview_scale(const main_window::PreviewBase& base);

    // Working state, reached directly by the tests.
    QList<ImageRecord> _records;
    std::map<QString, main_window::PreviewBase> _preview_cache; // at most 9 entries
    // The path whose base the canvas waits for; empty when it waits for none.
    QString _base_wanted;
    BaseLoader* _bases = nullptr;
    FileProber* _prober = nullptr;
    GeometryMap _last_geometry;
    double _resize_snapshot = 0; // in the unit the panel shows
    QTimer* _preview_timer = nullptr;

    // The undo history: layer settings and removals from the list, in one stack.
    struct Removed {
        qsizetype index; // position in the list before the removal
        ImageRecord record;
    };
    QUndoStack* _history = nullptr;
    OverlayParams _history_params; // the layers as the newest step left them
    // Pushes a step when the panels differ from _history_params; false when nothing changed
    // or a slider is still held. Steps with the same `merge_key` in quick succession merge.
    bool _record_step(const QString& merge_key = {});
    // Sets the panels without recording a step and renders.
    void _restore_layers(const OverlayParams& layers);
    void _push_removal(const QList<Removed>& removed, const QString& selected);
    // Removes the paths from the list, keeping a selection, and refreshes.
    void _take_out(const QStringList& paths);
    // Puts removed records back at their former places and reselects `selected`.
    void _put_back(const QList<Removed>& removed, const QString& selected);

public slots:
    void add_images_dialog();
    void add_folder_dialog();
    void clear_all();
    void remove_path(const QString& path);
    // Every panel change lands here: the menu marks at once, a render 300 ms after the last.
    void schedule_preview();
    void refresh_preview();
    void _on_sort_changed();
    void _on_thumb_selected();
    void _on_canvas_drag_begin(const QString& kind);
    void _on_canvas_move(const QString& kind, double fx, double fy);
    void _on_canvas_resize(const QString& kind, double factor);
    void _on_canvas_rotate(const QString& kind, double angle);
    void _on_canvas_edit_end();
    void _on_canvas_text_edit(const QString& kind, const QString& text);
    // An arrow key on the canvas: the layer moves by (dx, dy) pixels of the photo.
    void _on_canvas_nudge(const QString& kind, int dx, int dy);
    void undo();
    void redo();

public slots:
    void start_processing();
    void cancel_processing();
    void export_log();
    void choose_outdir();
    void open_website();
    void show_about();
    void switch_language(const QString& code);
    // Presets menu: the file dialogs, then save_preset_file / load_preset_file.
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
    // Every panel and output setting back to its default, the output folder too, and the
    // remembered session forgotten; one undo step for the layers.
    void reset_to_defaults();

private:
    friend class TestRunControl;

    // The Part's size, or the screen's free area when that is smaller.
    void _fit_to_screen();
    void _build_ui(const fonts::FontList& fonts);
    QWidget* _build_topbar();
    QPushButton* _build_presets_button(QWidget* bar);
    void _keep_panel_defaults();
    // `report` logs fonts and overlay files that are not there (a preset being loaded).
    void _apply_layers(const OverlayParams& layers, bool report = true);
    void _apply_output(const preset::OutputPart& output);
    void _save_session();
    QWidget* _build_left(const fonts::FontList& fonts);
    QWidget* _build_output_group();
    void _set_output_expanded(bool expanded);
    void _open_output_where_it_fits();
    void _show_output_summary();
    void _place_output_fold();
    QWidget* _build_right();
    void _switch_panel(int idx);
    void _refresh_menu_marks();
    void _toggle_log(bool show);
    static QString _default_outdir();
    void _on_format_changed();
    void _on_resize_kind_changed();
    resize_spec::Resize _resize_choice() const;
    void _show_resize(const resize_spec::Resize& resize);
    void _update_statusbar();
    void _restart_app();
    QString _current_path() const;
    // The panels' layers with the tokens of the photo at `path`, numbered by its list position.
    OverlayParams _preview_params(const QString& path) const;
    void _refresh_strip();
    void _clear_records();
    // The strip's selection `step` places on, within the list's ends.
    void _move_selection(int step);
    void _build_history();
    void _build_shortcuts();
    // The cached base of `path` when its file is unchanged; otherwise asks the loader for it
    // and returns nothing.
    const main_window::PreviewBase* _preview_base(const QString& path);
    void _on_base_loaded(const BaseLoader::Result& result);
    // Renders the current image on its cached base and hands the picture to the canvas.
    void _render_preview(const QString& path, const main_window::PreviewBase& base);
    // Stores a base, dropping the entries farthest from the selection when 9 are held.
    void _store_base(const QString& path, const main_window::PreviewBase& base);
    // Asks for the bases of the images beside the selected one, when not cached.
    void _prefetch_neighbours();
    void _on_probed(const QList<FileProber::Result>& results);
    // One call of _add_files on its way into the list.
    struct Addition {
        QStringList paths;
        QStringList subfolders; // parallel to paths, or empty
        Listing listing;
        qsizetype next = 0;    // the first path not checked yet
        QStringList checked{}; // clean spellings of the files to list, each once
        QStringList checked_subfolders{};
        QSet<QString> seen{};
    };
    std::deque<Addition> _additions; // in the order of the calls
    bool _checking = false;
    QTimer* _adding_timer = nullptr;
    // Checks waiting paths for a slice (at least `at_least` of them) and lists each addition
    // whose paths are all checked.
    void _check_additions(qsizetype at_least);
    // Lists the checked files of one addition that are not listed yet.
    void _list_checked(const QStringList& checked, const QStringList& subfolders);
    // The first import selects the first image; sorted by size, once the sizes are in.
    void _select_first();
    bool _select_first_when_probed = false;

    output_options::OutputOptions _output_options(const QString& out_dir) const;
    void _set_running(bool running);
    void _on_progress(int done, int total, const QString& name);
    void _on_finished(const RunSummary& summary);
    void _open_output_folder();
    bool _defer_close_for_run();

    // Kind -> panel, derived from MENU_ITEMS when the stack is built.
    std::map<OverlayKind, BasePanel*> _panel_by_kind;
    // Each panel's record as built; a preset's missing fields come from here.
    OverlayParams _panel_defaults;
    QString _preset_dir;            // where the preset dialogs open
    BatchWorker* _worker = nullptr; // the run going on; null while idle
    bool _remember_session = false; // set by restore_session()
    QWidget* _naming_pattern_row = nullptr;
    QElapsedTimer _run_clock;        // since the run's Start
    QString _last_out_dir;           // as used by the last started run
    bool _close_after_run = false;   // a close waits for the cancelled run's files
    QWidget* _output_body = nullptr; // the output group's rows, hidden while folded
    QWidget* _output_box = nullptr;
    bool _output_fold_decided = false; // at the first show
    bool _log_follow = true;           // the log view sits at its bottom and keeps to it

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
