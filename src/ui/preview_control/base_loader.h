// SPDX-License-Identifier: MIT
// Decodes and reduces preview bases on a thread of its own. The newest request wins: one base
// is made at a time and a request waiting for the thread is replaced by a newer one, so stepping
// quickly through thirty photos costs two decodes, not thirty. Prefetches are served only while
// no request waits.
#pragma once

#include "preview/preview_engine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class BaseLoader : public QObject {
    Q_OBJECT
public:
    struct Result {
        QString path;
        std::optional<file_id::FileStamp> stamp; // as stat'ed before decoding
        preview_engine::Base base;               // null picture on failure
        QString error;
    };
    // Makes one base on the loader's thread; throws std::exception on failure.
    using Maker = std::function<preview_engine::Base(const QString& path)>;

    // Without `make`, preview_engine::load_base_sized at `max_side`.
    explicit BaseLoader(int max_side, QObject* parent = nullptr, Maker make = {});
    // Waits for the base being made; nothing waiting is made.
    ~BaseLoader() override;

    // Makes `path` next, replacing a request that still waits.
    void request(const QString& path);
    // Makes these, in order, whenever nothing else waits; replaces earlier prefetches.
    void prefetch(const QStringList& paths);
    // Forgets every waiting request and prefetch.
    void drop_waiting();
    // Nothing is being made or waits.
    bool idle();

signals:
    // Every base made, also one no longer wanted: the receiver decides whether to show it.
    void sig_loaded(const BaseLoader::Result& result);

private:
    void _start_locked();
    void _run();
    // On the GUI thread: emits what the loader's thread has made.
    Q_INVOKABLE void _deliver();

    Maker _make;
    // A std::mutex rather than a QMutex: the thread checker sees it, so the bases handed over
    // through it are not reported as races.
    std::mutex _mutex;
    std::optional<QString> _wanted; // under _mutex
    QStringList _prefetch;          // under _mutex
    bool _busy = false;             // under _mutex
    std::deque<Result> _made;       // under _mutex, not yet delivered
    std::atomic<bool> _closing{false};
    QThreadPool _pool;
};
