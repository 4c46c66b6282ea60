// SPDX-License-Identifier: MIT
// The strip's background thread: makes thumbnail pairs in request order and drops every request
// of an older generation, both before decoding it and before delivering its result. It serves
// the queue with up to `MAX_THREADS` threads, as many as set_threads allows; pairs then come in
// roughly, not strictly, the order asked.
#pragma once

#include "base/blocking_queue.h"
#include "preview/thumbs.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

class ThumbLoader : public QThread {
    Q_OBJECT
public:
    // Makes one pair on the loader thread; empty or an exception on failure.
    using Maker = std::function<std::optional<thumbs::ThumbPair>(const QString& path)>;

    // Not started here; the owner calls start(). Without `make`, thumbs::make_thumbs_or_throw at
    // THUMB_SIZE.
    explicit ThumbLoader(QObject* parent = nullptr, Maker make = {});
    // Waits for the thread: at once when idle, else until the pair it is making is done.
    ~ThumbLoader() override;

    // Queues one request per path, in order, under `gen`. Never blocks.
    void request(const QStringList& paths, int gen);
    // Makes every queued request stale; returns the new generation.
    int bump_gen();
    int generation() const { return _gen; }
    // Threads that take requests from now on, 1 to MAX_THREADS (the default).
    void set_threads(int n);
    static int max_threads();
    // Ends the thread, waiting at most 1500 ms. A thread still making a pair then is detached
    // from its parent and deletes its object once it has finished.
    void stop();

signals:
    void thumb_ready(const QString& path, const QByteArray& sharp, const QByteArray& blurred);
    // No pair could be made; `error` is the exception's text, empty when there was none.
    void thumb_failed(const QString& path, const QString& error);

protected:
    void run() override;

private:
    // One thread's loop; thread `index` rests while set_threads allows fewer.
    void _serve(int index);

    struct Request {
        int gen = 0;
        QString path;
    };

    // QThread::wait() joins inside Qt, out of ThreadSanitizer's sight: run() sets this last and
    // the owner reads it after every successful wait, which shows the tool that the thread's
    // work happens before the object's memory is freed or reused.
    void _joined() const { (void)_ended.load(std::memory_order_acquire); }

    BlockingQueue<Request> _q;
    std::atomic<int> _gen{0};
    std::atomic<bool> _running{true};
    std::atomic<int> _threads;
    std::atomic<bool> _ended{false};
    Maker _make;
    bool _detached = false; // GUI thread only
};
