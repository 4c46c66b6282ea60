// SPDX-License-Identifier: MIT
#include "batch/job.h"

#include "batch/staged_file.h"
#include "engine/processor.h"
#include "imageio/image_encode.h"
#include "imageio/image_formats.h"
#include "imageio/image_io.h"
#include "imageio/photo_facts.h"
#include "imageio/source_tap.h"
#include "imageio/vips_glue.h"
#include "model/tokens.h"

#include <QFile>
#include <exception>
#include <memory>

namespace job {
namespace {

struct Failure {
    FailureKind kind;
    QString detail;
};

// Messages end in a newline and may span lines; a log line must not.
QString _one_line(const QString& message) {
    return message.trimmed().replace(u'\n', QStringLiteral("; "));
}

// Where a failure is charged: the output file's own writes first, then the source's pixels,
// then whichever step was running.
struct Blame {
    const QString& source;
    const SourceTap* tap = nullptr;
    bool sink_failed = false;

    FailureKind kind(FailureKind running) const {
        if (sink_failed) return FailureKind::Write;
        if (tap && tap->failed()) return FailureKind::Decode;
        return running;
    }

    template <typename F> auto at(FailureKind running, F&& step) const -> decltype(step()) {
        try {
            return step();
        } catch (const Failure&) {
            throw;
        } catch (const vips::VError& e) {
            const FailureKind k = kind(running);
            const QString text = vips_glue::error_text(e);
            // The decoders name the file in their messages; libvips' own text does not.
            throw Failure{k, k == FailureKind::Decode ? source + QStringLiteral(": ") + text
                                                      : _one_line(text)};
        } catch (const std::exception& e) {
            throw Failure{kind(running), _one_line(QString::fromUtf8(e.what()))};
        } catch (...) {
            throw Failure{kind(running), QStringLiteral("unknown error")};
        }
    }
};

bool _is_jpeg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return image_formats::sniff(file.read(16)) == image_formats::Format::Jpeg;
}

// The layers with their tokens filled in from this photo; as given when no text has a brace.
OverlayParams _with_tokens(const OverlayParams& params, int seq, const QString& source,
                           const vips::VImage& decoded) {
    if (!tokens::has_tokens(params)) return params;
    return tokens::expand_params(params,
                                 tokens::values_for(source, seq, photo_facts::of_image(decoded)));
}

// The source read as the encoder pulls it, so a large photo is never whole in memory.
std::unique_ptr<StagedFile> _render_streamed(int seq, const QString& source,
                                             const OverlayParams& params,
                                             const tasks::OutputOptions& opts,
                                             const Reservation& r) {
    auto staged = Blame{source}.at(FailureKind::Write,
                                   [&] { return std::make_unique<StagedFile>(opts.out_dir); });
    SourceTap tap;
    Blame blame{source, &tap};
    const vips::VImage decoded =
        blame.at(FailureKind::Decode, [&] { return image_io::open_sequential(source); });
    vips::VImage composite = blame.at(FailureKind::Render, [&] {
        const vips::VImage out = processor::process_for_output(
            tap.wrap(decoded), _with_tokens(params, seq, source, decoded),
            image_encode::keeps_alpha(r.ext));
        return opts.keep_metadata ? vips_glue::with_source_metadata(out, decoded, opts.strip_gps)
                                  : out;
    });
    blame.at(FailureKind::Encode, [&] {
        image_encode::encode_image_to(composite, r.ext, opts.quality, opts.keep_metadata,
                                      [&](const char* data, qsizetype size) {
                                          try {
                                              staged->append(data, size);
                                          } catch (...) {
                                              blame.sink_failed = true;
                                              throw;
                                          }
                                      });
    });
    composite = vips::VImage();
    Blame{source}.at(FailureKind::Write, [&] { staged->finish(); });
    return staged;
}

// The source decoded whole first, by the decoder that tolerates what libjpeg merely warns about.
std::unique_ptr<StagedFile> _render_whole(int seq, const QString& source,
                                          const OverlayParams& params,
                                          const tasks::OutputOptions& opts, const Reservation& r) {
    const Blame blame{source};
    auto staged =
        blame.at(FailureKind::Write, [&] { return std::make_unique<StagedFile>(opts.out_dir); });
    const vips::VImage decoded =
        blame.at(FailureKind::Decode, [&] { return image_io::decode_image(source); });
    const vips::VImage composite = blame.at(FailureKind::Render, [&] {
        const vips::VImage out =
            processor::process_image(decoded, _with_tokens(params, seq, source, decoded));
        return opts.keep_metadata ? vips_glue::with_source_metadata(out, decoded, opts.strip_gps)
                                  : out;
    });
    const QByteArray bytes = blame.at(FailureKind::Encode, [&] {
        return image_encode::encode_image(composite, r.ext, opts.quality, opts.keep_metadata);
    });
    blame.at(FailureKind::Write, [&] {
        staged->append(bytes.constData(), bytes.size());
        staged->finish();
    });
    return staged;
}

std::unique_ptr<StagedFile> _render(int seq, const QString& source, const OverlayParams& params,
                                    const tasks::OutputOptions& opts, const Reservation& r) {
    try {
        return _render_streamed(seq, source, params, opts, r);
    } catch (const Failure& f) {
        if (f.kind != FailureKind::Decode || !_is_jpeg(source)) throw;
    }
    return _render_whole(seq, source, params, opts, r);
}

} // namespace

JobOutcome run_job(int seq, const QString& source, const OverlayParams& params,
                   const tasks::OutputOptions& opts, JobTarget& target,
                   const std::atomic_bool& cancel) noexcept {
    JobOutcome outcome;
    outcome.seq = seq;
    outcome.source = source;
    if (cancel.load()) {
        outcome.status = JobStatus::Cancelled;
        return outcome;
    }
    std::optional<Reservation> reserved;
    try {
        reserved = Blame{source}.at(FailureKind::Write, [&] { return target.reserve(); });
        if (!reserved) {
            outcome.status = JobStatus::Skipped;
            return outcome;
        }
        const std::unique_ptr<StagedFile> staged = _render(seq, source, params, opts, *reserved);
        const std::optional<QString> placed =
            Blame{source}.at(FailureKind::Write, [&] { return target.place(*staged, *reserved); });
        outcome.status = placed ? JobStatus::Written : JobStatus::Skipped;
        if (placed) outcome.target = *placed;
        return outcome;
    } catch (const Failure& f) {
        outcome.kind = f.kind;
        outcome.detail = f.detail;
    } catch (const std::exception& e) {
        // Only the bookkeeping between the steps, allocation, can get here.
        outcome.kind = FailureKind::Write;
        outcome.detail = _one_line(QString::fromUtf8(e.what()));
    }
    if (reserved) target.release(*reserved);
    return outcome;
}

} // namespace job
