// SPDX-License-Identifier: MIT
// Tokens such as {name} or {date} in a text, replaced by one photo's values.
#pragma once

#include "model/overlay_params.h"

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QTime>
#include <array>
#include <functional>
#include <optional>

namespace tokens {

// What the photo itself tells, read by imageio: EXIF texts as stored (blank when absent) and the
// upright full-resolution size (empty when unknown).
struct PhotoFacts {
    QString taken; // "YYYY:MM:DD HH:MM:SS", or "YYYY:MM:DD" for a date without a time
    QString make;
    QString model;
    QString lens;
    QSize size;
};

// The values of one photo; an empty text (or a size of 0) is a missing value.
struct TokenValues {
    QString name; // file name without extension
    QString ext;  // extension, without the dot
    int seq = 0;  // 1-based position in the run
    QString date; // YYYY-MM-DD
    QString time; // HH:MM
    QString year;
    QString camera;
    QString lens;
    int width = 0;
    int height = 0;
};

// The tokens the menus offer, in menu order, without braces.
inline constexpr std::array<const char*, 10> TOKEN_NAMES = {
    "name", "ext", "seq", "date", "time", "year", "camera", "lens", "width", "height"};

// A capture date: "YYYY:MM:DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]" (anything after it, a time
// zone, ignored), or the date alone, then without a time. Nullopt when it is no real date (the
// blanks or zeros of cameras without a clock).
struct Taken {
    QDate date;
    std::optional<QTime> time;
};
std::optional<Taken> taken_time(const QString& text);

// When the photo at `path` was taken: its capture date, else the file's modification time
// (local); nullopt when neither is known. The date of {date} and of the sort by date taken.
std::optional<Taken> when_taken(const QString& path, const PhotoFacts& facts);

// The values for the file at `path`: the date is when_taken's; a date without a time leaves
// {time} empty.
TokenValues values_for(const QString& path, int seq, const PhotoFacts& facts);

// Make and model as one name, without the make repeated when the model already starts with it
// (or with the make's first word: "NIKON CORPORATION" + "NIKON D850" gives "NIKON D850").
QString camera_name(const QString& make, const QString& model);

// A token's text, or nullopt when `name` (with `arg`, the text after a colon, if any) is not a
// token: the caller then keeps it literally.
using Resolver =
    std::function<std::optional<QString>(QStringView name, std::optional<QStringView> arg)>;

// `text` with every {name} or {name:arg} replaced through `resolve`; {{ and }} give literal
// braces; an unknown token, a lone brace and an unclosed token stay as written. A token may carry
// quoted texts before and after its name, {" · "camera"!"}, that appear only when its value is
// not empty; a quoted text holds no double quote.
QString expand(const QString& text, const Resolver& resolve);

// The text of the token `name` (without braces and argument), or nullopt when it is none.
std::optional<QString> value(const TokenValues& values, QStringView name);

// expand() with the ten tokens above; they take no argument.
QString expand(const QString& text, const TokenValues& values);

// Whether a text layer of `params` holds a brace, so that expand() may change its content; when
// not, the photo's facts need not be read.
bool has_tokens(const OverlayParams& params);

// `params` with the content of both text layers expanded; other layers and keys untouched.
OverlayParams expand_params(OverlayParams params, const TokenValues& values);

} // namespace tokens
