// SPDX-License-Identifier: MIT
// The parameter file reader on arbitrary bytes. What it accepts must survive a round trip:
// written back and read again, it gives the same parameters.
#include "model/params_json.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    OverlayParams params;
    try {
        params = params_json::parse_params(bytes, QStringLiteral("fuzz.json"));
    } catch (const params_json::ParamsError&) {
        return 0;
    }
    const QJsonObject written = params_json::params_to_json(params);
    const QByteArray again = QJsonDocument(written).toJson();
    if (params_json::params_to_json(params_json::parse_params(again, QStringLiteral("again"))) !=
        written)
        std::abort();
    return 0;
}
