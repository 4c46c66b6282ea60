// SPDX-License-Identifier: MIT
// The plan file reader on arbitrary bytes, plans of both versions. A plan it accepts survives a
// round trip: written back (always in the newer form, escaped paths and closing line included)
// and read again, it gives the same text, and every path the same bytes.
#include "base/file_names.h"
#include "batch/run_plan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt warns of every path holding a NUL character; the plan's own checks are what count.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    run_plan::Plan plan;
    try {
        plan = run_plan::parse(bytes, QStringLiteral("fuzz.plan"));
    } catch (const run_plan::PlanError&) {
        return 0;
    }
    const QByteArray written = run_plan::to_text(plan);
    const run_plan::Plan again = run_plan::parse(written, QStringLiteral("again"));
    if (run_plan::to_text(again) != written || again.files.size() != plan.files.size())
        std::abort();
    for (size_t i = 0; i < plan.files.size(); ++i)
        if (file_names::encode(again.files[i].source) != file_names::encode(plan.files[i].source))
            std::abort();
    return 0;
}
