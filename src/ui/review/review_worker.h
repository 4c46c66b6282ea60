// SPDX-License-Identifier: MIT
// The review's background work: the names of every photo as the run will resolve them, and each
// photo rendered small through the preview's route with its warnings. The photos in view go
// first, then the rest in list order, so that every warning is known without scrolling.
#pragma once

#include "app/review_notes.h"
#include "batch/planned_names.h"
#include "model/output_options.h"
#include "model/overlay_params.h"
#include "preview/preview_engine.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <vector>

class ReviewWorker : public QObject {
    Q_OBJECT
public:
    // A run as Start would make it now.
    struct Job {
        std::vector<SourceFile> files;    // in list order
        std::vector<OverlayParams> layers; // each photo's own, in list order
        std::vector<char> adjusted;        // whether a photo has settings of its own; may be empty
        output_options::OutputOptions opts;
        int side = 176; // the pictures fit side x side
    };
    struct Rendered {
        int row = 0;
        preview_engine::Picture picture; // null when unreadable or failed
        QStringList warnings;
        bool unreadable = false;
    };

    explicit ReviewWorker(Job job, QObject* parent = nullptr);
    // Stops: the photos being rendered are finished, nothing more is started.
    ~ReviewWorker() override;

    void start();
    // Rows [first, last] are in view: they are rendered before the others.
    void focus(int first, int last);
    // Renders a row again, its picture having been let go.
    void again(int row);
    // Nothing is being done or waiting.
    bool idle() const;
    // The layers a row is drawn with.
    const OverlayParams& layers(int row) const { return _job.layers[size_t(row)]; }

signals:
    // Every photo's name and what the duplicate policy does with it, in list order.
    void sig_named(const std::vector<planned_names::Named>& names);
    void sig_rendered(const ReviewWorker::Rendered& rendered);

private:
    // The next row to render, or -1 for none; marks it taken.
    int _take();
    void _loop();
    // Starts loops up to the pool's size while rows wait.
    void _spawn();

    const Job _job;
    review_notes::Warnings _warnings;
    mutable QMutex _mutex;
    std::vector<bool> _taken; // under _mutex
    int _first = 0, _last = -1; // under _mutex: the rows in view
    int _next = 0;              // under _mutex: the first row not yet taken in list order
    int _loops = 0;             // under _mutex: loops running
    bool _naming = false;       // under _mutex
    std::atomic<bool> _stop{false};
    QThreadPool _pool;
};
