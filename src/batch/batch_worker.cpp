// SPDX-License-Identifier: MIT
#include "batch/batch_worker.h"

#include "batch/job.h"
#include "batch/job_target.h"
#include "batch/name_claims.h"
#include "batch/output_folder.h"
#include "batch/output_path.h"
#include "batch/staged_file.h"
#include "base/thread_priority.h"
#include "engine/context.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace {

// Outcomes in the order the jobs finish. Storage is allocated up front, so delivering never
// throws and the worker can never wait for an outcome that got lost.
class CompletionQueue {
public:
    explicit CompletionQueue(int size) : _outcomes(size_t(size)) { _order.reserve(size_t(size)); }

    void deliver(int idx, JobOutcome outcome) noexcept {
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

    const JobOutcome& outcome(int idx) const { return _outcomes[size_t(idx)]; }

private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::vector<JobOutcome> _outcomes;
    std::vector<int> _order;
    size_t _taken = 0;
};

QString _describe(const std::exception& e) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
    QString kind = QString::fromUtf8(status == 0 ? name.get() : typeid(e).name());
    kind.remove(QStringLiteral("__cxx11::"));
    return kind + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

// A planned file's folder is in its target already.
std::vector<SourceFile> _sources(const std::vector<run_plan::PlannedFile>& planned) {
    std::vector<SourceFile> sources;
    for (const run_plan::PlannedFile& f : planned)
        sources.push_back({f.source, {}});
    return sources;
}

// Every folder the run writes to: a killed run may have left staged files in any of them.
QSet<QString> _output_folders(const std::vector<SourceFile>& files,
                              const std::vector<run_plan::PlannedFile>& planned,
                              const output_options::OutputOptions& opts) {
    QSet<QString> folders{opts.out_dir};
    for (const run_plan::PlannedFile& f : planned)
        if (f.target) folders.insert(QFileInfo(*f.target).path());
    if (planned.empty() && opts.keep_structure) {
        for (const SourceFile& f : files) {
            try {
                folders.insert(output_path::output_folder(opts, f.subfolder));
            } catch (const std::runtime_error&) {
                // The photo's own job reports the folder.
            }
        }
    }
    return folders;
}

} // namespace

BatchWorker::BatchWorker(QStringList files, OverlayParams params, output_options::OutputOptions opts,
                         QObject* parent)
    : BatchWorker(source_file::loose(files), std::move(params), std::move(opts), parent) {}

BatchWorker::BatchWorker(std::vector<SourceFile> files, OverlayParams params,
                         output_options::OutputOptions opts, QObject* parent)
    : QThread(parent), _files(std::move(files)), _params(std::move(params)),
      _opts(std::move(opts)) {}

BatchWorker::BatchWorker(std::vector<run_plan::PlannedFile> planned, OverlayParams params,
                         output_options::OutputOptions opts, QObject* parent)
    : QThread(parent), _files(_sources(planned)), _planned(std::move(planned)),
      _params(std::move(params)), _opts(std::move(opts)) {}

BatchWorker::~BatchWorker() {
    cancel();
    wait();
}

void BatchWorker::run() {
    // The pool's threads and their libvips workers start from this one and inherit it.
    if (thread_priority::workers_give_way()) thread_priority::give_way();
    RunSummary summary;
    summary.total = int(_files.size());
    const QDateTime started = QDateTime::currentDateTime();
    try {
        summary.run_error = output_folder::prepare(_opts.out_dir);
        if (summary.run_error.isEmpty()) {
            for (const QString& folder : _output_folders(_files, _planned, _opts))
                StagedFile::remove_stale(folder, started);
            _run_pool(summary);
        }
    } catch (const std::exception& e) {
        summary.run_error = _describe(e);
    } catch (...) {
        summary.run_error = QStringLiteral("unknown error");
    }
    // Files the run never reached are not processed, so the counts always add up to the total.
    summary.cancelled = summary.total - summary.written - summary.skipped - summary.failed;
    tsan_sync::handed_over(this);
    emit sig_finished(summary);
}

void BatchWorker::_run_pool(RunSummary& summary) {
    const int total = int(_files.size());
    const int workers = engine::Context::limits().job_threads;
    CompletionQueue finished(total);
    NameClaims claims(source_file::paths(_files));
    // Declared last: its destructor waits for running jobs before the queue and claims go.
    QThreadPool pool;
    pool.setMaxThreadCount(workers);

    int submitted = 0;
    for (; submitted < total && !_cancel.load(); ++submitted) {
        pool.start([this, idx = submitted, &finished, &claims] {
            // libvips' shared workers serve whoever asks: some were started at the normal
            // priority by the window's own threads.
            if (thread_priority::workers_give_way())
                thread_priority::give_way_threads_named("libvips worker");
            const QString& src = _files[size_t(idx)].path;
            const auto own = _own.find(src);
            const OverlayParams& params = own == _own.end() ? _params : own->second;
            if (_planned.empty()) {
                ClaimedTarget target(src, _opts, idx + 1, claims, _files[size_t(idx)].subfolder);
                return finished.deliver(
                    idx, job::run_job(idx + 1, src, params, _opts, target, _cancel));
            }
            const run_plan::PlannedFile& planned = _planned[size_t(idx)];
            PlannedTarget target(planned.target, _opts);
            finished.deliver(idx, job::run_job(planned.seq, src, params, _opts, target, _cancel));
        });
    }
    summary.cancelled = total - submitted;

    for (int done = 0, received = 0; received < submitted; ++received) {
        const JobOutcome& outcome = finished.outcome(finished.next());
        switch (outcome.status) {
        case JobStatus::Cancelled:
            ++summary.cancelled;
            continue;
        case JobStatus::Written:
            ++summary.written;
            break;
        case JobStatus::Skipped:
            ++summary.skipped;
            break;
        case JobStatus::Failed:
            ++summary.failed;
            summary.failures << outcome;
            break;
        }
        tsan_sync::handed_over(this);
        emit sig_outcome(outcome);
        emit sig_progress(++done, total, QFileInfo(outcome.source).fileName());
    }
}
