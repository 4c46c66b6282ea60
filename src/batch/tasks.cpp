// SPDX-License-Identifier: MIT
#include "batch/tasks.h"

#include "batch/name_claims.h"
#include "batch/output_path.h"
#include "batch/staged_file.h"
#include "engine/processor.h"
#include "imageio/image_encode.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"

#include <QFileInfo>
#include <exception>
#include <memory>

namespace tasks {

namespace {

// libvips messages end in a newline and may span lines; a log line must not.
QString _one_line(const char* message) {
    return QString::fromUtf8(message).trimmed().replace(u'\n', QStringLiteral("; "));
}

// Puts the staged file at `path`, or at the next name the policy allows when a file appeared
// there after the name was resolved; `path` follows. False when the job is now skipped.
bool _place(StagedFile& staged, QString& path, const QString& src_path, const OutputOptions& opts,
            int seq, NameClaims& claims) {
    const bool replace = opts.dup_policy != DUP_RENAME && opts.dup_policy != DUP_SKIP;
    while (!staged.place(path, replace)) {
        const std::optional<QString> next = resolve_output_path(src_path, opts, seq, claims);
        if (!next) return false;
        path = *next;
    }
    return true;
}

// The output file, streamed from the source through the encoder into a staged file strip by
// strip; nullptr when that fails for any reason. The whole-image route then decides, from
// scratch, what the file gives: it retries a JPEG that libjpeg warned about, and it reports
// every error as before.
std::unique_ptr<StagedFile> _streamed(const QString& src_path, const OverlayParams& params,
                                      const OutputOptions& opts, const QString& ext) {
    try {
        const vips::VImage source = image_io::open_sequential(src_path);
        vips::VImage composite =
            processor::process_for_output(source, params, image_encode::keeps_alpha(ext));
        if (opts.keep_metadata) composite = vips_glue::with_source_metadata(composite, source);
        auto staged = std::make_unique<StagedFile>(opts.out_dir);
        image_encode::encode_image_to(
            composite, ext, opts.quality, opts.keep_metadata,
            [&](const char* data, qsizetype size) { staged->append(data, size); });
        staged->finish();
        return staged;
    } catch (...) {
        vips_error_clear();
        return nullptr;
    }
}

// The composite of the fully decoded source.
vips::VImage _composite_whole(const QString& src_path, const OverlayParams& params,
                              const OutputOptions& opts) {
    const vips::VImage decoded = image_io::decode_image(src_path);
    const vips::VImage composite = processor::process_image(decoded, params);
    return opts.keep_metadata ? vips_glue::with_source_metadata(composite, decoded) : composite;
}

JobResult _run(const QString& src_path, const OverlayParams& params, const OutputOptions& opts,
               int seq, NameClaims& claims) {
    const QString ext = output_extension(src_path, opts.format);
    std::unique_ptr<StagedFile> staged = _streamed(src_path, params, opts, ext);
    vips::VImage composite;
    if (!staged) composite = _composite_whole(src_path, params, opts);
    const std::optional<QString> resolved = resolve_output_path(src_path, opts, seq, claims);
    if (!resolved) return {true, SKIPPED_PREFIX + src_path};
    QString path = *resolved;
    try {
        if (!staged) {
            const QByteArray bytes =
                image_encode::encode_image(composite, ext, opts.quality, opts.keep_metadata);
            composite = vips::VImage();
            staged = std::make_unique<StagedFile>(opts.out_dir, bytes);
        }
        if (!_place(*staged, path, src_path, opts, seq, claims))
            return {true, SKIPPED_PREFIX + src_path};
        return {true, path};
    } catch (...) {
        claims.release(path);
        throw;
    }
}

JobResult _run_planned(const QString& src_path, const OverlayParams& params,
                       const OutputOptions& opts, const QString& target) {
    const bool replace = opts.dup_policy != DUP_RENAME && opts.dup_policy != DUP_SKIP;
    // Checked first so that a shard run again does not decode what it already wrote; the
    // placement below still never replaces a file that appears meanwhile.
    if (!replace && QFileInfo::exists(target)) return {true, SKIPPED_PREFIX + src_path};
    const QString ext = u'.' + QFileInfo(target).suffix().toLower();
    OutputOptions plain = opts;
    plain.keep_metadata = false;
    std::unique_ptr<StagedFile> staged = _streamed(src_path, params, plain, ext);
    if (!staged)
        staged = std::make_unique<StagedFile>(
            opts.out_dir, image_encode::encode_image(_composite_whole(src_path, params, plain), ext,
                                                     opts.quality));
    if (!staged->place(target, replace)) return {true, SKIPPED_PREFIX + src_path};
    return {true, target};
}

template <typename Job> JobResult _guarded(const QString& src_path, const Job& job) {
    try {
        return job();
    } catch (const std::exception& e) {
        return {false, src_path + QStringLiteral(" :: ") + _one_line(e.what())};
    } catch (...) {
        return {false, src_path + QStringLiteral(" :: unknown error")};
    }
}

} // namespace

JobResult process_one_file(const QString& src_path, const OverlayParams& params,
                           const OutputOptions& opts, int seq, NameClaims* claims) {
    return _guarded(src_path, [&] {
        if (claims) return _run(src_path, params, opts, seq, *claims);
        NameClaims own({src_path});
        return _run(src_path, params, opts, seq, own);
    });
}

JobResult process_planned_file(const QString& src_path, const OverlayParams& params,
                               const OutputOptions& opts, const std::optional<QString>& target) {
    if (!target) return {true, SKIPPED_PREFIX + src_path};
    return _guarded(src_path, [&] { return _run_planned(src_path, params, opts, *target); });
}

} // namespace tasks
