// SPDX-License-Identifier: MIT
#include "testutil.h"
#include "testutil_fixtures.h"
#include "testutil_thumbs.h"
#include "ui/thumb_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

using testutil::FakeMaker;

// The loader emits on its own thread, and a QSignalSpy on it would append there while the test
// reads it. The relay passes each signal on through the test thread's event loop, as the strip
// receives them.
class Relay : public QObject {
    Q_OBJECT
public:
    explicit Relay(ThumbLoader* loader) {
        connect(loader, &ThumbLoader::thumb_ready, this, &Relay::thumb_ready, Qt::QueuedConnection);
    }
signals:
    void thumb_ready(const QString& path, const QByteArray& sharp, const QByteArray& blurred);
};

QStringList paths_of(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

class TestThumbLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // Real decoding: a file that is no image yields no signal and does not stop the loader.
    void bad_file_is_skipped() {
        const QString fake = _dir.filePath("fake.jpg");
        const QString good = _dir.filePath("good.png");
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an image at all\n");
        f.close();
        QVERIFY(testutil::write_fixture(good, 200, 100));

        ThumbLoader loader;
        Relay relay(&loader);
        QSignalSpy spy(&relay, &Relay::thumb_ready);
        loader.start();
        const int gen = loader.bump_gen();
        loader.request({fake, good}, gen);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), good);
        QVERIFY(spy.at(0).at(1).toByteArray().startsWith("\x89PNG"));
        QVERIFY(spy.at(0).at(2).toByteArray().startsWith("\x89PNG"));
        loader.stop();
    }

    void served_in_request_order() {
        FakeMaker fake;
        ThumbLoader loader(nullptr, fake.maker());
        Relay relay(&loader);
        QSignalSpy spy(&relay, &Relay::thumb_ready);
        // One thread: with more, pairs started in order may finish in any order.
        loader.set_threads(1);
        const int gen = loader.bump_gen();
        // Twice the same path is made twice: the queue does not look for duplicates.
        loader.request({"c", "a", "b", "a"}, gen);
        loader.start();
        QTRY_COMPARE(spy.count(), 4);
        QCOMPARE(paths_of(spy), (QStringList{"c", "a", "b", "a"}));
        QCOMPARE(spy.at(1).at(1).toByteArray(), QByteArray("a"));
        loader.stop();
    }

    void stale_requests_are_never_opened() {
        FakeMaker fake;
        ThumbLoader loader(nullptr, fake.maker());
        Relay relay(&loader);
        QSignalSpy spy(&relay, &Relay::thumb_ready);
        const int first = loader.bump_gen();
        QCOMPARE(first, 1);
        loader.request({"a", "b"}, first);
        const int second = loader.bump_gen();
        QCOMPARE(second, 2);
        loader.request({"c"}, second);
        loader.start();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(paths_of(spy), QStringList{"c"});
        QCOMPARE(fake.seen(), QStringList{"c"});
        loader.stop();
    }

    void pair_gone_stale_while_made_is_not_emitted() {
        FakeMaker fake;
        fake.gate = "slow";
        ThumbLoader loader(nullptr, fake.maker());
        loader.set_threads(1); // "queued" waits behind "slow"
        Relay relay(&loader);
        QSignalSpy spy(&relay, &Relay::thumb_ready);
        loader.start();
        const int gen = loader.bump_gen();
        loader.request({"slow", "queued"}, gen);
        QVERIFY(fake.entered.tryAcquire(1, 5000));
        loader.request({"next"}, loader.bump_gen());
        fake.release.release();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(paths_of(spy), QStringList{"next"});
        QCOMPARE(fake.seen(), (QStringList{"slow", "next"}));
        loader.stop();
    }

    void stop_on_idle_loader_is_prompt() {
        ThumbLoader loader;
        loader.start();
        QTRY_VERIFY(loader.isRunning());
        QElapsedTimer clock;
        clock.start();
        loader.stop();
        QVERIFY(loader.isFinished());
        // Well under the 1500 ms limit: the idle loop noticed the stop.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    // A loader still making a pair when the wait runs out must not be destroyed with its
    // parent; it leaves the parent and deletes itself when its thread ends.
    void busy_loader_outlives_its_parent() {
        FakeMaker fake;
        fake.gate = "slow";
        auto parent = std::make_unique<QObject>();
        QPointer<ThumbLoader> loader = new ThumbLoader(parent.get(), fake.maker());
        loader->start();
        loader->request({"slow"}, loader->bump_gen());
        QVERIFY(fake.entered.tryAcquire(1, 5000));
        loader->stop();
        QVERIFY(loader);
        QVERIFY(loader->isRunning());
        QCOMPARE(loader->parent(), nullptr);
        parent.reset();
        QVERIFY(loader);
        fake.release.release();
        QTRY_VERIFY(!loader);
    }

private:
    QTemporaryDir _dir;
};

TESSARIN_TEST_MAIN(TestThumbLoader)
#include "tst_thumb_loader.moc"
