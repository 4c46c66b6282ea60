// SPDX-License-Identifier: MIT
#include "batch/output_path.h"

#include "base/file_names.h"
#include "batch/name_claims.h"
#include "imageio/photo_facts.h"
#include "model/output_formats.h"
#include "model/output_options.h"
#include "model/tokens.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace output_path {

using namespace output_options;

namespace {

// Source extensions an output may keep as they are when the chosen format names no extension of
// its own; any other source extension becomes ".jpg" in _output_ext.
const QStringList WRITABLE_EXT = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                  QStringLiteral(".png"), QStringLiteral(".bmp"),
                                  QStringLiteral(".webp")};

// A custom pattern with the photo's tokens; {seq:N} pads the number to N digits (1 to 9). The
// photo's facts come from its header, so the name is still known before anything is decoded.
QString _pattern_stem(const QFileInfo& src, const QString& pattern, int seq,
                     const tokens::PhotoFacts& facts) {
    const tokens::TokenValues values = tokens::values_for(src.filePath(), seq, facts);
    QString stem = tokens::expand(
        pattern, [&](QStringView name, std::optional<QStringView> arg) -> std::optional<QString> {
            // A token without an argument takes its plain value; only seq takes one, so {seq:3}
            // with seq 7 gives "007", while a width outside 1 to 9 or a non-number is not
            // replaced.
            if (!arg) return tokens::value(values, name);
            bool ok = false;
            const int width = arg->toInt(&ok);
            if (name != u"seq" || !ok || width < 1 || width > 9) return std::nullopt;
            return QStringLiteral("%1").arg(seq, width, 10, QLatin1Char('0'));
        });
    // A value may hold a separator ("AF-S 24/70"); it must not lead into another folder.
    stem.replace(u'/', u'_').replace(u'\\', u'_');
    // Trimmed after the separators are replaced, so a pattern that yields only spaces throws here;
    // inside a job's reserve this fails that file as a Write failure.
    stem = stem.trimmed();
    if (stem.isEmpty())
        throw std::runtime_error("the naming pattern gives an empty name for this photo");
    return stem;
}

QString _output_stem(const QFileInfo& src, const QString& naming, int seq,
                     const tokens::PhotoFacts& facts) {
    // The text after the pattern marker is the pattern itself.
    if (naming.startsWith(NAMING_PATTERN))
        return _pattern_stem(src, naming.mid(NAMING_PATTERN.size()), seq, facts);
    const QString stem = src.completeBaseName();
    if (naming == NAMING_SUFFIX) return stem + QStringLiteral("_processed");
    if (naming == NAMING_PREFIX) return QStringLiteral("new_") + stem;
    // Pads to at least four digits: seq 12 gives "Image_0012", seq 12345 gives "Image_12345".
    if (naming == NAMING_SEQUENCE)
        return QStringLiteral("Image_%1").arg(seq, 4, 10, QLatin1Char('0'));
    // completeBaseName drops only the last suffix, so "a.b.jpg" keeps "a.b".
    return stem;
}

// A format with its own extension wins; otherwise "x.png" stays ".png" and "x.tif" becomes ".jpg".
QString _output_ext(const QFileInfo& src, const QString& fmt) {
    if (const output_formats::OutputFormat* f = output_formats::find(fmt); f && !f->ext.isEmpty())
        return f->ext;
    const QString ext = lower_ext(src);
    return WRITABLE_EXT.contains(ext) ? ext : QStringLiteral(".jpg");
}

template <typename Claimed>
std::optional<QString> _resolve(const QDir& dir, const QString& stem, const QString& ext,
                                const QString& dup_policy, const Claimed& claimed) {
    const auto taken = [&](const QString& p) {
        return claimed(p) || file_names::exists_or_link(p);
    };
    const QString path = dir.filePath(stem + ext);
    if (dup_policy == DUP_SKIP && taken(path)) return std::nullopt;
    // Under skip any taken name skips; under rename a taken name is numbered; under any other
    // policy a file on disk is replaced, and only a name another job holds or an input is
    // numbered.
    const bool numbered = (dup_policy == DUP_RENAME && taken(path)) || claimed(path);
    if (!numbered) return path;
    // The first free number wins: with "a.jpg" and "a_1.jpg" taken, "a_2.jpg" is returned; a
    // numbered candidate is never one that exists or is claimed, whatever the policy.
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
                                         const QString& dup_policy, NameClaims* claims,
                                         const tokens::PhotoFacts* facts) {
    const QFileInfo src(src_path);
    const QDir dir(out_dir);
    // Only a pattern reads the header.
    const tokens::PhotoFacts read = facts || !naming.startsWith(NAMING_PATTERN)
                                        ? tokens::PhotoFacts{}
                                        : photo_facts::read(src_path);
    const QString stem = _output_stem(src, naming, seq, facts ? *facts : read);
    const QString ext = _output_ext(src, fmt);
    // Without claims only the disk counts and nothing is reserved, so two callers may get the same
    // name.
    if (!claims) return _resolve(dir, stem, ext, dup_policy, [](const QString&) { return false; });
    // Deciding and claiming happen under the claims' one lock, so two jobs never settle on the
    // same name.
    return claims->claim_with(
        [&](const auto& claimed) { return _resolve(dir, stem, ext, dup_policy, claimed); });
}

// Only the name and extension, with no folder, no disk check and no claim.
QString output_name(const QString& src_path, const QString& naming, const QString& fmt, int seq,
                    const tokens::PhotoFacts& facts) {
    const QFileInfo src(src_path);
    return _output_stem(src, naming, seq, facts) + _output_ext(src, fmt);
}

QString output_folder(const output_options::OutputOptions& opts, const QString& subfolder) {
    if (!opts.keep_structure || subfolder.isEmpty()) return opts.out_dir;
    // Rejects an absolute subfolder and any empty, "." or ".." component, so "a//b" or "2020/../x"
    // throws.
    const QStringList names = subfolder.split(u'/');
    const bool outside = QDir::isAbsolutePath(subfolder) ||
                         std::any_of(names.begin(), names.end(), [](const QString& n) {
                             return n.isEmpty() || n == u"." || n == u"..";
                         });
    if (outside)
        throw std::runtime_error(
            QStringLiteral("the folder \"%1\" would lead outside the output folder")
                .arg(file_names::shown(subfolder))
                .toStdString());
    // Joined as text: the names may be exact spellings (file_names) that Qt's classes would lose.
    return opts.out_dir.endsWith(u'/') ? opts.out_dir + subfolder : opts.out_dir + u'/' + subfolder;
}

std::optional<QString> resolve_output_path(const QString& src_path, const output_options::OutputOptions& opts,
                                           int seq, NameClaims& claims, const QString& subfolder) {
    // A subfolder rejected by output_folder throws here, before any name is resolved or claimed.
    return build_output_path(src_path, output_folder(opts, subfolder), opts.naming, opts.format,
                             seq, opts.dup_policy, &claims);
}

} // namespace output_path
