// SPDX-License-Identifier: MIT
#include "ui/thumb_loader.h"

#include "base/thread_priority.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

ThumbLoader::ThumbLoader(QObject* parent, Maker make)
    : QThread(parent), _threads(max_threads()),
      _make(make ? std::move(make) : [](const QString& path) {
          return std::optional(thumbs::make_thumbs_or_throw(path));
      }) {
    // Queued into the GUI thread, so it runs after stop() has set the flag.
    connect(this, &QThread::finished, this, [this] {
        if (_detached) deleteLater();
    });
}

ThumbLoader::~ThumbLoader() {
    _running = false;
    _q.wake_all();
    wait();
    _joined();
}

void ThumbLoader::request(const QStringList& paths, int gen) {
    for (const QString& path : paths)
        _q.push({gen, path});
}

int ThumbLoader::bump_gen() {
    return ++_gen;
}

void ThumbLoader::stop() {
    _running = false;
    // An idle loop then notices at once rather than after its 0.2 s wait.
    _q.wake_all();
    if (wait(1500)) return _joined();
    // Destroying a running QThread aborts the process: let the thread finish on its own.
    _detached = true;
    setParent(nullptr);
}

int ThumbLoader::max_threads() {
    // Decoding is most of the work and libvips spreads little of a small decode over cores.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

void ThumbLoader::set_threads(int n) {
    _threads = std::clamp(n, 1, max_threads());
}

void ThumbLoader::run() {
    std::vector<std::thread> helpers;
    for (int i = 1; i < max_threads(); ++i)
        helpers.emplace_back([this, i] { _serve(i); });
    _serve(0);
    for (std::thread& t : helpers)
        t.join();
    _ended.store(true, std::memory_order_release);
}

void ThumbLoader::_serve(int index) {
    thread_priority::give_way();
    while (_running) {
        if (index >= _threads) {
            QThread::msleep(100);
            continue;
        }
        const std::optional<Request> req = _q.pop(200);
        if (!req || req->gen != _gen) continue;
        std::optional<thumbs::ThumbPair> pair;
        QString error;
        try {
            pair = _make(req->path);
        } catch (const std::exception& e) {
            // One bad file must not end the thread; its card shows why it has no thumbnail.
            error = QString::fromUtf8(e.what());
        }
        if (req->gen != _gen) continue;
        if (pair)
            emit thumb_ready(req->path, pair->sharp, pair->blurred);
        else
            emit thumb_failed(req->path, error);
    }
}
