// SPDX-License-Identifier: MIT
#include "batch/job_target.h"

#include "base/file_names.h"
#include "batch/name_claims.h"
#include "batch/output_folder.h"
#include "batch/output_path.h"
#include "batch/staged_file.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

bool _replaces(const output_options::OutputOptions& opts) {
    return opts.dup_policy != output_options::DUP_RENAME && opts.dup_policy != output_options::DUP_SKIP;
}

// The folder of an output, made when missing (a subfolder kept from the source's tree).
void _make_folder(const QString& dir) {
    if (const QString error = output_folder::prepare(dir); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

// Anything at the name counts, a link that leads nowhere included.
bool _taken(const QString& path) {
    return file_names::exists_or_link(path);
}

} // namespace

ClaimedTarget::ClaimedTarget(QString source, const output_options::OutputOptions& opts, int seq,
                             NameClaims& claims, QString subfolder)
    : _source(std::move(source)), _opts(opts), _seq(seq), _claims(claims),
      _subfolder(std::move(subfolder)) {}

std::optional<Reservation> ClaimedTarget::reserve() {
    // The output folder itself is the run's to make; a missing one fails at staging, as ever.
    if (const QString dir = output_path::output_folder(_opts, _subfolder); dir != _opts.out_dir)
        _make_folder(dir);
    const std::optional<QString> path =
        output_path::resolve_output_path(_source, _opts, _seq, _claims, _subfolder);
    if (!path) return std::nullopt;
    return Reservation{*path, output_path::output_extension(_source, _opts.format), _replaces(_opts)};
}

std::optional<QString> ClaimedTarget::place(StagedFile& staged, const Reservation& r) {
    // A file that appeared at the name since it was resolved is never replaced: the next free
    // number, or a skip, as the policy says.
    QString path = r.path;
    while (!staged.place(path, r.replace)) {
        const std::optional<QString> next =
            output_path::resolve_output_path(_source, _opts, _seq, _claims, _subfolder);
        if (!next) return std::nullopt;
        path = *next;
    }
    return path;
}

void ClaimedTarget::release(const Reservation& r) noexcept {
    _claims.release(r.path);
}

PlannedTarget::PlannedTarget(std::optional<QString> target, const output_options::OutputOptions& opts)
    : _target(std::move(target)), _out_dir(opts.out_dir), _replace(_replaces(opts)) {}

std::optional<Reservation> PlannedTarget::reserve() {
    if (!_target || (!_replace && _taken(*_target))) return std::nullopt;
    if (const QString dir = file_names::folder_of(*_target); dir != _out_dir) _make_folder(dir);
    return Reservation{*_target, u'.' + QFileInfo(*_target).suffix().toLower(), _replace};
}

std::optional<QString> PlannedTarget::place(StagedFile& staged, const Reservation& r) {
    if (!staged.place(r.path, r.replace)) return std::nullopt;
    return r.path;
}
