// SPDX-License-Identifier: MIT
#include "testutil_thumbs.h"

namespace testutil {

FakeMaker::FakeMaker(PairOf pair) : _pair(std::move(pair)) {}

ThumbLoader::Maker FakeMaker::maker() {
    // The function captures `this`, so the FakeMaker must outlive every call; the mutex guards
    // only the call list, which may be appended from several threads.
    return [this](const QString& path) -> std::optional<thumbs::ThumbPair> {
        {
            QMutexLocker lock(&_mutex);
            _calls << path;
        }
        // Signals the test through `entered`, then blocks until the test releases it.
        if (path == gate) {
            entered.release();
            release.acquire();
        }
        return _pair(path);
    };
}

QStringList FakeMaker::seen() {
    QMutexLocker lock(&_mutex);
    return _calls;
}

} // namespace testutil
