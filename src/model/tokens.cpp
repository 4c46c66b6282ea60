// SPDX-License-Identifier: MIT
#include "model/tokens.h"

#include "base/file_id.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace tokens {
namespace {

// ASCII letters, digits and underscore only. Any other character ends a token name; unless a
// colon, a quote or the closing brace follows, the brace stays literal.
bool is_name_char(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

} // namespace

// The pattern is anchored only at the start, so a trailing zone or fractional seconds are ignored.
// Separators may be ':' or '-', even mixed, as in "2024-05:07". An absent seconds group converts
// to 0. "0000:00:00" is not a valid QDate and gives nullopt.
std::optional<Taken> taken_time(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{4})[:-](\d{2})[:-](\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    Taken taken;
    taken.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!taken.date.isValid()) return std::nullopt;
    if (m.hasCaptured(4)) {
        taken.time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!taken.time->isValid()) return std::nullopt;
    }
    return taken;
}

// Both texts are trimmed first. The model wins alone when it starts with the whole make, or with
// the make's first word followed by a space. Make "Sony" with model "SonyA7" gives "SonyA7", while
// "Leica Camera AG" with "M11" gives "Leica Camera AG M11".
QString camera_name(const QString& make, const QString& model) {
    const QString mk = make.trimmed(), md = model.trimmed();
    if (mk.isEmpty()) return md;
    if (md.isEmpty()) return mk;
    const QString first_word = mk.section(u' ', 0, 0);
    if (md.startsWith(mk, Qt::CaseInsensitive) ||
        md.startsWith(first_word + u' ', Qt::CaseInsensitive))
        return md;
    return mk + u' ' + md;
}

// The metadata's capture date comes first. The file stamp's nanoseconds are cut to milliseconds
// and converted to local time, so a file time always brings a time of day.
std::optional<Taken> when_taken(const QString& path, const PhotoFacts& facts) {
    if (std::optional<Taken> when = taken_time(facts.taken)) return when;
    // By the path's bytes: a name that is not valid UTF-8 has its time too.
    if (const std::optional<file_id::FileStamp> stamp = file_id::stamp(path)) {
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(stamp->mtime_ns / 1'000'000);
        return Taken{modified.date(), modified.time()};
    }
    return std::nullopt;
}

// Only the last dot splits, and a dot at position 0 counts as none: "a.b.jpg" gives name "a.b" and
// ext "jpg", and ".hidden" keeps its whole name with an empty ext. Width and height stay 0 for an
// empty size, which value() turns into an empty text.
TokenValues values_for(const QString& path, int seq, const PhotoFacts& facts) {
    const QFileInfo info(path);
    TokenValues v;
    const QString file = info.fileName();
    const qsizetype dot = file.lastIndexOf(u'.');
    v.name = dot > 0 ? file.left(dot) : file;
    v.ext = dot > 0 ? file.mid(dot + 1) : QString();
    v.seq = seq;
    if (const std::optional<Taken> when = when_taken(path, facts)) {
        v.date = when->date.toString(QStringLiteral("yyyy-MM-dd"));
        if (when->time) v.time = when->time->toString(QStringLiteral("HH:mm"));
        v.year = when->date.toString(QStringLiteral("yyyy"));
    }
    v.camera = camera_name(facts.make, facts.model);
    v.lens = facts.lens.trimmed();
    if (!facts.size.isEmpty()) {
        v.width = facts.size.width();
        v.height = facts.size.height();
    }
    return v;
}

namespace {

// A quoted text at `j` ("…", no quote inside): its text, with `j` moved past it; nullopt (and `j`
// unmoved) when none starts there or it is not closed.
std::optional<QStringView> quoted(QStringView text, qsizetype& j) {
    // An empty quote "" is allowed and gives an empty view.
    if (j >= text.size() || text[j] != u'"') return std::nullopt;
    const qsizetype close = text.indexOf(u'"', j + 1);
    if (close < 0) return std::nullopt;
    const QStringView inner = text.sliced(j + 1, close - j - 1);
    j = close + 1;
    return inner;
}

} // namespace

// One pass over the text. At a '{' the parser reads an optional quoted prefix, a name, an optional
// ':' argument up to the next brace or quote, and an optional quoted suffix. It then needs '}'
// right after. Example: {"by "camera} with camera "X" gives "by X", and nothing at all when camera
// is empty.
QString expand(const QString& text, const Resolver& resolve) {
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Checked before any token parsing, so "{{name}}" gives "{name}": the doubled braces
        // collapse and the name in between is plain text.
        if ((c == u'{' || c == u'}') && i + 1 < n && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != u'{') {
            out += c;
            continue;
        }
        // {"before"name:arg"after"}: the quoted texts appear only beside a value.
        qsizetype j = i + 1;
        const std::optional<QStringView> before = quoted(view, j);
        const qsizetype name_begin = j;
        while (j < n && is_name_char(text[j]))
            ++j;
        const qsizetype name_end = j;
        std::optional<qsizetype> arg_begin;
        qsizetype arg_end = j;
        if (j < n && text[j] == u':') {
            arg_begin = ++j;
            while (j < n && text[j] != u'}' && text[j] != u'{' && text[j] != u'"')
                ++j;
            arg_end = j;
        }
        const std::optional<QStringView> after = quoted(view, j);
        std::optional<QString> value;
        // Resolve is called only for a name of one or more characters with the closing brace
        // directly after the suffix. Otherwise value stays empty and the brace is kept as text.
        if (name_end > name_begin && j < n && text[j] == u'}') {
            std::optional<QStringView> arg;
            if (arg_begin) arg = view.sliced(*arg_begin, arg_end - *arg_begin);
            value = resolve(view.sliced(name_begin, name_end - name_begin), arg);
        }
        // A resolved but empty value drops the whole token, its quoted texts included. i moves to
        // the closing brace, and the loop's ++i steps past it.
        if (value) {
            if (!value->isEmpty()) {
                if (before) out += *before;
                out += *value;
                if (after) out += *after;
            }
            i = j;
        } else {
            out += c; // not a token: the brace is text, and scanning goes on after it
        }
    }
    return out;
}

std::optional<QString> value(const TokenValues& v, QStringView name) {
    // seq, width and height of 0 or less become an empty text, so quoted texts around them vanish
    // too. The names match TOKEN_NAMES.
    const auto number = [](int n) { return n > 0 ? QString::number(n) : QString(); };
    if (name == u"name") return v.name;
    if (name == u"ext") return v.ext;
    if (name == u"seq") return number(v.seq);
    if (name == u"date") return v.date;
    if (name == u"time") return v.time;
    if (name == u"year") return v.year;
    if (name == u"camera") return v.camera;
    if (name == u"lens") return v.lens;
    if (name == u"width") return number(v.width);
    if (name == u"height") return number(v.height);
    return std::nullopt;
}

// Any argument makes the token unknown here, so {seq:4} stays as written in the output.
QString expand(const QString& text, const TokenValues& v) {
    return expand(text,
                  [&](QStringView name, std::optional<QStringView> arg) -> std::optional<QString> {
                      if (arg) return std::nullopt;
                      return value(v, name);
                  });
}

// Only TextWatermark and FreeText are checked. A lone '}' counts too, since expand turns "}}" into
// "}".
bool has_tokens(const OverlayParams& params) {
    for (OverlayKind kind : {OverlayKind::TextWatermark, OverlayKind::FreeText}) {
        const auto it = params.find(kind);
        if (it == params.end() || !it->second.content) continue;
        if (it->second.content->contains(u'{') || it->second.content->contains(u'}')) return true;
    }
    return false;
}

// A layer without content stays unset rather than receiving an empty text.
OverlayParams expand_params(OverlayParams params, const TokenValues& values) {
    for (OverlayKind kind : {OverlayKind::TextWatermark, OverlayKind::FreeText}) {
        const auto it = params.find(kind);
        if (it != params.end() && it->second.content)
            it->second.content = expand(*it->second.content, values);
    }
    return params;
}

} // namespace tokens
