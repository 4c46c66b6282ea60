// SPDX-License-Identifier: MIT
#include "batch/batch_worker.h"

#include "app/i18n.h"
#include "batch/name_claims.h"
#include "batch/tasks.h"
#include "imageio/image_io.h"
#include "imageio/vips_include.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <cxxabi.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace tasks {

int pool_size(int logical_processors) {
    return std::min(4, std::max(1, logical_processors));
}

} // namespace tasks

namespace {

// What a pool thread hands back: every submitted job delivers exactly one, started or not.
struct Outcome {
    bool started = false;
    tasks::JobResult result;
};

// Outcomes in the order the jobs finish. Storage is allocated up front, so delivering never
// throws and the worker can never wait for an outcome that got lost.
class CompletionQueue {
public:
    explicit CompletionQueue(int size) : _outcomes(size_t(size)) { _order.reserve(size_t(size)); }

    void deliver(int idx, Outcome outcome) noexcept {
        std::lock_guard lock(_mutex);
        _outcomes[size_t(idx)] = std::move(outcome);
        _order.push_back(idx);
        _ready.notify_one();
    }

    // Blocks until one more job has delivered; returns its index.
    int next() {
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [this] { return _taken < _order.size(); });
        return _order[_taken++];
    }

    Outcome& outcome(int idx) { return _outcomes[size_t(idx)]; }

private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::vector<Outcome> _outcomes;
    std::vector<int> _order;
    size_t _taken = 0;
};

// libvips settings for the length of a run, the previous ones restored after it (the preview
// shares the library). The threads of all jobs together should not outnumber the cores, and the
// operation cache is off: no two files of a run share an operation, so it would only hold on to
// decoded images.
class VipsRunSettings {
public:
    VipsRunSettings(int logical, int workers)
        : _concurrency(vips_concurrency_get()), _cache_max(vips_cache_get_max()) {
        vips_concurrency_set(std::max(1, logical / workers));
        vips_cache_set_max(0);
    }
    ~VipsRunSettings() {
        vips_concurrency_set(_concurrency);
        vips_cache_set_max(_cache_max);
    }

private:
    const int _concurrency;
    const int _cache_max;
};

QString _describe(const std::exception& e) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
    QString kind = QString::fromUtf8(status == 0 ? name.get() : typeid(e).name());
    kind.remove(QStringLiteral("__cxx11::"));
    return kind + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

} // namespace

BatchWorker::BatchWorker(QStringList files, OverlayParams params, tasks::OutputOptions opts,
                         QObject* parent)
    : QThread(parent), _files(std::move(files)), _params(std::move(params)),
      _opts(std::move(opts)) {}

namespace {

QStringList _sources(const std::vector<run_plan::PlannedFile>& planned) {
    QStringList sources;
    for (const run_plan::PlannedFile& f : planned)
        sources << f.source;
    return sources;
}

} // namespace

BatchWorker::BatchWorker(std::vector<run_plan::PlannedFile> planned, OverlayParams params,
                         tasks::OutputOptions opts, QObject* parent)
    : QThread(parent), _files(_sources(planned)), _planned(std::move(planned)),
      _params(std::move(params)), _opts(std::move(opts)) {}

BatchWorker::~BatchWorker() {
    cancel();
    wait();
}

void BatchWorker::run() {
    int success = 0;
    QStringList errors;
    try {
        std::filesystem::create_directories(std::filesystem::path(_opts.out_dir.toStdU16String()));
        _run_pool(success, errors);
    } catch (const std::exception& e) {
        errors << i18n::tr(QStringLiteral("log_batch_err")) + _describe(e);
    } catch (...) {
        errors << i18n::tr(QStringLiteral("log_batch_err")) + QStringLiteral("unknown error");
    }
    emit sig_finished(int(_files.size()), success, errors);
}

void BatchWorker::_run_pool(int& success, QStringList& errors) {
    image_io::init_vips();
    const int total = int(_files.size());
    const int logical = QThread::idealThreadCount();
    const int workers = tasks::pool_size(logical);
    CompletionQueue finished(total);
    NameClaims claims(_files);
    const VipsRunSettings vips_settings(logical, workers);
    // Declared last: its destructor waits for running jobs before the queue and claims go.
    QThreadPool pool;
    pool.setMaxThreadCount(workers);

    int submitted = 0;
    for (; submitted < total && !_cancel.load(); ++submitted) {
        pool.start([this, idx = submitted, &finished, &claims] {
            // A job not yet started when the run is cancelled is dropped here.
            if (_cancel.load()) return finished.deliver(idx, {});
            const QString& src = _files[idx];
            finished.deliver(
                idx, {true, _planned.empty()
                                ? tasks::process_one_file(src, _params, _opts, idx + 1, &claims)
                                : tasks::process_planned_file(src, _params, _opts,
                                                              _planned[idx].target)});
        });
    }

    for (int done = 0, received = 0; received < submitted; ++received) {
        const int idx = finished.next();
        const Outcome& outcome = finished.outcome(idx);
        if (!outcome.started) continue;
        const tasks::JobResult& result = outcome.result;
        const QString name = QFileInfo(_files[idx]).fileName();
        emit sig_result(_planned.empty() ? idx + 1 : _planned[size_t(idx)].seq, _files[idx],
                        result.ok, result.text);
        if (!result.ok) {
            errors << result.text;
            emit sig_log(i18n::tr(QStringLiteral("log_fail"), result.text));
        } else if (result.text.startsWith(tasks::SKIPPED_PREFIX)) {
            emit sig_log(i18n::tr(QStringLiteral("log_skip"), name));
        } else {
            ++success;
            emit sig_log(i18n::tr(QStringLiteral("log_ok"), name));
        }
        emit sig_progress(++done, total, name);
    }
}
