// SPDX-License-Identifier: MIT
// The BMP completeness check on arbitrary bytes: it must never read past the file.
#include "imageio/bmp_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bmp_check::dimensions(file);
    bmp_check::missing_data(file);
    return 0;
}
