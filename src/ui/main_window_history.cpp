// SPDX-License-Identifier: MIT
// One undo history for the layer settings (from the panels and from the canvas) and for
// removals from the image list.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "ui/base_panel.h"
#include "ui/preview_widget.h"
#include "ui/thumb_strip.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QDateTime>
#include <QKeyEvent>
#include <QSet>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

namespace {

// Steps that merge into the one before: typing, and nudges, settle into one step per pause of
// this length rather than one per key.
constexpr qint64 MERGE_WINDOW_MS = 1500;

// The command's effect is already in place when it is pushed, so its first redo does nothing.
class LayersStep : public QUndoCommand {
public:
    LayersStep(MainWindow* w, OverlayParams before, OverlayParams after, QString merge_key)
        : _w(w), _before(std::move(before)), _after(std::move(after)),
          _merge_key(std::move(merge_key)), _at(QDateTime::currentMSecsSinceEpoch()) {}

    void undo() override { _w->_restore_layers(_before); }
    void redo() override {
        if (_pushed) return void(_pushed = false);
        _w->_restore_layers(_after);
    }
    int id() const override { return _merge_key.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const LayersStep*>(other);
        if (next->_merge_key != _merge_key || next->_at - _at > MERGE_WINDOW_MS) return false;
        _after = next->_after;
        _at = next->_at;
        return true;
    }

private:
    MainWindow* _w;
    OverlayParams _before;
    OverlayParams _after;
    QString _merge_key;
    qint64 _at;
    bool _pushed = true;
};

class ListStep : public QUndoCommand {
public:
    ListStep(MainWindow* w, QList<MainWindow::Removed> removed, QString selected)
        : _w(w), _removed(std::move(removed)), _selected(std::move(selected)) {}

    void undo() override { _w->_put_back(_removed, _selected); }
    void redo() override {
        if (_pushed) return void(_pushed = false);
        QStringList paths;
        for (const MainWindow::Removed& r : _removed)
            paths << r.record.path;
        _w->_take_out(paths);
    }

private:
    MainWindow* _w;
    QList<MainWindow::Removed> _removed;
    QString _selected;
    bool _pushed = true;
};

// A spin box would take Ctrl+Z for the digits typed into it; in the panels those keys belong to
// the window's history, which holds the box's changes too.
class LeaveHistoryKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        // Handled but not accepted: the shortcut then goes to the window's action.
        return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
               pressed == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) ||
               pressed == QKeySequence(Qt::CTRL | Qt::Key_Y);
    }
};

bool same_layer(const LayerParams& a, const LayerParams& b) {
    return a.enabled == b.enabled && a.content == b.content && a.font_path == b.font_path &&
           a.font_size == b.font_size && a.color == b.color && a.opacity == b.opacity &&
           a.rotation == b.rotation && a.tile == b.tile && a.tile_spacing == b.tile_spacing &&
           a.bold == b.bold && a.italic == b.italic && a.shadow == b.shadow && a.path == b.path &&
           a.scale_percent == b.scale_percent && a.position == b.position && a.margin == b.margin &&
           a.pos_mode == b.pos_mode && a.custom_pos == b.custom_pos;
}

// The one layer whose record differs, or none when none or several do.
std::optional<OverlayKind> sole_change(const OverlayParams& a, const OverlayParams& b) {
    std::optional<OverlayKind> found;
    for (const main_window::MenuItem& item : main_window::MENU_ITEMS) {
        if (same_layer(a.at(item.kind), b.at(item.kind))) continue;
        if (found) return std::nullopt;
        found = item.kind;
    }
    return found;
}

} // namespace

void MainWindow::_build_history() {
    _history = new QUndoStack(this);
    _history->setUndoLimit(main_window::HISTORY_STEPS);
    _history_params = collect_params();
    act_undo->setShortcut(QKeySequence::Undo);
    act_undo->setEnabled(false);
    connect(act_undo, &QAction::triggered, this, &MainWindow::undo);
    connect(_history, &QUndoStack::canUndoChanged, act_undo, &QAction::setEnabled);
    act_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    act_redo->setEnabled(false);
    connect(act_redo, &QAction::triggered, this, &MainWindow::redo);
    connect(_history, &QUndoStack::canRedoChanged, act_redo, &QAction::setEnabled);
    addActions({act_undo, act_redo});
    // A slider drag is one step: nothing is recorded while a slider is held, and its release
    // records what the drag left.
    for (QSlider* slider : stack->findChildren<QSlider*>())
        connect(slider, &QSlider::sliderReleased, this, [this] { _record_step(); });
    auto* keys = new LeaveHistoryKeys(this);
    for (QAbstractSpinBox* spin : stack->findChildren<QAbstractSpinBox*>())
        spin->installEventFilter(keys);
}

bool MainWindow::_record_step(const QString& merge_key) {
    for (const QSlider* slider : stack->findChildren<QSlider*>())
        if (slider->isSliderDown()) return false;
    OverlayParams now = collect_params();
    const std::optional<OverlayKind> kind = sole_change(_history_params, now);
    if (!kind && std::all_of(main_window::MENU_ITEMS.begin(), main_window::MENU_ITEMS.end(),
                             [&](const main_window::MenuItem& item) {
                                 return same_layer(_history_params.at(item.kind),
                                                   now.at(item.kind));
                             }))
        return false;
    QString key = merge_key;
    if (key.isEmpty() && kind) {
        // Typing: only the text of one layer changed.
        LayerParams typed = now.at(*kind);
        typed.content = _history_params.at(*kind).content;
        if (same_layer(typed, _history_params.at(*kind)))
            key = QStringLiteral("type:") + kind_id(*kind);
    } else if (!key.isEmpty()) {
        key += kind ? kind_id(*kind) : QString();
    }
    _history->push(new LayersStep(this, _history_params, now, key));
    _history_params = std::move(now);
    return true;
}

void MainWindow::_restore_layers(const OverlayParams& layers) {
    _apply_layers(layers, false);
    // As the panels now read, so that the refresh below finds nothing new to record.
    _history_params = collect_params();
    _refresh_menu_marks();
    _preview_timer->stop();
    refresh_preview();
}

void MainWindow::_push_removal(const QList<Removed>& removed, const QString& selected) {
    if (!removed.isEmpty()) _history->push(new ListStep(this, removed, selected));
}

void MainWindow::_take_out(const QStringList& paths) {
    const QSet<QString> gone(paths.begin(), paths.end());
    _records.removeIf([&](const ImageRecord& r) { return gone.contains(r.path); });
    for (const QString& path : paths)
        _preview_cache.erase(path);
    _refresh_strip();
    if (_current_path().isEmpty() && !_records.isEmpty())
        strip->set_selected(_records.first().path);
    schedule_preview();
    _update_statusbar();
}

void MainWindow::_put_back(const QList<Removed>& removed, const QString& selected) {
    QSet<QString> listed;
    for (const ImageRecord& r : _records)
        listed.insert(r.path);
    // In rising index order, so each one lands where it stood.
    for (const Removed& r : removed) {
        if (listed.contains(r.record.path)) continue;
        _records.insert(std::min<qsizetype>(r.index, _records.size()), r.record);
        listed.insert(r.record.path);
    }
    _refresh_strip();
    if (listed.contains(selected))
        strip->set_selected(selected);
    else if (_current_path().isEmpty() && !_records.isEmpty())
        strip->set_selected(_records.first().path);
    schedule_preview();
    _update_statusbar();
}

void MainWindow::undo() {
    _record_step(); // a change still waiting for its refresh is the newest step
    _history->undo();
}

void MainWindow::redo() {
    if (_record_step()) return; // a fresh change ends what could be redone
    _history->redo();
}
