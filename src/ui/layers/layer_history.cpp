// SPDX-License-Identifier: MIT
#include "ui/layers/layer_history.h"

#include "ui/layers/layer_editor.h"

#include <QAbstractSpinBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <optional>

namespace {

// Steps that merge into the one before: typing, and nudges, settle into one step per pause of
// this length rather than one per key.
constexpr qint64 MERGE_WINDOW_MS = 1500;

// The command's effect is already in place when it is pushed, so its first redo does nothing.
class LayersStep : public QUndoCommand {
public:
    LayersStep(LayerHistory* h, OverlayParams before, OverlayParams after, QString merge_key)
        : _h(h), _before(std::move(before)), _after(std::move(after)),
          _merge_key(std::move(merge_key)), _at(QDateTime::currentMSecsSinceEpoch()) {}

    void undo() override { _h->restore(_before); }
    void redo() override {
        if (_pushed) return void(_pushed = false);
        _h->restore(_after);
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
    LayerHistory* _h;
    OverlayParams _before;
    OverlayParams _after;
    QString _merge_key;
    qint64 _at;
    bool _pushed = true;
};

class OtherStep : public QUndoCommand {
public:
    OtherStep(std::function<void()> undo, std::function<void()> redo)
        : _undo(std::move(undo)), _redo(std::move(redo)) {}

    void undo() override { _undo(); }
    void redo() override {
        if (_pushed) return void(_pushed = false);
        _redo();
    }

private:
    std::function<void()> _undo;
    std::function<void()> _redo;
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

// The one layer whose record differs, or none when none or several do.
std::optional<OverlayKind> sole_change(const OverlayParams& a, const OverlayParams& b) {
    std::optional<OverlayKind> found;
    for (const layers::MenuItem& item : layers::MENU_ITEMS) {
        if (a.at(item.kind) == b.at(item.kind)) continue;
        if (found) return std::nullopt;
        found = item.kind;
    }
    return found;
}

} // namespace

LayerHistory::LayerHistory(LayerEditor* editor, QObject* parent)
    : QObject(parent), _editor(editor), _stack(new QUndoStack(this)),
      _params(editor->collect()) {
    _stack->setUndoLimit(layers::HISTORY_STEPS);
    connect(_stack, &QUndoStack::canUndoChanged, this, &LayerHistory::sig_can_undo);
    connect(_stack, &QUndoStack::canRedoChanged, this, &LayerHistory::sig_can_redo);
    // Nothing is recorded while a slider is held; its release records what the drag left.
    for (QSlider* slider : editor->stack->findChildren<QSlider*>())
        connect(slider, &QSlider::sliderReleased, this, [this] { record_step(); });
    auto* keys = new LeaveHistoryKeys(this);
    for (QAbstractSpinBox* spin : editor->stack->findChildren<QAbstractSpinBox*>())
        spin->installEventFilter(keys);
}

bool LayerHistory::record_step(const QString& merge_key) {
    if (_editor->slider_held()) return false;
    OverlayParams now = _editor->collect();
    if (now == _params) return false;
    const std::optional<OverlayKind> kind = sole_change(_params, now);
    QString key = merge_key;
    if (key.isEmpty() && kind) {
        // Typing: only the text of one layer changed.
        LayerParams typed = now.at(*kind);
        typed.content = _params.at(*kind).content;
        if (typed == _params.at(*kind)) key = QStringLiteral("type:") + kind_id(*kind);
    } else if (!key.isEmpty()) {
        key += kind ? kind_id(*kind) : QString();
    }
    _stack->push(new LayersStep(this, _params, now, key));
    _params = std::move(now);
    return true;
}

void LayerHistory::rebase() {
    _params = _editor->collect();
}

void LayerHistory::push(std::function<void()> undo, std::function<void()> redo) {
    _stack->push(new OtherStep(std::move(undo), std::move(redo)));
}

void LayerHistory::push_with_layers(const OverlayParams& layers_before,
                                    std::function<void(bool undo)> other) {
    const OverlayParams after = _editor->collect();
    _params = after;
    push(
        [this, layers_before, other] {
            other(true);
            restore(layers_before);
        },
        [this, after, other] {
            other(false);
            restore(after);
        });
}

void LayerHistory::restore(const OverlayParams& layers) {
    _editor->apply(layers, false);
    // As the panels now read, so that the refresh that follows finds nothing new to record.
    _params = _editor->collect();
    emit sig_restored();
}

void LayerHistory::undo() {
    record_step(); // a change still waiting for its refresh is the newest step
    _stack->undo();
}

void LayerHistory::redo() {
    if (record_step()) return; // a fresh change ends what could be redone
    _stack->redo();
}

int LayerHistory::count() const {
    return _stack->count();
}

void LayerHistory::clear() {
    _stack->clear();
}
