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

#include <QFileInfo>
#include <exception>
#include <memory>
#include <optional>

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

// A reduced photo gets its layers at the preview's scale: reduced width over full width.
double _render_scale(const vips::VImage& image, QSize full) {
    return image.width() == full.width() ? 1.0 : static_cast<double>(image.width()) / full.width();
}

// The layers with their tokens filled in from this photo; as given when no text has a brace.
// The size tokens give the photo's full size, also when the output is reduced.
OverlayParams _with_tokens(const OverlayParams& params, int seq, const QString& source,
                           const vips::VImage& decoded, QSize full) {
    if (!tokens::has_tokens(params)) return params;
    tokens::PhotoFacts facts = photo_facts::of_image(decoded);
    facts.size = full;
    return tokens::expand_params(params, tokens::values_for(source, seq, facts));
}

// The composite's header as the output carries it: the source's metadata when kept, the
// copyright and artist either way.
vips::VImage _with_metadata(const vips::VImage& composite, const vips::VImage& decoded,
                            const output_options::OutputOptions& opts) {
    const photo_metadata::Rights rights{opts.copyright, opts.artist};
    if (opts.keep_metadata)
        return vips_glue::with_source_metadata(composite, decoded, opts.strip_gps, rights);
    return rights.empty() ? composite : vips_glue::with_rights_alone(composite, rights);
}

// Whether the encoder writes the header's metadata; without, it writes pixels alone.
bool _writes_metadata(const output_options::OutputOptions& opts) {
    return opts.keep_metadata || !opts.copyright.isEmpty() || !opts.artist.isEmpty();
}

using image_formats::Format;

// The source read as the encoder pulls it, so a large photo is never whole in memory.
void _render_streamed(int seq, const QString& source, std::optional<Format> format,
                      const OverlayParams& params, const output_options::OutputOptions& opts,
                      const Reservation& r, StagedFile& staged) {
    SourceTap tap;
    Blame blame{source, &tap};
    const image_io::Reduced opened = blame.at(FailureKind::Decode, [&] {
        if (opts.resize.is_none()) {
            const vips::VImage image = image_io::open_sequential(source, format);
            return image_io::Reduced{image, {image.width(), image.height()}};
        }
        return image_io::open_resized(source, opts.resize, format);
    });
    const vips::VImage& decoded = opened.image;
    vips::VImage composite = blame.at(FailureKind::Render, [&] {
        const vips::VImage out = processor::process_for_output(
            tap.wrap(decoded), _with_tokens(params, seq, source, decoded, opened.full_size),
            image_encode::keeps_alpha(r.ext), _render_scale(decoded, opened.full_size));
        return _with_metadata(out, decoded, opts);
    });
    blame.at(FailureKind::Encode, [&] {
        image_encode::encode_image_to(composite, r.ext, opts.quality, _writes_metadata(opts),
                                      [&](const char* data, qsizetype size) {
                                          try {
                                              staged.append(data, size);
                                          } catch (...) {
                                              blame.sink_failed = true;
                                              throw;
                                          }
                                      });
    });
    composite = vips::VImage();
    Blame{source}.at(FailureKind::Write, [&] { staged.finish(); });
}

// The source decoded whole first, by the decoder that tolerates what libjpeg merely warns about.
void _render_whole(int seq, const QString& source, const OverlayParams& params,
                   const output_options::OutputOptions& opts, const Reservation& r, StagedFile& staged) {
    const Blame blame{source};
    const vips::VImage whole =
        blame.at(FailureKind::Decode, [&] { return image_io::decode_image(source); });
    const QSize full(whole.width(), whole.height());
    const vips::VImage decoded = blame.at(FailureKind::Decode, [&] {
        return image_io::reduce_to(whole, resize_spec::target_size(opts.resize, full));
    });
    const vips::VImage composite = blame.at(FailureKind::Render, [&] {
        const vips::VImage out =
            processor::process_image(decoded, _with_tokens(params, seq, source, decoded, full),
                                     _render_scale(decoded, full));
        return _with_metadata(out, decoded, opts);
    });
    const QByteArray bytes = blame.at(FailureKind::Encode, [&] {
        return image_encode::encode_image(composite, r.ext, opts.quality, _writes_metadata(opts));
    });
    blame.at(FailureKind::Write, [&] {
        staged.append(bytes.constData(), bytes.size());
        staged.finish();
    });
}

// Staged in the folder the output goes to, which may be a subfolder of the output folder.
std::unique_ptr<StagedFile> _stage(const QString& source, const Reservation& r) {
    return Blame{source}.at(FailureKind::Write, [&] {
        return std::make_unique<StagedFile>(QFileInfo(r.path).path());
    });
}

// The run checked its layers' files before the first photo. The preview leaves out an overlay
// whose file is missing; a photo of a run must fail instead of passing for done without it.
void _check_overlay_files(const OverlayParams& params) {
    for (const auto& [kind, p] : params) {
        const QString path = p.path.value_or(QString());
        if (p.enabled.value_or(true) && !path.isEmpty() && !QFileInfo::exists(path))
            throw Failure{FailureKind::Render, path + QStringLiteral(": overlay file not found")};
    }
}

// The staged file comes first, so a folder that cannot take it fails the job before the source
// is opened; the source's first bytes are then read once, for both routes.
std::unique_ptr<StagedFile> _render(int seq, const QString& source, const OverlayParams& params,
                                    const output_options::OutputOptions& opts, const Reservation& r) {
    _check_overlay_files(params);
    std::unique_ptr<StagedFile> staged = _stage(source, r);
    const std::optional<Format> format =
        Blame{source}.at(FailureKind::Decode, [&] { return image_io::sniff_file(source); });
    try {
        _render_streamed(seq, source, format, params, opts, r, *staged);
        return staged;
    } catch (const Failure& f) {
        if (f.kind != FailureKind::Decode || format != Format::Jpeg) throw;
    }
    staged = _stage(source, r); // the streamed attempt may have written part of its output
    _render_whole(seq, source, params, opts, r, *staged);
    return staged;
}

} // namespace

JobOutcome run_job(int seq, const QString& source, const OverlayParams& params,
                   const output_options::OutputOptions& opts, JobTarget& target,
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
