// SPDX-License-Identifier: MIT
// A stand-in for the strip's thumbnail decoder.
#pragma once

#include "preview/thumbs.h"
#include "ui/thumb_loader.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <functional>

namespace testutil {

// Records every path it is asked for and, for the path `gate`, waits until released, so a test
// can act while a pair is being made. Never touches a file: `pair` makes what it returns.
class FakeMaker {
public:
    using PairOf = std::function<thumbs::ThumbPair(const QString& path)>;
    explicit FakeMaker(PairOf pair = [](const QString& path) {
        return thumbs::ThumbPair{path.toUtf8(), "blurred"};
    });

    ThumbLoader::Maker maker();
    QStringList seen();
    int count() { return int(seen().size()); }

    QString gate;
    QSemaphore entered;
    QSemaphore release;

private:
    PairOf _pair;
    QMutex _mutex;
    QStringList _calls;
};

} // namespace testutil
