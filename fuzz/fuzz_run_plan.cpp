// SPDX-License-Identifier: MIT
// The plan file reader on arbitrary bytes. A plan it accepts survives a round trip: written
// back and read again, it gives the same text.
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
    if (run_plan::to_text(run_plan::parse(written, QStringLiteral("again"))) != written)
        std::abort();
    return 0;
}
