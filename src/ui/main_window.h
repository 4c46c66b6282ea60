// SPDX-License-Identifier: MIT
// The program's only working window. Its implementation is spread over one source file per
// area: main_window.cpp (state, layout, status bar), main_window_topbar.cpp,
// main_window_left.cpp, main_window_right.cpp.
#pragma once

#include "ui/image_record.h"
#include "ui/preview_widget.h"

#include <QList>
#include <QMainWindow>
#include <array>

#include "core/fonts.h"
#include "core/overlay_params.h"

class BasePanel;
class FreeTextPanel;
class ImageWatermarkPanel;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class StickerPanel;
class TextWatermarkPanel;
class ThumbStrip;

namespace main_window {

inline constexpr int MAX_IMPORT = 500;
inline constexpr int PREVIEW_MAX_SIDE = 1000;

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

} // namespace main_window

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    void log(const QString& text);

    // Widgets other areas of the window (and tests) reach directly.
    QPushButton* btn_help = nullptr;
    QPushButton* btn_website = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_start = nullptr;
    QActionGroup* _lang_group = nullptr;
    QButtonGroup* _menu_group = nullptr;
    QList<QPushButton*> _menu_buttons;
    TextWatermarkPanel* panel_text = nullptr;
    ImageWatermarkPanel* panel_image = nullptr;
    StickerPanel* panel_sticker = nullptr;
    FreeTextPanel* panel_free = nullptr;
    QStackedWidget* stack = nullptr;
    QLineEdit* edt_outdir = nullptr;
    QComboBox* cmb_naming = nullptr;
    QComboBox* cmb_format = nullptr;
    QSpinBox* spin_quality = nullptr;
    QComboBox* cmb_dup = nullptr;
    PreviewWidget* preview = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* btn_log_toggle = nullptr;
    QWidget* log_panel = nullptr;
    QPlainTextEdit* log_box = nullptr;
    ThumbStrip* strip = nullptr;

protected:
    // Stops the thumbnail loader.
    void closeEvent(QCloseEvent* event) override;

public slots:
    void choose_outdir();
    void open_website();
    void show_about();
    void switch_language(const QString& code);
    // Every panel change lands here.
    void schedule_preview();

private:
    void _build_ui(const fonts::FontList& fonts);
    QWidget* _build_topbar();
    QWidget* _build_left(const fonts::FontList& fonts);
    QWidget* _build_output_group();
    QWidget* _build_right();
    void _switch_panel(int idx);
    void _refresh_menu_marks();
    // The panel of a layer kind: the page of its MENU_ITEMS row.
    BasePanel* _panel_of(OverlayKind kind) const;
    void _toggle_log(bool show);
    static QString _default_outdir();
    void _on_format_changed();
    void _update_statusbar();
    void _restart_app();
    QString _selected_path() const;

    QList<ImageRecord> _records;
    // Kind -> panel, derived from MENU_ITEMS when the stack is built.
    std::map<OverlayKind, BasePanel*> _panel_by_kind;
};
