// SPDX-License-Identifier: MIT
// The settings file reader on arbitrary bytes: a known language code or nothing, never a crash.
#include "app/i18n.h"
#include "app/i18n_detail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString code = i18n::detail::language_in_settings(bytes);
    if (!code.isEmpty() && code != i18n::LANG_EN && code != i18n::LANG_ZH) std::abort();
    return 0;
}
