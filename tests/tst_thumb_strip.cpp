// SPDX-License-Identifier: MIT
#include "app/i18n.h"
#include "testutil.h"
#include "testutil_thumbs.h"
#include "ui/main_window.h"
#include "ui/theme.h"
#include "ui/thumb_card.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <thread>

namespace {

const QColor SHARP(220, 30, 30);
const QColor BLURRED(20, 30, 140);

QByteArray png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 40x30 pairs in the two colours.
thumbs::ThumbPair coloured_pair(const QString&) {
    return {png({40, 30}, SHARP), png({40, 30}, BLURRED)};
}

QList<ImageRecord> records(const QStringList& paths) {
    QList<ImageRecord> out;
    for (const QString& p : paths)
        out << ImageRecord{p, p, 1000, {64, 48}};
    return out;
}

ThumbCard* card_of(ThumbStrip& strip, const QString& path) {
    for (ThumbCard* c : strip.findChildren<ThumbCard*>())
        if (c->path() == path) return c;
    return nullptr;
}

// The live cards from left to right; cards on their way out are hidden.
QStringList row_order(ThumbStrip& strip) {
    QList<ThumbCard*> cards;
    for (ThumbCard* c : strip.scroll->widget()->findChildren<ThumbCard*>())
        if (!c->isHidden()) cards << c;
    std::sort(cards.begin(), cards.end(),
              [](ThumbCard* a, ThumbCard* b) { return a->x() < b->x(); });
    QStringList out;
    for (ThumbCard* c : cards)
        out << c->path();
    return out;
}

QPixmap picture(ThumbCard* card) {
    return card->findChild<QLabel*>()->pixmap();
}

// The placeholder is 88x88; a received 40x30 thumbnail is shown at 86x64.
bool has_thumbnail(ThumbCard* card) {
    return card && picture(card).size() == QSize(86, 64);
}

ThumbLoader* loader_of(ThumbStrip& strip) {
    return strip.findChild<ThumbLoader*>();
}

void flush_deletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestThumbStrip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply_theme(*qApp); }
    void init() { i18n::use_language(i18n::LANG_EN); }

    void header_and_empty_row() {
        ThumbStrip strip;
        QCOMPARE(strip.btn_open->text(), "Add Images");
        QCOMPARE(strip.btn_open_folder->text(), "Add Folder");
        QCOMPARE(strip.btn_clear->text(), "Clear All");
        QCOMPARE(strip.lbl_count->text(), "0 images");
        QCOMPARE(strip.cmb_sort->count(), 4);
        QCOMPARE(strip.cmb_sort->itemText(2), "By Size");
        QCOMPARE(strip.cmb_sort->itemText(3), "By Date Taken");
        QCOMPARE(strip.count(), 0);
        QCOMPARE(loader_of(strip)->generation(), 1);
        QVERIFY(loader_of(strip)->isRunning());

        QSignalSpy sort(&strip, &ThumbStrip::sig_sort);
        strip.cmb_sort->setCurrentIndex(2);
        QCOMPARE(sort.count(), 1);
        QCOMPARE(sort.at(0).at(0).toInt(), 2);
    }

    void cards_follow_the_list() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.set_records(records({"a", "b", "c"}));
        QCOMPARE(row_order(strip), (QStringList{"a", "b", "c"}));
        QCOMPARE(strip.count(), 3);
        QCOMPARE(strip.lbl_count->text(), "3 images");
        QTRY_VERIFY(has_thumbnail(card_of(strip, "a")) && has_thumbnail(card_of(strip, "c")));

        // A new order moves the cards and asks the loader for nothing.
        const int gen = loader_of(strip)->generation();
        const int made = fake.count();
        ThumbCard* a = card_of(strip, "a");
        strip.set_records(records({"c", "a", "b"}));
        QCOMPARE(row_order(strip), (QStringList{"c", "a", "b"}));
        QCOMPARE(card_of(strip, "a"), a);
        QVERIFY(has_thumbnail(a));
        QCOMPARE(loader_of(strip)->generation(), gen);
        QTest::qWait(300);
        QCOMPARE(fake.count(), made);

        // A new path costs one request and a new generation.
        strip.set_records(records({"c", "d", "a", "b"}));
        QCOMPARE(row_order(strip), (QStringList{"c", "d", "a", "b"}));
        QCOMPARE(loader_of(strip)->generation(), gen + 1);
        QTRY_VERIFY(has_thumbnail(card_of(strip, "d")));
        QCOMPARE(fake.count(), made + 1);
    }

    void removing_the_selected_card() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.set_records(records({"a", "b"}));
        strip.set_selected("a");
        QVERIFY(card_of(strip, "a")->is_selected());
        QSignalSpy selected(&strip, &ThumbStrip::sig_selected);
        QPointer<ThumbCard> a = card_of(strip, "a");
        strip.set_records(records({"b"}));
        QCOMPARE(strip.selected_path(), QString());
        QCOMPARE(selected.count(), 0);
        QCOMPARE(row_order(strip), QStringList{"b"});
        QCOMPARE(strip.lbl_count->text(), "1 images");
        QVERIFY(a); // deleted later, not inside the call
        flush_deletions();
        QVERIFY(!a);
    }

    void selection_shows_the_sharp_picture() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.set_records(records({"a", "b"}));
        strip.set_selected("b");
        QTRY_VERIFY(has_thumbnail(card_of(strip, "a")) && has_thumbnail(card_of(strip, "b")));
        const auto centre = [&](const QString& path) {
            return picture(card_of(strip, path)).toImage().pixelColor(43, 32);
        };
        QCOMPARE(centre("b"), SHARP);
        QCOMPARE(centre("a"), BLURRED);
        QCOMPARE(card_of(strip, "b")->property("selected").toBool(), true);
        strip.set_selected("a");
        QCOMPARE(centre("b"), BLURRED);
        QCOMPARE(centre("a"), SHARP);
        QCOMPARE(card_of(strip, "b")->property("selected").toBool(), false);
        strip.set_selected({});
        QCOMPARE(centre("a"), BLURRED);
        QCOMPARE(strip.selected_path(), QString());
    }

    // A selection made before its card exists shows once the card and its thumbnail are there.
    void selection_kept_without_a_card() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.set_selected("later");
        QCOMPARE(strip.selected_path(), "later");
        strip.set_records(records({"later"}));
        QTRY_VERIFY(card_of(strip, "later")->is_selected());
    }

    void tooltip_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("dims");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("640x480, 700 bytes")
            << "/p/x.jpg" << QSize(640, 480) << qint64(700) << "/p/x.jpg\n640x480  0.7 KB";
        QTest::newRow("no size in header")
            << "/p/x.jpg" << QSize(0, 0) << qint64(3 * 1024 * 1024) << "/p/x.jpg\n0x0  3072.0 KB";
        // Placeholders in the name stay as they are.
        QTest::newRow("percent signs in the path")
            << "/p/100%1 %2C/a%3.jpg" << QSize(64, 48) << qint64(2048)
            << "/p/100%1 %2C/a%3.jpg\n64x48  2.0 KB";
    }
    void tooltip() {
        QFETCH(QString, path);
        QFETCH(QSize, dims);
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        ThumbStrip strip(nullptr, [](const QString&) { return std::nullopt; });
        strip.set_records({ImageRecord{path, "x.jpg", size, dims}});
        QCOMPARE(card_of(strip, path)->toolTip(), expected);
    }

    void clicks_on_cards() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.resize(600, 170);
        strip.show();
        strip.set_records(records({"a", "b"}));
        QSignalSpy selected(&strip, &ThumbStrip::sig_selected);
        QSignalSpy removed(&strip, &ThumbStrip::sig_remove);
        ThumbCard* b = card_of(strip, "b");
        QTRY_VERIFY(b->isVisible()); // shown by the row layout, one event later
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(48, 48));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(48, 48));
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(1).at(0).toString(), "b");
        QCOMPARE(strip.selected_path(), "b");
        QTest::mouseClick(b, Qt::RightButton, {}, QPoint(48, 48));
        QCOMPARE(selected.count(), 2);

        // "✕" on the other card removes nothing itself and selects nothing.
        ThumbCard* a = card_of(strip, "a");
        auto* del = a->findChild<QPushButton*>("ThumbDel");
        QVERIFY(!del->isVisible());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(a, &enter);
        QVERIFY(del->isVisible());
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), "a");
        QCOMPARE(selected.count(), 2);
        QCOMPARE(strip.selected_path(), "b");
        QCOMPARE(row_order(strip), (QStringList{"a", "b"}));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(a, &leave);
        QVERIFY(!del->isVisible());
    }

    void clear_all_forgets_everything() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.set_records(records({"a", "b"}));
        strip.set_selected("a");
        QTRY_VERIFY(has_thumbnail(card_of(strip, "a")));
        const int gen = loader_of(strip)->generation();
        QPointer<ThumbCard> a = card_of(strip, "a");
        strip.clear_all();
        QCOMPARE(strip.count(), 0);
        QCOMPARE(strip.selected_path(), QString());
        QCOMPARE(strip.lbl_count->text(), "0 images");
        QCOMPARE(row_order(strip), QStringList());
        QCOMPARE(loader_of(strip)->generation(), gen + 1);
        flush_deletions();
        QVERIFY(!a);

        // A late pair for an old path is ignored, and the cache is empty: listed again, the
        // path waits for a new thumbnail.
        fake.gate = "a";
        emit loader_of(strip)->thumb_ready("a", png({40, 30}, SHARP), png({40, 30}, BLURRED));
        strip.set_records(records({"a"}));
        QVERIFY(fake.entered.tryAcquire(1, 5000));
        QCOMPARE(picture(card_of(strip, "a")).size(), QSize(88, 88));
        fake.release.release();
        QTRY_VERIFY(has_thumbnail(card_of(strip, "a")));
    }

    void bad_pairs_are_dropped() {
        ThumbStrip strip(nullptr, [](const QString&) { return std::nullopt; });
        strip.set_records(records({"a"}));
        emit loader_of(strip)->thumb_ready("a", "not a png", png({40, 30}, BLURRED));
        emit loader_of(strip)->thumb_ready("gone", png({40, 30}, SHARP), png({40, 30}, BLURRED));
        QCOMPARE(picture(card_of(strip, "a")).size(), QSize(88, 88));
        emit loader_of(strip)->thumb_ready("a", png({40, 30}, SHARP), png({40, 30}, BLURRED));
        QVERIFY(has_thumbnail(card_of(strip, "a")));
    }

    void unreadable_file_marks_its_card_data() {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("notice");
        QTest::newRow("failure with a reason")
            << true << "/p/x.jpg\n64x48  1.0 KB\nCannot read this file: the file is empty";
        QTest::newRow("failure without one")
            << false << "/p/x.jpg\n64x48  1.0 KB\nCannot read this file";
    }
    void unreadable_file_marks_its_card() {
        QFETCH(bool, throws);
        QFETCH(QString, notice);
        ThumbStrip strip(
            nullptr, [throws](const QString& path) -> std::optional<thumbs::ThumbPair> {
                // As the engine words it: the path, then the cause.
                if (throws) throw std::runtime_error((path + ": the file is empty").toStdString());
                return std::nullopt;
            });
        strip.set_records(records({"/p/x.jpg"}));
        ThumbCard* card = card_of(strip, "/p/x.jpg");
        QTRY_VERIFY(card->is_unreadable());
        QCOMPARE(card->toolTip(), notice);
        // The mark, not the transparent placeholder.
        const QImage shown = picture(card).toImage();
        QVERIFY(shown.size() != QSize(88, 88));
        bool drawn = false;
        for (int y = 0; y < shown.height() && !drawn; ++y)
            for (int x = 0; x < shown.width() && !drawn; ++x)
                drawn = qAlpha(shown.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }

    void unreadable_file_with_the_real_loader() {
        QTemporaryDir dir;
        const QString path = dir.filePath("words.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a photo\n") > 0);
        f.close();
        ThumbStrip strip;
        strip.set_records(records({path}));
        ThumbCard* card = card_of(strip, path);
        QTRY_VERIFY(card->is_unreadable());
        QVERIFY(card->toolTip().endsWith(
            "\nCannot read this file: not a JPEG, PNG, BMP, WEBP, TIFF, GIF, HEIF, AVIF or JPEG XL image"));
    }

    void inputs_disabled_cards_usable() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.show();
        strip.set_records(records({"a"}));
        strip.set_inputs_enabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{strip.btn_open, strip.btn_open_folder,
                                                          strip.btn_clear, strip.cmb_sort})
            QVERIFY(!w->isEnabled());
        QSignalSpy selected(&strip, &ThumbStrip::sig_selected);
        QSignalSpy removed(&strip, &ThumbStrip::sig_remove);
        ThumbCard* a = card_of(strip, "a");
        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(48, 48));
        QCOMPARE(selected.count(), 1);
        QTest::mouseClick(a->findChild<QPushButton*>("ThumbDel"), Qt::LeftButton);
        QCOMPARE(removed.count(), 1);
        strip.set_inputs_enabled(true);
        QVERIFY(strip.btn_open->isEnabled() && strip.cmb_sort->isEnabled());
    }

    void wheel_scrolls_sideways_data() {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("one notch away: left") << QPoint(0, 120) << 180;
        QTest::newRow("one notch toward: right") << QPoint(0, -120) << 420;
        QTest::newRow("horizontal wheel ignored") << QPoint(120, 0) << 300;
        QTest::newRow("clamped at the start") << QPoint(0, 1200) << 0;
    }
    void wheel_scrolls_sideways() {
        QFETCH(QPoint, delta);
        QFETCH(int, expected);
        ThumbStrip strip(nullptr, [](const QString&) { return std::nullopt; });
        strip.resize(500, 170);
        strip.show();
        QStringList paths;
        for (int i = 0; i < 20; ++i)
            paths << QString("p%1").arg(i);
        strip.set_records(records(paths));
        QScrollBar* bar = strip.scroll->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(300);
        const QPointF at(50, 50);
        QWheelEvent wheel(at, strip.scroll->viewport()->mapToGlobal(at), {}, delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip.scroll->viewport(), &wheel);
        QCOMPARE(bar->value(), expected);
    }

    // Adding a path raises the generation, which makes stale the requests still queued for
    // earlier cards; those cards are asked for again and still get their thumbnails.
    void waiting_cards_survive_a_new_generation() {
        testutil::FakeMaker fake(coloured_pair);
        fake.gate = "first";
        ThumbStrip strip(nullptr, fake.maker());
        strip.set_records(records({"first"}));
        QVERIFY(fake.entered.tryAcquire(1, 5000)); // the loader is busy with "first"
        strip.set_records(records({"first", "second"}));
        strip.set_records(records({"first", "second", "third"}));
        fake.gate.clear();
        fake.release.release(2); // a second thread may have taken "first" again meanwhile
        for (const QString& path : QStringList{"first", "second", "third"})
            QTRY_VERIFY2(has_thumbnail(card_of(strip, path)), qPrintable(path));
    }

    // The window closes with 500 thumbnails still to make, the first one slower than the
    // loader's wait at closing, which leaves the loader running on its own. The strip goes with
    // the window as the process ends: it waits for that one pair, so no thread runs on into the
    // teardown of Qt and the image library, and the rest are never made.
    void destroyed_while_loading_waits_for_the_loader() {
        testutil::FakeMaker fake(coloured_pair);
        QStringList paths;
        for (int i = 0; i < 500; ++i)
            paths << QStringLiteral("p%1").arg(i);
        fake.gate = paths.first();
        auto strip = std::make_unique<ThumbStrip>(nullptr, fake.maker());
        strip->set_records(records(paths));
        QVERIFY(fake.entered.tryAcquire(1, 5000));
        QPointer<ThumbLoader> loader = loader_of(*strip);
        strip->shutdown(); // as the window's close does
        QVERIFY(loader && loader->isRunning());
        QCOMPARE(loader->parent(), nullptr);
        std::thread releaser([&] {
            QThread::msleep(300); // while the strip's destructor waits
            fake.release.release();
        });
        const int made = fake.count(); // the other threads stopped with the loader
        strip.reset();
        releaser.join();
        QVERIFY(!loader);
        QCOMPARE(fake.count(), made);
        QVERIFY(made < 40); // only what the view asked for
    }

    // Cards exist only for what is in view and a margin beside it, however long the list;
    // thumbnails are asked for those only, and the row makes the others as it scrolls.
    void long_list_makes_cards_lazily() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.resize(800, 170);
        strip.show();
        QStringList paths;
        for (int i = 0; i < 5000; ++i)
            paths << QStringLiteral("p%1").arg(i);
        strip.set_records(records(paths));
        QCOMPARE(strip.count(), 5000);
        QCOMPARE(strip.lbl_count->text(), "5000 images");
        const int in_view = strip.scroll->viewport()->width() / (thumbs::CARD_SIZE + 8) + 2;
        const int most = in_view + 2 * ThumbStrip::CARD_MARGIN;
        QVERIFY(row_order(strip).size() <= most);
        QCOMPARE(row_order(strip).first(), "p0");
        QTRY_VERIFY(has_thumbnail(card_of(strip, "p1")));
        QTest::qWait(100);
        QVERIFY(fake.count() <= most);

        // Selecting the last image scrolls to it: its card is made, selected and thumbnailed,
        // and the cards of the start are gone.
        strip.set_selected("p4999");
        flush_deletions();
        const QStringList shown = row_order(strip);
        QVERIFY(shown.size() <= most);
        QCOMPARE(shown.last(), "p4999");
        QVERIFY(!shown.contains("p0"));
        QVERIFY(card_of(strip, "p4999")->is_selected());
        QTRY_VERIFY(has_thumbnail(card_of(strip, "p4999")));
        QVERIFY(fake.count() <= 2 * most);

        // Back at the start, the cached thumbnails come without a request.
        const int made = fake.count();
        strip.scroll->horizontalScrollBar()->setValue(0);
        QVERIFY(has_thumbnail(card_of(strip, "p1")));
        QCOMPARE(fake.count(), made);
        QCOMPARE(card_of(strip, "p1")->pos(), QPoint(2 + thumbs::CARD_SIZE + 8, 2));
    }

    // Paging through a long list keeps as many cards as a view and its margins hold, also
    // while no deferred deletion runs (events handled outside an event loop, as here): cards
    // that leave the view serve those that come into it.
    void paging_keeps_the_cards_bounded() {
        testutil::FakeMaker fake(coloured_pair);
        ThumbStrip strip(nullptr, fake.maker());
        strip.resize(800, 170);
        strip.show();
        QStringList paths;
        for (int i = 0; i < 3000; ++i)
            paths << QStringLiteral("p%1").arg(i);
        strip.set_records(records(paths));
        strip.set_selected("p1");
        const int in_view = strip.scroll->viewport()->width() / (thumbs::CARD_SIZE + 8) + 2;
        const int most = in_view + 2 * ThumbStrip::CARD_MARGIN;
        QScrollBar* bar = strip.scroll->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
        }
        QVERIFY2(strip.findChildren<ThumbCard*>().size() <= most,
                 qPrintable(QString::number(strip.findChildren<ThumbCard*>().size())));
        // A reused card shows its own image: path, tooltip, state, thumbnail.
        ThumbCard* last = card_of(strip, "p2999");
        QVERIFY(last && !last->isHidden());
        QCOMPARE(last->toolTip(), "p2999\n64x48  1.0 KB");
        QVERIFY(!last->is_selected());
        QTRY_VERIFY(has_thumbnail(last));
        QVERIFY(!card_of(strip, "p1"));
        strip.set_selected("p2999");
        QVERIFY(last->is_selected());
        QCOMPARE(picture(last).toImage().pixelColor(43, 32), SHARP);
    }

    void closing_the_window_stops_the_loader() {
        MainWindow window;
        window.show();
        ThumbLoader* loader = loader_of(*window.strip);
        QVERIFY(loader->isRunning());
        window.close();
        QVERIFY(loader->isFinished());
    }
};

TESSARIN_TEST_MAIN(TestThumbStrip)
#include "tst_thumb_strip.moc"
