// SPDX-License-Identifier: MIT
// The reader of per-photo adjustments (--adjust files, the session's) on arbitrary bytes. What
// it accepts holds only photos with keys, and written back and read again it is the same; each
// adjustment goes onto a batch the same way however often it is put on.
#include "app/run_settings.h"
#include "model/adjustment.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!doc.isObject()) return 0;
    std::optional<adjustment::Adjustments> read;
    try {
        read = run_settings::adjustments_from_json(doc.object());
    } catch (const params_json::ParamsError&) {
        return 0;
    }
    const QJsonObject written = run_settings::adjustments_to_json(*read);
    if (run_settings::adjustments_to_json(run_settings::adjustments_from_json(written)) != written)
        std::abort();
    OverlayParams batch;
    batch[OverlayKind::TextWatermark].font_size = 40;
    batch[OverlayKind::FreeText].margin_percent = 2.0;
    for (const auto& [path, changed] : *read) {
        if (path.isEmpty() || adjustment::is_empty(changed)) std::abort();
        // Put on twice, as once: an adjustment leaves nothing of the batch it would take next time.
        const OverlayParams own = adjustment::apply(batch, changed);
        if (adjustment::apply(own, changed) != own) std::abort();
    }
    return 0;
}
