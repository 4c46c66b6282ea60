// SPDX-License-Identifier: MIT
// Preview bases made off the GUI thread: the newest request wins, a base for an image no longer
// selected is never shown, and the canvas waits dimmed without taking gestures meanwhile.
#include "app/i18n.h"
#include "testutil.h"
#include "testutil_window.h"
#include "ui/preview_control/base_loader.h"
#include "ui/image_list/image_list.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/main_window.h"
#include "ui/preview_widget.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QTest>

namespace {

// Makes empty bases, or fails for paths starting "bad"; the path `gate` waits until released.
struct GatedMaker {
    QString gate;
    QSemaphore entered, release;
    QMutex mutex;
    QStringList made;

    BaseLoader::Maker maker() {
        return [this](const QString& path) {
            {
                QMutexLocker lock(&mutex);
                made << path;
            }
            if (path == gate) {
                entered.release();
                release.acquire();
            }
            if (path.startsWith("bad")) throw std::runtime_error("cannot decode");
            return preview_engine::Base{};
        };
    }
    QStringList seen() {
        QMutexLocker lock(&mutex);
        return made;
    }
};

} // namespace

class TestPreviewLoading : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;

    QString image(const QString& name, int w, int h, QColor fill) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(fill);
        const QString p = _tmp.filePath(name);
        if (!img.save(p, "PNG")) qFatal("cannot write %s", qPrintable(p));
        return p;
    }

private slots:
    void init() { i18n::use_language(i18n::LANG_EN); }

    // Thirty quick requests while one base is being made: the one being made and the newest
    // are made, nothing in between; prefetches wait behind a request.
    void newest_request_wins() {
        GatedMaker gated;
        gated.gate = "first";
        BaseLoader loader(1000, nullptr, gated.maker());
        QStringList delivered;
        connect(&loader, &BaseLoader::sig_loaded, this, [&](const BaseLoader::Result& r) {
            delivered << r.path + (r.error.isEmpty() ? "" : "!");
        });
        loader.request("first");
        QVERIFY(gated.entered.tryAcquire(1, 5000));
        loader.prefetch({"beside", "bad beside"});
        for (int i = 1; i <= 30; ++i)
            loader.request(QStringLiteral("step%1").arg(i));
        gated.release.release();
        QTRY_COMPARE(delivered, (QStringList{"first", "step30", "beside", "bad beside!"}));
        // The worker marks itself idle just after handing over its last result.
        QTRY_VERIFY(loader.idle());
        QCOMPARE(gated.seen(), (QStringList{"first", "step30", "beside", "bad beside"}));
    }

    // The base of the image selected before arrives after the new selection: it is kept in
    // the cache but never shown; the canvas shows the new image.
    void stale_base_is_never_shown() {
        const QString slow = image("slow.png", 3000, 2000, Qt::darkGreen);
        const QString quick = image("quick.png", 300, 200, Qt::darkRed);
        const QString first = image("first.png", 30, 20, Qt::darkBlue);
        MainWindow w;
        w.images->add({first, slow, quick});
        QVERIFY(testutil::settle(w));
        w.previews->forget({first, slow, quick});

        w.strip->set_selected(slow);
        w.images->user_selected();
        QVERIFY(w.preview->is_loading());
        w.strip->set_selected(quick);
        w.images->user_selected();
        QVERIFY(testutil::settle(w));
        QCOMPARE(w.preview->_base_pm().size(), QSize(300, 200));
        QCOMPARE(w.preview->_base_pm().toImage().pixelColor(150, 190), QColor(Qt::darkRed));
        QVERIFY(w.previews->cache().count(slow)); // made, kept for later
        QVERIFY(!w.preview->is_loading());
    }

    // Stepping through 30 photos decodes a few, not 30, and ends on the last one.
    void stepping_quickly_decodes_few() {
        QStringList paths;
        for (int i = 0; i < 31; ++i)
            paths << image(QStringLiteral("step%1.png").arg(i, 2, 10, QChar('0')), 1200, 800,
                           QColor(i * 8, 40, 90));
        MainWindow w;
        w.images->add(paths);
        QVERIFY(testutil::settle(w));
        int loaded = 0;
        connect(w.previews->loader(), &BaseLoader::sig_loaded, this, [&] { ++loaded; });
        for (int i = 1; i <= 30; ++i) { // as clicks on the cards one after another
            w.strip->set_selected(paths[i]);
            w.images->user_selected();
        }
        QCOMPARE(w.strip->selected_path(), paths[30]);
        QVERIFY(testutil::settle(w));
        // The one under way, the last, and its neighbour prepared ahead.
        QVERIFY2(loaded <= 4, qPrintable(QString::number(loaded)));
        QCOMPARE(w.preview->_base_pm().toImage().pixelColor(10, 10), QColor(240, 40, 90));
    }

    // While the base loads the previous picture stays, dimmed, and a press starts no gesture.
    void canvas_waits_without_gestures() {
        const QString a = image("wait_a.png", 400, 300, Qt::darkGreen);
        const QString b = image("wait_b.png", 2400, 1800, Qt::darkRed);
        MainWindow w;
        w.resize(1366, 800);
        w.show();
        w.images->add({a, b});
        QVERIFY(testutil::settle(w));
        w.previews->forget({b}); // prepared ahead as a's neighbour
        const qint64 before = w.preview->_base_pm().cacheKey();
        w.strip->set_selected(b);
        w.images->user_selected();
        QVERIFY(w.preview->is_loading());
        QCOMPARE(w.preview->_base_pm().cacheKey(), before);
        bool began = false;
        connect(w.preview, &PreviewWidget::sig_drag_begin, this, [&] { began = true; });
        const auto g = w.previews->last_geometry().at(OverlayKind::TextWatermark);
        const canvas::Fit f = w.preview->_fit();
        QTest::mousePress(w.preview, Qt::LeftButton, {},
                          QPoint(qRound(f.ox + g.cx * f.s), qRound(f.oy + g.cy * f.s)));
        QVERIFY(!began);
        QTest::mouseRelease(w.preview, Qt::LeftButton);
        QVERIFY(testutil::settle(w));
        QVERIFY(!w.preview->is_loading());
        QVERIFY(w.preview->_base_pm().cacheKey() != before);
    }
};

TESSARIN_TEST_MAIN(TestPreviewLoading)
#include "tst_preview_loading.moc"
