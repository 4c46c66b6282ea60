// SPDX-License-Identifier: MIT
#include "batch/run_plan.h"

#include "base/file_id.h"
#include "base/file_names.h"
#include "batch/name_claims.h"
#include "batch/output_path.h"
#include "model/output_formats.h"
#include "model/params_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMap>

namespace run_plan {

namespace {

// The first line of a plan. to_text writes only version 2; parse still accepts version 1, which
// has no closing line and no escapes in its paths.
const QByteArray MAGIC_1 = QByteArrayLiteral("# tessarin-plan 1");
const QByteArray MAGIC = QByteArrayLiteral("# tessarin-plan 2");
const QString SKIP = QStringLiteral("SKIP");
const QString END = QStringLiteral("end");

// Every format error goes through here as a PlanError. parse catches these and throws them again
// prefixed with the plan's name and, for file lines, the line number.
[[noreturn]] void _fail(const QString& what) {
    throw PlanError(what.toStdString());
}

QString _absolute(const QString& path) {
    return file_names::absolute(path);
}

// The text form separates fields by tabs and records by line ends.
QString _carriable(const QString& path) {
    // Returns the path unchanged or refuses it: a tab would split one field into two, and a line
    // break would split one record into two.
    if (path.contains(u'\t') || path.contains(u'\n') || path.contains(u'\r'))
        _fail(
            QStringLiteral("%1: a name holding a tab or a line break cannot be planned").arg(path));
    return path;
}

// A path as a version 2 plan writes it: "\\" for a backslash, "\xHH" for a byte of the name that
// is not valid UTF-8 (an escape of file_names' exact spelling), everything else as it is.
QString _escaped(const QString& path) {
    // Example: the lone low surrogate U+DCE9 gives 0xDCE9 - 0xDC00 = 0xE9, written "\xE9". A low
    // surrogate that follows a high one is half of an ordinary character and is kept as it is. The
    // i == 0 test keeps the look-back inside the string.
    QString out;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF &&
                 (i == 0 || !path[i - 1].isHighSurrogate()))
            out += QStringLiteral("\\x") +
                   QString::number(c.unicode() - 0xDC00, 16).rightJustified(2, u'0').toUpper();
        else
            out += c;
    }
    return out;
}

// Accepts exactly two escapes: "\\" and "\x" with two hex digits from 80 to FF. Anything else
// after a backslash fails, including a trailing lone backslash, where both mid() calls come back
// empty. Bytes below 80 must appear as themselves, so each path has a single spelling.
QString _unescaped(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\') {
            out += field[i];
            continue;
        }
        if (field.mid(i + 1, 1) == u"\\") {
            out += u'\\';
            ++i;
            continue;
        }
        bool ok = false;
        const uint byte = field.mid(i + 2, 2).toUInt(&ok, 16);
        if (field.mid(i + 1, 1) != u"x" || field.mid(i + 2, 2).size() != 2 || !ok || byte < 0x80)
            _fail(QStringLiteral("a backslash must be written \\\\, a byte from 80 as \\xHH"));
        out += file_names::decode(QByteArray(1, char(byte)));
        // Together with the loop's ++i this skips the four characters of "\xHH".
        i += 3;
    }
    return out;
}

// Leaves a missing or empty path as it is. Any other path is made absolute and must still fit on
// one field of the text form.
void _absolute_in_place(std::optional<QString>& path) {
    if (path && !path->isEmpty()) path = _carriable(_absolute(*path));
}

// One spelling per file, so that aliases through symbolic links in the folders compare equal.
// A name as the disk knows it: its folder's identity and the name; the clean absolute spelling
// where the folder does not exist.
file_id::EntryKey _entry(const QString& path) {
    // A path whose folder gives no identity falls back to an empty folder key with the absolute
    // spelling.
    return file_id::entry(path).value_or(file_id::EntryKey{{}, _absolute(path)});
}

// Returns the value unchanged. Otherwise it fails, listing the allowed values joined by "|".
QString _choice(const QString& key, const QString& value, const QStringList& allowed) {
    if (!allowed.contains(value))
        _fail(
            QStringLiteral("%1 must be one of %2, not \"%3\"").arg(key, allowed.join(u'|'), value));
    return value;
}

// A switch of the header: "true" or "false", off when absent.
bool _flag(const QMap<QString, QString>& header, const char* key) {
    // An absent key reads as "false". Any value other than exactly "true" or "false" fails.
    const QString value = header.value(QLatin1String(key), QStringLiteral("false"));
    return _choice(QLatin1String(key), value, {QStringLiteral("true"), QStringLiteral("false")}) ==
           QStringLiteral("true");
}

// All six required keys are checked before any value is parsed, so a missing key is reported ahead
// of a bad value. "params" is only checked for presence here; _params reads it.
output_options::OutputOptions _options(const QMap<QString, QString>& header) {
    using namespace output_options;
    for (const char* key : {"out_dir", "naming", "format", "quality", "dup_policy", "params"})
        if (!header.contains(QLatin1String(key)))
            _fail(QStringLiteral("the header lacks \"%1\"").arg(QLatin1String(key)));
    OutputOptions opts;
    opts.out_dir = header["out_dir"];
    if (!QDir::isAbsolutePath(opts.out_dir)) _fail(QStringLiteral("out_dir must be absolute"));
    // Cleaned after the absolute check, so _inside compares clean spellings. For example,
    // "/out/./x/.." becomes "/out".
    opts.out_dir = QDir::cleanPath(opts.out_dir);
    opts.naming = header["naming"];
    if (const QString problem = naming_problem(opts.naming); !problem.isEmpty())
        _fail(QStringLiteral("naming: ") + problem);
    opts.format = _choice("format", header["format"], output_formats::ids());
    opts.dup_policy =
        _choice("dup_policy", header["dup_policy"], {DUP_RENAME, DUP_OVERWRITE, DUP_SKIP});
    bool ok = false;
    // toInt rejects "85.5" or "high" by leaving ok false. The range check then refuses 0 and 101.
    opts.quality = header["quality"].toInt(&ok);
    if (!ok || opts.quality < 1 || opts.quality > 100)
        _fail(QStringLiteral("quality must be a whole number from 1 to 100"));
    for (const auto& [key, field] : {std::pair{"copyright", &OutputOptions::copyright},
                                     std::pair{"artist", &OutputOptions::artist}}) {
        // An absent credit reads as an empty string, and that empty string still passes through
        // credit_problem.
        opts.*field = header.value(QLatin1String(key));
        if (const QString problem = credit_problem(opts.*field); !problem.isEmpty())
            _fail(QLatin1String(key) + QStringLiteral(": ") + problem);
    }
    // Parsed only when present; otherwise opts.resize keeps its default. to_text leaves the line
    // out for "none".
    if (header.contains(QStringLiteral("resize"))) {
        try {
            opts.resize = resize_spec::parse(header["resize"]);
        } catch (const resize_spec::ResizeError& e) {
            _fail(QStringLiteral("resize: ") + QString::fromUtf8(e.what()));
        }
    }
    opts.keep_metadata = _flag(header, "keep_metadata");
    opts.strip_gps = _flag(header, "strip_gps");
    opts.keep_structure = _flag(header, "keep_structure");
    return opts;
}

OverlayParams _params(const QString& json) {
    QJsonParseError error;
    // Invalid JSON leaves doc without an object, so a syntax error, an array and a bare value all
    // give the same message.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (!doc.isObject()) _fail(QStringLiteral("params is not a JSON object"));
    try {
        return params_json::params_from_json(doc.object());
    } catch (const params_json::ParamsError& e) {
        // _fail never returns, so this catch needs no return after it.
        _fail(QStringLiteral("params: ") + QString::fromUtf8(e.what()));
    }
}

// With the folder structure kept a target may lie in a subfolder; a clean absolute path that
// starts with the folder and a separator cannot lead out of it.
bool _inside(const QString& target, const output_options::OutputOptions& opts) {
    // A target directly in out_dir is accepted whatever keep_structure says.
    if (file_names::folder_of(target) == opts.out_dir) return true;
    // Avoids a doubled separator when out_dir is "/". With out_dir "/out" the prefix is "/out/",
    // so "/outside/x.jpg" is refused while "/out/a/x.jpg" passes under keep_structure.
    const QString prefix = opts.out_dir.endsWith(u'/') ? opts.out_dir : opts.out_dir + u'/';
    return opts.keep_structure && target.startsWith(prefix);
}

PlannedFile _file_line(const QStringList& fields, const output_options::OutputOptions& opts,
                       bool escaped) {
    // Paths are split on raw tabs before unescaping, so every line must hold exactly three fields.
    if (fields.size() != 3) _fail(QStringLiteral("expected sequence, source and target"));
    const auto path = [escaped](const QString& field) {
        return escaped ? _unescaped(field) : field;
    };
    PlannedFile file;
    bool ok = false;
    file.seq = fields[0].toInt(&ok);
    // Fails for "0", a negative number or text that is not a number.
    if (!ok || file.seq < 1) _fail(QStringLiteral("the sequence number must be 1 or more"));
    file.source = path(fields[1]);
    if (!QDir::isAbsolutePath(file.source)) _fail(QStringLiteral("the source must be absolute"));
    // SKIP is compared with the raw field, before unescaping, and leaves target as nullopt.
    if (fields[2] == SKIP) return file;
    // Cleaned before the checks, so ".." parts are resolved and cannot climb out of out_dir past
    // the prefix test. The cleaned spelling is the one that is stored.
    const QString target = QDir::cleanPath(path(fields[2]));
    if (!QDir::isAbsolutePath(target) || !_inside(target, opts))
        _fail((opts.keep_structure ? QStringLiteral("the target must lie in %1")
                                   : QStringLiteral("the target must lie directly in %1"))
                  .arg(opts.out_dir));
    file.target = target;
    return file;
}

// A shard cannot see what the others write, so the plan itself must keep them apart.
void _check_targets(const std::vector<PlannedFile>& files) {
    // The first pass records every source, whether skipped or not. The second pass can then refuse
    // a target that names a source listed later in the plan.
    QHash<file_id::EntryKey, int> sources;
    QHash<file_id::FileId, int> source_files; // catches hard links to a source too
    for (const PlannedFile& f : files) {
        sources.insert(_entry(f.source), f.seq);
        if (const std::optional<file_id::FileId> id = file_id::of(f.source))
            source_files.insert(*id, f.seq);
    }
    QHash<file_id::EntryKey, int> targets;
    for (const PlannedFile& f : files) {
        // A skipped file writes nothing, so it cannot collide.
        if (!f.target) continue;
        const file_id::EntryKey id = _entry(*f.target);
        const std::optional<file_id::FileId> existing = file_id::of(*f.target);
        // The value kept is the first claimant's sequence number, so the message names both files.
        if (targets.contains(id))
            _fail(QStringLiteral("%1 is the target of both %2 and %3")
                      .arg(*f.target)
                      .arg(targets[id])
                      .arg(f.seq));
        // Matches the same entry in the same folder, or the same file reached through a hard link.
        // The second test applies only when file_id::of gives an identity for the target.
        if (sources.contains(id) || (existing && source_files.contains(*existing)))
            _fail(QStringLiteral("%1 is the target of %2 and a source of the plan")
                      .arg(*f.target)
                      .arg(f.seq));
        targets.insert(id, f.seq);
    }
}

} // namespace

Plan make_plan(const QStringList& files, OverlayParams params, output_options::OutputOptions opts) {
    // Delegates with the sources from source_file::loose, giving no subfolder information of its
    // own.
    return make_plan(source_file::loose(files), std::move(params), std::move(opts));
}

Plan make_plan(const std::vector<SourceFile>& files, OverlayParams params,
               output_options::OutputOptions opts) {
    // out_dir and the layers' font and overlay paths become absolute here. That way a shard
    // started in another folder reads the same files.
    opts.out_dir = _carriable(_absolute(opts.out_dir));
    for (auto& [kind, layer] : params) {
        _absolute_in_place(layer.font_path);
        _absolute_in_place(layer.path);
    }
    Plan plan{opts, std::move(params), {}};
    plan.files.reserve(size_t(files.size()));
    // Sources are made absolute before the claims are built. The claims and the resolver then see
    // the same spelling that is written to the plan.
    QStringList sources;
    for (const SourceFile& file : files)
        sources << _carriable(_absolute(file.path));
    // Claims as the run builds them, so its inputs are held back here too.
    NameClaims claims(sources);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const int seq = int(i) + 1;
        try {
            plan.files.push_back(
                {seq, sources[i],
                 output_path::resolve_output_path(sources[i], plan.opts, seq, claims,
                                                  _carriable(files[size_t(i)].subfolder))});
        } catch (const std::runtime_error& e) {
            // Any runtime_error, a PlanError from the subfolder check included, is thrown again as
            // a plain runtime_error prefixed with the source path.
            throw std::runtime_error((sources[i] + QStringLiteral(": ")).toStdString() + e.what());
        }
    }
    return plan;
}

QByteArray to_text(const Plan& plan) {
    // One header record: "# ", the key, a tab, the value and a line end.
    const auto field = [](const char* key, const QString& value) {
        return "# " + QByteArray(key) + '\t' + value.toUtf8() + '\n';
    };
    const output_options::OutputOptions& o = plan.opts;
    QByteArray text = MAGIC + '\n';
    // Only out_dir is escaped in the header; naming, format and dup_policy are written as they
    // are.
    text += field("out_dir", _escaped(o.out_dir)) + field("naming", o.naming) +
            field("format", o.format) + field("quality", QString::number(o.quality)) +
            field("dup_policy", o.dup_policy);
    // Absent when none, so plans made without it read as before.
    if (!o.resize.is_none()) text += field("resize", resize_spec::to_text(o.resize));
    // Flags and credits are written only when set; parse reads an absent flag as false and an
    // absent credit as empty.
    if (o.keep_metadata) text += field("keep_metadata", QStringLiteral("true"));
    if (o.strip_gps) text += field("strip_gps", QStringLiteral("true"));
    if (!o.copyright.isEmpty()) text += field("copyright", o.copyright);
    if (!o.artist.isEmpty()) text += field("artist", o.artist);
    if (o.keep_structure) text += field("keep_structure", QStringLiteral("true"));
    // Compact JSON has no line breaks, so params stays on its single header line.
    text += "# params\t" +
            QJsonDocument(params_json::params_to_json(plan.params)).toJson(QJsonDocument::Compact) +
            '\n';
    for (const PlannedFile& f : plan.files)
        text += QString::number(f.seq).toUtf8() + '\t' + _escaped(f.source).toUtf8() + '\t' +
                (f.target ? _escaped(*f.target) : SKIP).toUtf8() + '\n';
    // A plan cut short at a line end still ends in a whole line; this one says it is all there.
    return text + "# " + END.toUtf8() + '\t' + QByteArray::number(qsizetype(plan.files.size())) +
           '\n';
}

Plan parse(const QByteArray& text, const QString& name) {
    QList<QByteArray> lines = text.split('\n');
    // Also accepts a first line ending in CRLF. Later lines drop their "\r" separately.
    if (lines.first().endsWith('\r')) lines.first().chop(1);
    if (lines.first() != MAGIC && lines.first() != MAGIC_1)
        _fail(QStringLiteral("%1: not a plan (the first line must be \"%2\")")
                  .arg(name, QString::fromLatin1(MAGIC)));
    const bool version_2 = lines.first() == MAGIC;
    QMap<QString, QString> header;
    QList<std::pair<int, QStringList>> file_lines;
    std::optional<int> end_line; // version 2: where the closing line is
    for (qsizetype n = 1; n < lines.size(); ++n) {
        // The system cuts a path at a NUL: it would be checked as one file and used as another.
        if (lines[n].contains('\0'))
            _fail(QStringLiteral("%1, line %2: a NUL byte has no place in a plan")
                      .arg(name)
                      .arg(n + 1));
        QString line = QString::fromUtf8(lines[n]);
        if (line.endsWith(u'\r')) line.chop(1);
        // Blank lines are ignored anywhere, even after the closing line.
        if (line.isEmpty()) continue;
        if (end_line)
            _fail(QStringLiteral("%1, line %2: nothing may follow the closing line (line %3)")
                      .arg(name)
                      .arg(n + 1)
                      .arg(*end_line));
        // A line starting with "# " is a header record whose key runs up to the first tab. Any
        // other line is a file line, marked by a null key.
        const QString key =
            line.startsWith(QStringLiteral("# ")) ? line.mid(2).section(u'\t', 0, 0) : QString();
        // In version 1, "# end" is an ordinary header key that _options never reads.
        if (version_2 && key == END) {
            bool ok = false;
            const int count = line.section(u'\t', 1).toInt(&ok);
            // Nothing may follow the closing line, so the count seen here is the plan's total.
            if (!ok || count != file_lines.size())
                _fail(QStringLiteral("%1, line %2: the closing line counts %3 entries, the plan "
                                     "holds %4")
                          .arg(name)
                          .arg(n + 1)
                          .arg(line.section(u'\t', 1))
                          .arg(file_lines.size()));
            end_line = int(n) + 1;
        } else if (!key.isNull()) {
            // A repeated key keeps its last value, since QMap::insert replaces.
            header.insert(key, line.section(u'\t', 1));
        } else {
            file_lines.append({int(n) + 1, line.split(u'\t')});
        }
    }
    if (version_2 && !end_line)
        _fail(QStringLiteral("%1: the plan is cut short (its closing line \"# end\" is missing)")
                  .arg(name));
    Plan plan;
    try {
        // Unescaped before _options, so the absolute check and the cleaning apply to the real
        // path.
        if (version_2 && header.contains("out_dir"))
            header["out_dir"] = _unescaped(header["out_dir"]);
        plan.opts = _options(header);
        plan.params = _params(header["params"]);
    } catch (const PlanError& e) {
        _fail(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // File lines are checked only after the header, because each target is judged against the
    // finished options.
    for (const auto& [number, fields] : file_lines) {
        try {
            plan.files.push_back(_file_line(fields, plan.opts, version_2));
        } catch (const PlanError& e) {
            _fail(QStringLiteral("%1, line %2: %3").arg(name).arg(number).arg(e.what()));
        }
    }
    try {
        // Runs over the whole plan at once, because collisions are between files.
        _check_targets(plan.files);
    } catch (const PlanError& e) {
        _fail(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    return plan;
}

Plan load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        _fail(QStringLiteral("%1: cannot read (%2)").arg(path, file.errorString()));
    // The path also serves as the name in every message.
    return parse(file.readAll(), path);
}

std::vector<PlannedFile> shard(const std::vector<PlannedFile>& files, int k, int n) {
    std::vector<PlannedFile> mine;
    // Starts at index k - 1 and steps by n. With n = 3 over seven files, shard 2 takes indices 1
    // and 4. For a fixed n with 1 <= k <= n, each index falls in exactly one shard.
    for (size_t i = size_t(k - 1); i < files.size(); i += size_t(n))
        mine.push_back(files[i]);
    return mine;
}

} // namespace run_plan
