// SPDX-License-Identifier: MIT
#include "batch/output_path.h"

#include "batch/name_claims.h"
#include "model/output_options.h"

#include <QDir>
#include <QFileInfo>

namespace tasks {

namespace {

const QStringList WRITABLE_EXT = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                  QStringLiteral(".png"), QStringLiteral(".bmp"),
                                  QStringLiteral(".webp")};

QString _output_stem(const QFileInfo& src, const QString& naming, int seq) {
    const QString stem = src.completeBaseName();
    if (naming == NAMING_SUFFIX) return stem + QStringLiteral("_processed");
    if (naming == NAMING_PREFIX) return QStringLiteral("new_") + stem;
    if (naming == NAMING_SEQUENCE)
        return QStringLiteral("Image_%1").arg(seq, 4, 10, QLatin1Char('0'));
    return stem;
}

QString _output_ext(const QFileInfo& src, const QString& fmt) {
    if (fmt == FORMAT_JPEG) return QStringLiteral(".jpg");
    if (fmt == FORMAT_PNG) return QStringLiteral(".png");
    if (fmt == FORMAT_WEBP) return QStringLiteral(".webp");
    const QString ext = lower_ext(src);
    return WRITABLE_EXT.contains(ext) ? ext : QStringLiteral(".jpg");
}

template <typename Claimed>
std::optional<QString> _resolve(const QDir& dir, const QString& stem, const QString& ext,
                                const QString& dup_policy, const Claimed& claimed) {
    const auto taken = [&](const QString& p) {
        const QFileInfo info(p);
        return claimed(p) || info.exists() || info.isSymLink();
    };
    const QString path = dir.filePath(stem + ext);
    if (dup_policy == DUP_SKIP && taken(path)) return std::nullopt;
    const bool numbered = (dup_policy == DUP_RENAME && taken(path)) || claimed(path);
    if (!numbered) return path;
    for (int i = 1;; ++i) {
        const QString candidate =
            dir.filePath(QStringLiteral("%1_%2%3").arg(stem, QString::number(i), ext));
        if (!taken(candidate)) return candidate;
    }
}

} // namespace

QString output_extension(const QString& src_path, const QString& fmt) {
    return _output_ext(QFileInfo(src_path), fmt);
}

std::optional<QString> build_output_path(const QString& src_path, const QString& out_dir,
                                         const QString& naming, const QString& fmt, int seq,
                                         const QString& dup_policy, NameClaims* claims) {
    const QFileInfo src(src_path);
    const QDir dir(out_dir);
    const QString stem = _output_stem(src, naming, seq);
    const QString ext = _output_ext(src, fmt);
    if (!claims) return _resolve(dir, stem, ext, dup_policy, [](const QString&) { return false; });
    return claims->claim_with(
        [&](const auto& claimed) { return _resolve(dir, stem, ext, dup_policy, claimed); });
}

std::optional<QString> resolve_output_path(const QString& src_path, const OutputOptions& opts,
                                           int seq, NameClaims& claims) {
    return build_output_path(src_path, opts.out_dir, opts.naming, opts.format, seq, opts.dup_policy,
                             &claims);
}

} // namespace tasks
