// SPDX-License-Identifier: MIT
// The overlay image cache: keyed by the exact path text and the file's modification time.
// Whether a load decoded the file shows in what it returns when the bytes on disk were replaced
// but the time was put back.
#include "engine/builders.h"
#include "imageio/image_io.h"
#include "testutil.h"
#include "testutil_engine.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace testutil;

namespace {

const QDateTime T0 = QDateTime::fromSecsSinceEpoch(1'600'000'000);
const QColor RED(220, 0, 0), BLUE(0, 0, 220);

// Writes a 6 x 4 image of one colour, or raw bytes, and sets the modification time.
void write_file(const QString& path, const QDateTime& modified, QColor color) {
    save_png(solid(6, 4, color), path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

QColor loaded_colour(const QString& path) {
    return to_qimage(builders::load_overlay_image(path)).pixelColor(0, 0);
}

} // namespace

class TestEngineCache : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void cleanup() { builders::set_overlay_cache_limit(builders::OVERLAY_CACHE_BYTES); }

    // Each image is 6 x 4 RGBA, 96 bytes. Which entries are still cached shows after every file
    // is rewritten in blue under its old time: a cached one still loads red.
    void bounded_by_bytes_least_recently_used_first_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QStringList>("decoded_again");
        QTest::newRow("three fit, the fourth drops the oldest")
            << qint64(300) << QStringList{"a", "b", "c", "d"} << QStringList{"a"};
        QTest::newRow("a use makes an entry recent")
            << qint64(300) << QStringList{"a", "b", "c", "a", "d"} << QStringList{"b"};
        QTest::newRow("everything fits")
            << qint64(384) << QStringList{"a", "b", "c", "d"} << QStringList{};
        // A run's two image layers take turns on every file: under any limit, neither pushes
        // the other out.
        QTest::newRow("two alternating above the limit")
            << qint64(100) << QStringList{"a", "b", "a", "b", "a", "b"} << QStringList{};
        QTest::newRow("the third pushes out the oldest")
            << qint64(100) << QStringList{"a", "b", "c"} << QStringList{"a"};
    }
    void bounded_by_bytes_least_recently_used_first() {
        QFETCH(qint64, limit);
        QFETCH(QStringList, loads);
        QFETCH(QStringList, decoded_again);
        builders::set_overlay_cache_limit(limit);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        const auto path = [&](const QString& name) {
            return _dir.filePath(tag + '_' + name + ".png");
        };
        QStringList names = loads;
        names.removeDuplicates();
        for (const QString& name : names)
            write_file(path(name), T0, RED);
        for (const QString& name : loads)
            QCOMPARE(loaded_colour(path(name)), RED);
        for (const QString& name : names)
            write_file(path(name), T0, BLUE);
        // Loading what was dropped must not drop anything else now.
        builders::set_overlay_cache_limit(builders::OVERLAY_CACHE_BYTES);
        QStringList again;
        for (const QString& name : names)
            if (loaded_colour(path(name)) == BLUE) again << name;
        QCOMPARE(again, decoded_again);
    }

    void unchanged_file_is_decoded_once_and_edited_file_again() {
        const QString path = _dir.filePath("mark.png");
        write_file(path, T0, RED);
        QCOMPARE(loaded_colour(path), RED);
        write_file(path, T0, BLUE); // new bytes, same time: the cached image stands
        QCOMPARE(loaded_colour(path), RED);
        QCOMPARE(loaded_colour(path), RED);
        write_file(path, T0.addSecs(1), BLUE);
        QCOMPARE(loaded_colour(path), BLUE);
    }

    void two_spellings_of_a_path_are_two_entries() {
        const QString path = _dir.filePath("spelled.png");
        const QString other = _dir.path() + "/./spelled.png";
        write_file(path, T0, RED);
        QCOMPARE(loaded_colour(path), RED);
        write_file(path, T0, BLUE);
        QCOMPARE(loaded_colour(other), BLUE);
        QCOMPARE(loaded_colour(path), RED);
    }

    void failed_load_leaves_the_cache_unchanged() {
        const QString path = _dir.filePath("flaky.png");
        write_file(path, T0, RED);
        QCOMPARE(loaded_colour(path), RED);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("garbage");
            f.close();
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(T0.addSecs(5), QFileDevice::FileModificationTime));
        }
        QVERIFY_THROWS_EXCEPTION(image_io::ImageError, builders::load_overlay_image(path));
        write_file(path, T0, BLUE); // back to the time of the cached entry
        QCOMPARE(loaded_colour(path), RED);
    }

    void vanished_file_names_the_path() {
        const QString path = _dir.filePath("vanishing.png");
        write_file(path, T0, RED);
        QVERIFY(QFile::remove(path));
        try {
            builders::load_overlay_image(path);
            QFAIL("no error");
        } catch (const image_io::ImageError& e) {
            QVERIFY2(QString(e.what()).startsWith(path + ": "), e.what());
        }
    }

    void concurrent_loads_all_succeed() {
        const QString a = _dir.filePath("a.png"), b = _dir.filePath("b.png");
        write_file(a, T0, RED);
        write_file(b, T0, BLUE);
        std::atomic<int> right{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 25; ++i) {
                    const bool even = i % 2 == 0;
                    if (loaded_colour(even ? a : b) == (even ? RED : BLUE)) ++right;
                }
            });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(right.load(), 100);
    }
};

TESSARIN_TEST_MAIN(TestEngineCache)
#include "tst_engine_cache.moc"
