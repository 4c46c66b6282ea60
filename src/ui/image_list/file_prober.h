// SPDX-License-Identifier: MIT
// Reads the headers of newly listed files on a thread of its own, once per file, and hands the
// results back to the GUI thread in batches, so that adding thousands of paths never waits for
// the disk. Capture dates are read the same way, only when asked (the sort by date taken).
#pragma once

#include "preview/preview_engine.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <deque>

class FileProber : public QObject {
    Q_OBJECT
public:
    using Result = QPair<QString, preview_engine::Probe>;
    // When the photo was taken; invalid when nothing tells.
    using Dated = QPair<QString, QDateTime>;

    explicit FileProber(QObject* parent = nullptr);
    // Waits for the file being probed; the rest of the queue is dropped.
    ~FileProber() override;

    // Queues the paths, in order, behind any still waiting. Never blocks.
    void probe(const QStringList& paths);
    // Queues the paths for their capture dates, likewise.
    void probe_dates(const QStringList& paths);
    // Drops what still waits (the list was cleared).
    void drop_waiting();

signals:
    // In the order requested; a path whose record is gone by now is simply not found.
    void sig_probed(const QList<FileProber::Result>& results);
    void sig_dated(const QList<FileProber::Dated>& results);

private:
    // The paths of one call, shared with the caller's list: queueing 100,000 copies nothing.
    struct Job {
        QStringList paths;
        bool date; // the capture dates rather than the headers
        qsizetype next = 0;
    };
    void _queue(const QStringList& paths, bool date);
    void _run();

    QMutex _mutex;
    std::deque<Job> _waiting; // under _mutex
    bool _busy = false;   // under _mutex: a task is running or queued
    std::atomic<bool> _closing{false};
    QThreadPool _pool;
};
