// SPDX-License-Identifier: MIT
// The live preview, driven through the window: base size and scale, the cache rule, the
// debounce, the canvas gestures written back into the panels, and failures.
#include "app/i18n.h"
#include "testutil.h"
#include "testutil_fixtures.h"
#include "testutil_window.h"
#include "ui/base_panel.h"
#include "ui/dialogs.h"
#include "ui/image_panels.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/run/log_panel.h"
#include "ui/main_window.h"
#include "ui/preview_widget.h"
#include "ui/text_panels.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

// Splits the log panel's text into lines, dropping empty ones, so last() is the latest line
// written.
QStringList log_lines(const MainWindow& w) {
    return w.log_panel->log_box->toPlainText().split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Each slot builds its own MainWindow, but the files it loads live in _tmp, which every slot of
// the test case shares; this is why file names carry a slot name, a size or a byte count.
class TestLivePreview : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;

    // Writes a solid w by h PNG into the shared temporary folder and returns its path; qFatal
    // stops the whole run, since no test can go on without its image. Writing the same name again
    // replaces the file, which changed_file_is_read_afresh relies on.
    QString image(const QString& name, int w, int h, QColor fill = Qt::darkGreen) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(fill);
        const QString p = _tmp.filePath(name);
        if (!img.save(p, "PNG")) qFatal("cannot write %s", qPrintable(p));
        return p;
    }
    // Selects `path` as a card click would, renders at once and waits for the base.
    static void show(MainWindow& w, const QString& path) {
        // refresh renders at once, so the show does not wait for the debounce timer to fire.
        w.strip->set_selected(path);
        w.previews->refresh();
        QVERIFY(testutil::settle(w));
    }

private slots:
    // Every slot starts in English with the dialog seam back to its default, so the texts compared
    // below and answers set by an earlier slot do not carry over.
    void init() {
        i18n::use_language(i18n::LANG_EN);
        dialogs::reset();
    }

    void base_and_scale_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("base");
        QTest::addColumn<double>("scale");
        // 1500x1000 is reduced to a 1000 pixel wide base: the height is 1000 * 1000 / 1500 =
        // 666.67, which becomes 666, not 667. The scale is then 1000 / 1500.
        QTest::newRow("1500x1000 reduced")
            << QSize(1500, 1000) << QSize(1000, 666) << 1000.0 / 1500;
        // A picture that fits is kept at its own size, with scale 1.
        QTest::newRow("800x600 kept") << QSize(800, 600) << QSize(800, 600) << 1.0;
    }
    void base_and_scale() {
        QFETCH(QSize, size);
        QFETCH(QSize, base);
        QFETCH(double, scale);
        const QString p =
            image(QStringLiteral("scale_%1.png").arg(size.width()), size.width(), size.height());
        MainWindow w;
        w.images->add({p});
        QVERIFY(testutil::settle(w));
        QCOMPARE(w.previews->cache().at(p).picture.size(), base);
        QCOMPARE(w.preview->_base_pm().size(), base);
        QCOMPARE(preview_control::preview_scale(w.previews->cache().at(p)), scale);
    }

    // Qt's probe gives a BMP stored top-down a negative height; the engine's own probe answers.
    void header_qt_cannot_read_scales_by_the_engines_size() {
        // A 24-bit BMP built by hand: a 14-byte file header and a 40-byte info header make the 54
        // bytes, followed by rows of 1500 * 3 = 4500 bytes, which need no padding because 4500 is
        // a multiple of 4.
        constexpr int W = 1500, H = 1000, STRIDE = W * 3;
        QByteArray bmp(54, '\0');
        bmp[0] = 'B', bmp[1] = 'M';
        qToLittleEndian<quint32>(54 + STRIDE * H, bmp.data() + 2);
        qToLittleEndian<quint32>(54, bmp.data() + 10);
        qToLittleEndian<quint32>(40, bmp.data() + 14);
        qToLittleEndian<qint32>(W, bmp.data() + 18);
        // A negative height marks rows that are stored top to bottom.
        qToLittleEndian<qint32>(-H, bmp.data() + 22);
        qToLittleEndian<quint16>(1, bmp.data() + 26);
        qToLittleEndian<quint16>(24, bmp.data() + 28);
        // Every pixel byte has the same value, so the picture is one flat colour.
        bmp += QByteArray(STRIDE * H, '\x60');
        const QString p = testutil::write_bytes(_tmp.filePath("top_down.bmp"), bmp);
        // Confirms the premise: Qt's reader gives no valid size for this header, so the size and
        // the scale checked next must come from the engine's own probe.
        QVERIFY(!QImageReader(p).size().isValid());
        MainWindow w;
        w.images->add({p});
        QVERIFY(testutil::settle(w));
        QCOMPARE(w.images->records().first().dims, QSize(W, H));
        // Reduced exactly as the 1500x1000 PNG in base_and_scale is.
        QCOMPARE(w.previews->cache().at(p).picture.size(), QSize(1000, 666));
        QCOMPARE(preview_control::preview_scale(w.previews->cache().at(p)), 1000.0 / W);
    }

    // The cache is keyed by the file's stamp: a file rewritten under the same name is decoded
    // and probed afresh, and one that has gone is not shown from the cache.
    void changed_file_is_read_afresh() {
        const QString p = image("changing.png", 1500, 1000);
        MainWindow w;
        w.images->add({p});
        QVERIFY(testutil::settle(w));
        QCOMPARE(w.previews->cache().at(p).picture.size(), QSize(1000, 666));
        // Same name, but a new size and colour; only the file's new stamp tells the cache that the
        // entry is stale.
        image("changing.png", 800, 600, Qt::darkRed);
        w.previews->refresh();
        QVERIFY(testutil::settle(w));
        QCOMPARE(w.previews->cache().at(p).picture.size(), QSize(800, 600));
        QCOMPARE(preview_control::preview_scale(w.previews->cache().at(p)), 1.0);
        QCOMPARE(w.images->records().first().dims, QSize(800, 600));
        // A pixel near the bottom of the 800x600 base, which only the rewritten red file can give.
        QCOMPARE(w.preview->_base_pm().toImage().pixelColor(400, 580), QColor(Qt::darkRed));

        // Once the file is gone, the preview shows the unreadable notice and the old entry leaves
        // the cache.
        QVERIFY(QFile::remove(p));
        w.previews->refresh();
        QVERIFY(testutil::settle(w));
        QVERIFY(w.preview->_unreadable.has_value());
        QVERIFY(!w.previews->cache().count(p));
    }

    // Nine bases at most; the ones farthest from the selection in the list go first, so the
    // shown image and its prepared neighbours stay.
    void cache_holds_nine() {
        MainWindow w;
        QStringList paths;
        // Twelve images, c00 to c11, zero-padded so that their names sort in list order, each with
        // a different width from 20 to 31.
        for (int i = 0; i < 12; ++i)
            paths << image(QStringLiteral("c%1.png").arg(i, 2, 10, QChar('0')), 20 + i, 20);
        w.images->add(paths);
        QVERIFY(testutil::settle(w));
        // Shows 0 to 10 in turn. Each show may also prepare neighbours, so 11 is cached as well,
        // and 0, 1 and 2, the farthest from 10, are the ones evicted.
        for (int i = 0; i < 11; ++i)
            show(w, paths[i]);
        QCOMPARE(w.previews->cache().size(), size_t(9));
        for (int i = 3; i < 12; ++i) // 10 and its neighbours 9 and 11 (prepared ahead)
            QVERIFY2(w.previews->cache().count(paths[i]), qPrintable(paths[i]));
        // paths[4] is already cached, so showing it decodes nothing and evicts nothing; 11, now
        // the farthest away, stays.
        show(w, paths[4]); // from the cache: nothing is dropped
        QCOMPARE(w.previews->cache().size(), size_t(9));
        QVERIFY(w.previews->cache().count(paths[11]));
    }

    void resize_rounding_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("snapshot");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("expected");
        // 80 * 3.0 = 240, above the text size cap, gives 200.
        QTest::newRow("text 80 x 3.0 capped") << "text_watermark" << 80 << 3.0 << 200;
        // 50 * 0.25 = 12.5 rounds half to even, down to 12.
        QTest::newRow("sticker 50 x 0.25 half to even") << "sticker" << 50 << 0.25 << 12;
        // 30 * 0.1 = 3, below the lowest image scale, is raised to 5.
        QTest::newRow("image 30 x 0.1 lowest") << "image_watermark" << 30 << 0.1 << 5;
        // 60 * 0.1 = 6 is raised to 8, the free text's lowest value.
        QTest::newRow("free 60 x 0.1 lowest") << "free_text" << 60 << 0.1 << 8;
        // 80 * 1.5 = 120 is capped at 100.
        QTest::newRow("sticker 80 x 1.5 capped at 100") << "sticker" << 80 << 1.5 << 100;
        // 47 * 0.5 = 23.5 rounds half to even, up to 24.
        QTest::newRow("image 47 x 0.5 half to even up") << "image_watermark" << 47 << 0.5 << 24;
    }
    void resize_rounding() {
        QFETCH(QString, kind);
        QFETCH(int, snapshot);
        QFETCH(double, factor);
        QFETCH(int, expected);
        MainWindow w;
        if (kind == "text_watermark" || kind == "free_text")
            static_cast<TextPanel*>(w.layers->panel(*kind_from_id(kind)))->set_font_size(snapshot);
        else
            static_cast<ImageFilePanel*>(w.layers->panel(*kind_from_id(kind)))->set_scale(snapshot);
        // The press takes the size the gesture scales from.
        w.previews->on_drag_begin(kind);
        QCOMPARE(w.previews->resize_snapshot(), double(snapshot));
        QSignalSpy changes(w.layers->panel(*kind_from_id(kind)), &BasePanel::changed);
        w.previews->on_resize(kind, factor);
        const int value = kind == "text_watermark" ? w.layers->panel_text->spin_size->value()
                          : kind == "free_text"    ? w.layers->panel_free->spin_size->value()
                          : kind == "sticker"      ? w.layers->panel_sticker->slider_scale->value()
                                                   : w.layers->panel_image->slider_scale->value();
        QCOMPARE(value, expected);
        // Values written during a gesture emit no changed signal and queue no render; the full
        // picture is drawn only by the refresh that follows.
        QCOMPARE(changes.count(), 0);
        QVERIFY(!w.previews->is_pending());
    }

    void rotation_rounding_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("expected");
        // Angles round half to even: 44.5 gives 44, -45.5 gives -46, and 45.6 goes to the nearest,
        // 46.
        QTest::newRow("44.5 to even") << 44.5 << 44;
        QTest::newRow("-45.5 to even") << -45.5 << -46;
        QTest::newRow("45.6 nearest") << 45.6 << 46;
    }
    void rotation_rounding() {
        QFETCH(double, angle);
        QFETCH(int, expected);
        MainWindow w;
        w.previews->on_rotate("sticker", angle);
        QCOMPARE(w.layers->panel_sticker->spin_rotation->value(), expected);
        QVERIFY(!w.previews->is_pending());
    }

    void move_sets_custom_position() {
        MainWindow w;
        // The coordinates are fractions of the photo; a move switches the panel to its custom
        // position mode.
        w.previews->on_move("free_text", 0.25, 0.75);
        QCOMPARE(w.layers->panel_free->pos_mode(), QString("custom"));
        QCOMPARE(w.layers->panel_free->custom_pos(), std::make_pair(0.25, 0.75));
        // An unknown kind id changes no panel.
        w.previews->on_move("nonsense", 0.5, 0.5); // ignored
    }

    void burst_gives_one_render() {
        MainWindow w;
        w.images->add({image("burst.png", 300, 200)});
        // Waits for the render that loading starts, so that the spy counts only the burst.
        QTRY_VERIFY(!w.previews->is_pending());
        QSignalSpy renders(w.previews->debounce_timer(), &QTimer::timeout);
        // Five changes, 40 ms apart, keep restarting the debounce, so after the wait the timer has
        // fired once, after the last change.
        for (int i = 0; i < 5; ++i) {
            emit w.layers->panel_text->changed();
            QTest::qWait(40);
        }
        QTest::qWait(450);
        QCOMPARE(renders.count(), 1);
    }

    void panel_change_renders_again() {
        MainWindow w;
        w.images->add({image("change.png", 1200, 800)});
        // Waits until the first render has placed the text watermark, so that its width can be
        // compared below.
        QTRY_VERIFY(w.previews->last_geometry().count(OverlayKind::TextWatermark));
        const qint64 shown = w.preview->_base_pm().cacheKey();
        const int width = w.previews->last_geometry().at(OverlayKind::TextWatermark).w;
        // A change made through the spin box emits changed and queues a render; the base pixmap's
        // new cache key shows that the canvas was drawn again.
        w.layers->panel_text->spin_size->setValue(w.layers->panel_text->spin_size->value() * 2);
        QVERIFY(w.previews->is_pending());
        QTRY_VERIFY(w.preview->_base_pm().cacheKey() != shown);
        QVERIFY(w.previews->last_geometry().at(OverlayKind::TextWatermark).w > width);
    }

    void enabled_mark_comes_first() {
        MainWindow w;
        // The third menu button is the sticker page.
        QPushButton* sticker = w.layers->menu_buttons[2];
        QCOMPARE(sticker->text(), QString("Sticker Overlay"));
        w.layers->panel_sticker->chk_enable->setChecked(true);
        // An enabled layer's button ends with two spaces and a filled circle, and the label
        // updates at once.
        QCOMPARE(sticker->text(), QString::fromUtf8("Sticker Overlay  \u25CF"));
        QVERIFY(w.previews->is_pending()); // the refresh is still to come
    }

    void empty_list_clears_canvas_and_geometry() {
        MainWindow w;
        w.images->add({image("once.png", 400, 300)});
        QVERIFY(testutil::settle(w));
        QVERIFY(!w.previews->last_geometry().empty()); // the default notice is placed
        QVERIFY(!w.preview->_base_pm().isNull());
        w.clear_all();
        // clear_all leaves the geometry in place; the next refresh, with no image to show, clears
        // both the geometry and the base.
        QVERIFY(!w.previews->last_geometry().empty()); // kept until the next refresh
        w.previews->refresh();
        QVERIFY(w.previews->last_geometry().empty());
        QVERIFY(w.preview->_base_pm().isNull());
    }

    void unreadable_file_shows_a_notice_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // An empty reason means that only the presence of some cause is checked.
        QTest::newRow("truncated jpeg") << QByteArray("\xFF\xD8\xFF garbage") << "";
        QTest::newRow("empty file") << QByteArray() << "the file is empty";
        QTest::newRow("text named jpg")
            << QByteArray("just some words\n") << "not a JPEG, PNG, BMP, WEBP, TIFF, GIF, HEIF, AVIF or JPEG XL image";
    }
    void unreadable_file_shows_a_notice() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString good = image("good.png", 300, 200);
        // The byte count in the name keeps each row's file apart in the shared temporary folder.
        const QString bad = _tmp.filePath(QStringLiteral("broken_%1.jpg").arg(bytes.size()));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        MainWindow w;
        w.images->add({good, bad});
        // Showing the good photo first gives the canvas a picture and frames, which the failure
        // must then clear.
        show(w, good);
        QVERIFY(!w.previews->last_geometry().empty());
        show(w, bad);
        QVERIFY(log_lines(w).last().startsWith(
            QStringLiteral("[Preview failed] %1: ").arg(QFileInfo(bad).fileName())));
        // Neither the previous photo nor its frames stay on show.
        QVERIFY(w.preview->_base_pm().isNull());
        QVERIFY(w.previews->last_geometry().empty());
        QVERIFY(w.preview->_unreadable.has_value());
        QVERIFY(!w.preview->_unreadable->isEmpty());
        QVERIFY(!w.preview->_unreadable->startsWith(bad)); // the cause, without the path
        if (!reason.isEmpty()) QCOMPARE(*w.preview->_unreadable, reason);
        // A failed decode leaves no entry behind, so it is tried again the next time it is shown.
        QVERIFY(!w.previews->cache().count(bad));
        show(w, good);
        QVERIFY(!w.preview->_unreadable.has_value());
        QVERIFY(!w.preview->_base_pm().isNull());
    }

    void pixmap_by_rgba_bytes() {
        const QString p = _tmp.filePath("alpha.png");
        QImage img(3, 2, QImage::Format_RGBA8888);
        img.fill(QColor(10, 200, 30, 255));
        img.setPixelColor(2, 1, QColor(250, 5, 100, 255));
        QVERIFY(img.save(p, "PNG"));
        // Decoded by the engine and then converted; two different colours, one at a corner, check
        // that the channels are not swapped.
        const preview_engine::Picture picture = preview_engine::load_base(p, 1000);
        const QImage back = preview_control::to_qpixmap(picture).toImage();
        QCOMPARE(back.size(), QSize(3, 2));
        QCOMPARE(back.pixelColor(0, 0), QColor(10, 200, 30));
        QCOMPARE(back.pixelColor(2, 1), QColor(250, 5, 100));
    }

    // In "% of photo" a corner drag writes the percentage back, from its snapshot.
    void resize_writes_back_the_shown_unit() {
        MainWindow w;
        w.images->add({image("unit.png", 1500, 1000)});
        w.previews->refresh();
        // Switches the text size unit to percent; the refresh that follows places the watermark
        // with the new size before the drag starts.
        w.layers->panel_text->set_sizes_in_percent(true);
        w.layers->panel_text->spin_size_percent->setValue(4.0);
        w.previews->refresh();
        w.previews->on_drag_begin("text_watermark");
        QCOMPARE(w.previews->resize_snapshot(), 4.0);
        // 4.0 * 1.333 = 5.332, which the percent box holds as 5.33.
        w.previews->on_resize("text_watermark", 1.333);
        QCOMPARE(w.layers->panel_text->spin_size_percent->value(), 5.33);
        QCOMPARE(w.layers->collect()[OverlayKind::TextWatermark].font_size_percent,
                 std::optional(5.33));
        // 80 is the pixel size from before the switch; resizing in percent leaves it alone.
        QCOMPARE(w.layers->panel_text->spin_size->value(), 80); // the hidden pixel box stays
    }

    void gesture_renders_pieces_once() {
        MainWindow w;
        // A real window size, so that the text watermark gets placed on the canvas.
        w.resize(1366, 800);
        w.images->add({image("gesture.png", 1500, 1000)});
        QVERIFY(testutil::settle(w));
        QVERIFY(w.previews->last_geometry().count(OverlayKind::TextWatermark));
        w.previews->on_drag_begin("text_watermark");
        QCOMPARE(w.previews->resize_snapshot(), double(w.layers->panel_text->spin_size->value()));
        QVERIFY(w.preview->is_editing("text_watermark"));

        // Live values go into the panel silently; the release renders the full picture.
        QSignalSpy changes(w.layers->panel_text, &BasePanel::changed);
        w.previews->on_resize("text_watermark", 1.5);
        // The expected value is the snapshot times 1.5, rounded half to even as in
        // resize_rounding.
        QCOMPARE(w.layers->panel_text->spin_size->value(),
                 preview_control::round_half_even(w.previews->resize_snapshot() * 1.5));
        QCOMPARE(changes.count(), 0);
        const double before = w.previews->last_geometry().at(OverlayKind::TextWatermark).w;
        // The refresh ends editing mode and renders with the larger font, so the placed width
        // grows.
        w.previews->refresh();
        QVERIFY(!w.preview->is_editing("text_watermark"));
        QVERIFY(w.previews->last_geometry().at(OverlayKind::TextWatermark).w > before);
    }

    void committed_text_goes_into_the_panel() {
        MainWindow w;
        w.images->add({image("text.png", 600, 400)});
        const QString long_text(80, QChar('x'));
        // 80 characters committed from the canvas must reach both the edit box and the collected
        // parameters.
        w.previews->on_text_edit("text_watermark", long_text);
        QCOMPARE(w.layers->panel_text->edt_content->toPlainText(), long_text);
        QCOMPARE(*w.layers->collect().at(OverlayKind::TextWatermark).content, long_text);
    }
};

TESSARIN_TEST_MAIN(TestLivePreview)
#include "tst_live_preview.moc"
