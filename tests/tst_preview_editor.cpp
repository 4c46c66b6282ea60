// SPDX-License-Identifier: MIT
// The in-place text editor: opening by double click, its rectangle, and every way it closes.
// Canvases have the fit s = 1 with the image at (8, 8), so widget and image pixels agree.
#include "testutil.h"
#include "testutil_canvas.h"
#include "ui/preview_widget.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace canvas;
using testutil::layer_at;
using testutil::make_canvas;

using MaybeKind = std::optional<OverlayKind>;
// Registers the optional kind with QMetaType so QTest data columns can hold it; an empty MaybeKind
// marks a row where no editor opens.
Q_DECLARE_METATYPE(MaybeKind)

namespace {

// Text watermark (200, 200) 120 x 40 with an image watermark (280, 200) 80 x 80 over its right
// end; free text (500, 300) 120 x 40 over a sticker (560, 300) 60 x 60.
GeometryMap layers() {
    return {{OverlayKind::TextWatermark, layer_at({200, 200}, 120, 40)},
            {OverlayKind::ImageWatermark, layer_at({280, 200}, 80, 80)},
            {OverlayKind::Sticker, layer_at({560, 300}, 60, 60)},
            {OverlayKind::FreeText, layer_at({500, 300}, 120, 40)}};
}

// A plain gray pixmap of the given size, passed wherever set_pixmap or begin_edit needs a render
// or a layer's block.
QPixmap blank(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::gray);
    return pm;
}

// Opens the free text's editor the way a user does, with "Old text" as the panel's text.
void open_free_text(PreviewWidget& w) {
    w.set_text_content("free_text", "Old text");
    // (480, 300) lies inside the free text, which spans x 440 to 560, and left of the sticker,
    // which starts at x 530, so only the free text is hit.
    testutil::double_click(w, {480, 300});
    // A failing QVERIFY here returns from this helper only; the calling test goes on but is
    // already marked failed.
    QVERIFY(w._editor);
    QVERIFY(w._editor->hasFocus());
}

} // namespace

// Each test builds its own canvas with make_canvas and reads the widget's underscore members
// (_editor, _editor_kind, _selected, _mode) directly, to check state that no signal reports.
class TestPreviewEditor : public QObject {
    Q_OBJECT

private slots:
    // The editor is at least 150 x 48, keeps the frame's top-left where that fits, starts no
    // further left than x 4, and ends no further right or lower than 8 pixels before the canvas
    // edge: 600 - 8 = 592 and 400 - 8 = 392.
    void editor_rectangle_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QRect>("frame"); // unrotated, in widget pixels
        QTest::addColumn<double>("angle");
        QTest::addColumn<QRect>("editor");
        QTest::newRow("small frame gets the minimum size")
            << QSize(800, 600) << QRect(100, 100, 60, 20) << 0.0 << QRect(100, 100, 150, 48);
        // x -30 is moved to 4, while the width 200 and the top 180 are kept.
        QTest::newRow("frame starting left of the canvas")
            << QSize(800, 600) << QRect(-30, 180, 200, 40) << 0.0 << QRect(4, 180, 200, 48);
        // Here the minimum width gives way: 600 - 8 - 500 leaves 92, so the editor ends at 592 and
        // keeps the frame's left side.
        QTest::newRow("end limit near the right edge")
            << QSize(600, 400) << QRect(500, 190, 60, 20) << 0.0 << QRect(500, 190, 92, 48);
        // The upright bounding box of the turned frame: 40 wide, 100 high.
        QTest::newRow("turned frame")
            << QSize(800, 600) << QRect(250, 280, 100, 40) << 90.0 << QRect(280, 250, 150, 100);
        // No room left before the far edge: minimum size, pushed back inside.
        QTest::newRow("no width left")
            << QSize(600, 400) << QRect(595, 190, 20, 20) << 0.0 << QRect(442, 190, 150, 48);
        // y 396 is past 392, so the 48-high editor is pushed up to end at 392, giving y = 344.
        QTest::newRow("no height left")
            << QSize(600, 400) << QRect(280, 396, 40, 20) << 0.0 << QRect(280, 344, 150, 48);
        // A caption at the bottom edge: a cut to 16 pixels would hide what is typed.
        QTest::newRow("less than a line's height left")
            << QSize(600, 400) << QRect(20, 376, 120, 16) << 0.0 << QRect(20, 344, 150, 48);
    }
    // The rows give the frame by its top-left, but layers are placed by their centre. The first
    // row's QRectF(100, 100, 60, 20) has centre (130, 110), which goes to layer_at with the
    // frame's size and angle.
    void editor_rectangle() {
        QFETCH(QSize, canvas);
        QFETCH(QRect, frame);
        QFETCH(double, angle);
        QFETCH(QRect, editor);
        const QPointF centre = QRectF(frame).center();
        auto w = make_canvas(canvas, {{OverlayKind::TextWatermark,
                                       layer_at(centre, frame.width(), frame.height(), angle)}});
        // Opens the editor directly, without a double click, so only the rectangle is under test.
        w->_open_editor(OverlayKind::TextWatermark);
        QVERIFY(w->_editor);
        QCOMPARE(w->_editor->geometry(), editor);
    }

    // (180, 200) hits only the text watermark (x 140 to 260). (250, 200) is inside both
    // watermarks, and the image watermark on top takes it, so nothing opens. (550, 300) is inside
    // the free text and the sticker, and the free text wins. Image layers and empty space never
    // open an editor.
    void double_click_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<MaybeKind>("opened");
        QTest::newRow("text watermark")
            << QPoint(180, 200) << MaybeKind(OverlayKind::TextWatermark);
        QTest::newRow("free text") << QPoint(480, 300) << MaybeKind(OverlayKind::FreeText);
        QTest::newRow("free text over the sticker")
            << QPoint(550, 300) << MaybeKind(OverlayKind::FreeText);
        QTest::newRow("text watermark under the image watermark")
            << QPoint(250, 200) << MaybeKind();
        QTest::newRow("image watermark") << QPoint(300, 200) << MaybeKind();
        QTest::newRow("sticker") << QPoint(575, 300) << MaybeKind();
        QTest::newRow("empty space") << QPoint(700, 100) << MaybeKind();
    }
    void double_click() {
        QFETCH(QPoint, pos);
        QFETCH(MaybeKind, opened);
        auto w = make_canvas(QSize(816, 616), layers());
        w->set_text_content("text_watermark", "Watermark");
        w->set_text_content("free_text", "Free");
        // order records every signal in emission order, to check the sequence a double click
        // produces.
        QStringList order;
        bool editor_at_begin = false;
        connect(w.get(), &PreviewWidget::sig_selected, w.get(),
                [&](const QString& k) { order << "selected " + k; });
        // As the main window does: enter live edit, which an open editor would refuse.
        connect(w.get(), &PreviewWidget::sig_drag_begin, w.get(), [&](const QString& k) {
            order << "drag_begin " + k;
            // Whether the editor already exists when drag_begin arrives; it must not, or the
            // begin_edit below would be refused, as editor_state_while_open shows.
            editor_at_begin = w->_editor;
            // Gives begin_edit the same geometry the canvas was given for that kind.
            w->begin_edit(k, blank({800, 600}), blank({120, 40}), layers().at(*kind_from_id(k)));
        });
        connect(w.get(), &PreviewWidget::sig_edit_end, w.get(), [&] {
            order << "edit_end";
            // A full render with the original layers ends the live edit, as the main window's
            // handler would.
            w->set_pixmap(blank({800, 600}), layers());
        });
        testutil::double_click(*w, pos);
        // _editor_kind stays empty for rows where the double click hits no text layer.
        QCOMPARE(w->_editor_kind, opened);
        if (!opened) {
            QVERIFY(!w->_editor);
            return;
        }
        const QString id = kind_id(*opened);
        // The first press and release are an ordinary click; then the double click.
        QCOMPARE(order, (QStringList{"selected " + id, "drag_begin " + id, "edit_end",
                                     "selected " + id, "drag_begin " + id}));
        // drag_begin for the double click's press came before the editor opened.
        QVERIFY(!editor_at_begin);
        // The live edit begun by the second press is still active after the editor opens.
        QVERIFY(w->is_editing(id));
        // The editor starts from the text last given with set_text_content for the kind that was
        // hit.
        QCOMPARE(w->_editor->toPlainText(),
                 *opened == OverlayKind::FreeText ? QString("Free") : QString("Watermark"));
        QVERIFY(w->_editor->hasFocus());
        // The style sheet is compared verbatim, so any change to the string, even in spacing,
        // fails here.
        QCOMPARE(w->_editor->styleSheet(),
                 QString("QPlainTextEdit { background: rgba(28,30,34,240); color:#fff; border: "
                         "2px solid #4c8dff; border-radius:4px; padding:4px; }"));
        // The whole text is selected: the first key replaces it.
        QTest::keyClick(w->_editor, Qt::Key_X);
        // X without Shift types a lowercase x, which replaced the whole text.
        QCOMPARE(w->_editor->toPlainText(), QString("x"));
    }

    // typed is clicked into the editor before the final key, and an empty typed leaves "Old text"
    // as it was. Ctrl+Return, and Ctrl+Enter on the keypad, close the editor and commit, but only
    // when the text changed. Return alone adds a line break and leaves the editor open. Escape
    // closes it without committing.
    void keys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<bool>("still_open");
        QTest::addColumn<QStringList>("committed");
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("ctrl+return, text unchanged")
            << QString() << int(Qt::Key_Return) << ctrl << false << QStringList();
        QTest::newRow("ctrl+return, text changed")
            << "New" << int(Qt::Key_Return) << ctrl << false << QStringList{"New"};
        QTest::newRow("ctrl+enter on the keypad")
            << "New" << int(Qt::Key_Enter) << (ctrl | Qt::KeypadModifier) << false
            << QStringList{"New"};
        QTest::newRow("return alone breaks the line")
            << "New" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << QStringList();
        QTest::newRow("escape drops the text")
            << "New" << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false << QStringList();
    }
    void keys() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(bool, still_open);
        QFETCH(QStringList, committed);
        auto w = make_canvas(QSize(816, 616), layers());
        open_free_text(*w);
        // A QPointer, because the closed editor is deleted later; it turns null once the deferred
        // delete runs, where a raw pointer would dangle.
        QPointer<QPlainTextEdit> ed = w->_editor;
        QSignalSpy text(w.get(), &PreviewWidget::sig_text_edit);
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        // Typing "New" replaces "Old text", since the editor opens with its whole text selected.
        if (!typed.isEmpty()) QTest::keyClicks(ed, typed);
        QTest::keyClick(ed, Qt::Key(key), mods);

        QCOMPARE(bool(w->_editor), still_open);
        QStringList texts;
        // Each sig_text_edit carries the kind id first and the committed text second.
        for (const auto& args : text) {
            QCOMPARE(args.at(0).toString(), QString("free_text"));
            texts << args.at(1).toString();
        }
        QCOMPARE(texts, committed);
        QCOMPARE(sel.count(), 0); // closing keeps the selection
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::FreeText));
        if (still_open) {
            // "New" plus the line break that Return inserted; nothing was committed.
            QCOMPARE(ed->toPlainText(), QString("New\n"));
            return;
        }
        QVERIFY(!w->_editor_kind);
        QVERIFY(w->hasFocus()); // not handed on to another control
        // Runs the deletion posted when the editor closed; only after this does the QPointer read
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ed);
    }

    // A real top-level window with a second focusable widget, so that moving the focus away from
    // the editor is what commits it.
    void focus_loss_keeps_the_text() {
        QWidget top;
        auto* lay = new QVBoxLayout(&top);
        auto* canvas = new PreviewWidget(&top);
        auto* line = new QLineEdit(&top);
        lay->addWidget(canvas);
        lay->addWidget(line);
        top.resize(816, 700);
        top.show();
        // Focus only moves within an active window, so the test waits for activation before any
        // focus change.
        QVERIFY(QTest::qWaitForWindowActive(&top));
        canvas->set_pixmap(blank({800, 600}), layers());
        canvas->set_text_content("free_text", "Old text");
        canvas->_open_editor(OverlayKind::FreeText);
        QSignalSpy text(canvas, &PreviewWidget::sig_text_edit);
        QTest::keyClicks(canvas->_editor, "Kept");
        // The editor's focus-out commits "Kept" and closes the editor, and the focus stays where
        // it went rather than returning to the canvas.
        line->setFocus();
        QVERIFY(!canvas->_editor);
        QCOMPARE(text.count(), 1);
        QCOMPARE(text.at(0).at(1).toString(), QString("Kept"));
        QVERIFY(line->hasFocus());
    }

    void click_on_canvas_commits_then_presses() {
        auto w = make_canvas(QSize(816, 616), layers());
        open_free_text(*w);
        QSignalSpy text(w.get(), &PreviewWidget::sig_text_edit);
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        QTest::keyClicks(w->_editor, "Clicked away");
        // The click moves the focus first (commit); the press then deselects as usual.
        QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {700, 100});
        QVERIFY(!w->_editor);
        QCOMPARE(text.count(), 1);
        // (700, 100) hits no layer, so after the commit the press deselects the free text,
        // emitting sig_selected once.
        QCOMPARE(sel.count(), 1);
        QVERIFY(!w->_selected);
    }

    void press_with_editor_open_commits_and_is_consumed() {
        auto w = make_canvas(QSize(816, 616), layers());
        open_free_text(*w);
        QTest::keyClicks(w->_editor, "Pressed");
        QSignalSpy text(w.get(), &PreviewWidget::sig_text_edit);
        QSignalSpy sel(w.get(), &PreviewWidget::sig_selected);
        QSignalSpy begin(w.get(), &PreviewWidget::sig_drag_begin);
        // Without the focus move, the press itself finds the editor open.
        w->setFocusPolicy(Qt::NoFocus);
        // (200, 200) is on the text watermark, but the press is spent closing the editor: no
        // selection change, no drag_begin and no gesture.
        QTest::mousePress(w.get(), Qt::LeftButton, Qt::NoModifier, {200, 200});
        QVERIFY(!w->_editor);
        QCOMPARE(text.count(), 1);
        QCOMPARE(sel.count() + begin.count(), 0);
        QCOMPARE(w->_mode, GestureMode::None);
        // The free text stays selected even though the press landed on another layer.
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::FreeText));
    }

    // Four ways the editor closes without emitting sig_text_edit.
    void closing_without_commit_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape on the canvas") << "escape";
        QTest::newRow("clear") << "clear";
        QTest::newRow("deselect") << "deselect";
        QTest::newRow("another editor") << "reopen";
    }
    void closing_without_commit() {
        QFETCH(QString, how);
        auto w = make_canvas(QSize(816, 616), layers());
        open_free_text(*w);
        QTest::keyClicks(w->_editor, "Lost");
        QSignalSpy text(w.get(), &PreviewWidget::sig_text_edit);
        // Escape sent to the canvas itself rather than to the editor; keys covers Escape typed in
        // the editor.
        if (how == "escape") {
            QKeyEvent ev(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w.get(), &ev);
            QCOMPARE(w->_selected, MaybeKind(OverlayKind::FreeText)); // the editor only
        } else if (how == "clear") {
            w->clear();
        } else if (how == "deselect") {
            w->_deselect();
        } else {
            // Opening the text watermark's editor drops the free text's typed "Lost" without a
            // commit, and the new editor is the one left open.
            w->_open_editor(OverlayKind::TextWatermark);
            QCOMPARE(w->_editor_kind, MaybeKind(OverlayKind::TextWatermark));
        }
        QCOMPARE(text.count(), 0);
        // An editor remains only in the reopen case, and it belongs to the text watermark.
        QCOMPARE(bool(w->_editor), how == "reopen");
    }

    void editor_state_while_open() {
        auto w = make_canvas(QSize(816, 616), layers());
        open_free_text(*w);
        // begin_edit is refused; set_pixmap leaves the editor open.
        w->begin_edit("text_watermark", blank({800, 600}), blank({10, 10}),
                      layer_at({100, 100}, 10, 10));
        // begin_edit is refused while the editor is open: the selection stays on the free text and
        // no live edit starts.
        QCOMPARE(w->_selected, MaybeKind(OverlayKind::FreeText));
        QVERIFY(!w->_editing);
        // The text watermark keeps the centre it was given, 200 - 8 = 192 in image pixels, not the
        // geometry begin_edit offered.
        QCOMPARE(w->_geom_of(OverlayKind::TextWatermark)->cx, 192.0);
        w->set_pixmap(blank({800, 600}), layers());
        QVERIFY(w->_editor);
        // The editor's context menu takes the focus for a moment without closing it.
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        // A focus-out for a popup, such as the editor's context menu, leaves the editor open.
        QApplication::sendEvent(w->_editor, &popup);
        QVERIFY(w->_editor);
        // A kind without geometry opens nothing.
        w->set_pixmap(blank({800, 600}), {{OverlayKind::Sticker, layer_at({300, 300}, 10, 10)}});
        // The new geometry holds only a sticker. With no free text frame, no editor opens, and the
        // earlier one is gone too.
        w->_open_editor(OverlayKind::FreeText);
        QVERIFY(!w->_editor);
    }

    void commit_handler_may_render_at_once() {
        auto w = make_canvas(QSize(816, 616), layers());
        open_free_text(*w);
        // Starts true, so the test also fails if the handler never runs.
        bool editor_seen = true;
        // The main window stores the text and renders inside its handler.
        connect(w.get(), &PreviewWidget::sig_text_edit, w.get(),
                [&](const QString& kind, const QString& t) {
                    // The widget has already cleared its editor state when it emits sig_text_edit,
                    // so the handler's set_pixmap finds no editor open.
                    editor_seen = w->_editor || w->_editor_kind;
                    w->set_text_content(kind, t);
                    w->set_pixmap(blank({800, 600}), layers());
                });
        QTest::keyClicks(w->_editor, "Rendered");
        QTest::keyClick(w->_editor, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!editor_seen);
        // The handler's set_text_content stored the committed text under the free text's kind.
        QCOMPARE(w->_text_cache[OverlayKind::FreeText], QString("Rendered"));
        // Reopened, it starts from the committed text.
        testutil::double_click(*w, {480, 300});
        // Reopening starts from the cached, committed text, not from the "Old text" first given.
        QCOMPARE(w->_editor->toPlainText(), QString("Rendered"));
    }
};

TESSARIN_TEST_MAIN(TestPreviewEditor)
#include "tst_preview_editor.moc"
