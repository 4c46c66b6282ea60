// SPDX-License-Identifier: MIT
#include "engine/context.h"

#include "base/parallel.h"
#include "imageio/image_io.h"
#include "imageio/photo_metadata.h"
#include "imageio/vips_glue.h"
#include "imageio/vips_include.h"

#include <QImageReader>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace engine {
namespace {

std::mutex made_mutex;
std::optional<Limits> made; // the context's limits; kept once made

} // namespace

Limits Limits::for_machine(int logical_processors) {
    const int cores = std::max(1, logical_processors);
    Limits l;
    l.job_threads = std::min(4, cores);
    l.pipeline_threads = std::max(1, cores / l.job_threads);
    l.kernel_threads = cores;
    return l;
}

Context::Context() : Context(Limits::for_machine(QThread::idealThreadCount())) {}

Context::Context(const Limits& limits) {
    {
        const std::lock_guard lock(made_mutex);
        if (made) throw std::logic_error("the engine's context was made twice");
        made = limits;
    }
    if (VIPS_INIT("tessarin")) {
        const QString reason = vips_glue::error_text(vips::VError()).trimmed();
        throw std::runtime_error(
            QStringLiteral("the image library could not be started%1")
                .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
                .toStdString());
    }
    // Loaders are chosen by content; nothing else (SVG, PDF, ImageMagick) may run. libvips 8.14
    // counts libjxl among the untrusted: JPEG XL is let through by name, reached only for
    // files whose first bytes are JPEG XL's and for the outputs we encode ourselves.
    vips_block_untrusted_set(TRUE);
    vips_operation_block_set("VipsForeignLoadJxl", FALSE);
    vips_operation_block_set("VipsForeignSaveJxl", FALSE);
    // Every failure reaches the caller as an exception; the warnings would only repeat it.
    g_log_set_handler(
        "VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
        nullptr);
    // No two files of a run share an operation, and the preview keeps what it reuses itself:
    // the operation cache would only hold on to decoded images.
    vips_cache_set_max(0);
    if (!std::getenv("VIPS_CONCURRENCY")) vips_concurrency_set(limits.pipeline_threads);
    // Qt's default allocation limit would refuse BMPs well below our own pixel limit.
    QImageReader::setAllocationLimit(static_cast<int>(image_io::MAX_PIXELS * 4 / (1024 * 1024)) +
                                     1);
    photo_metadata::init();
    parallel::start_pool(limits.kernel_threads);
}

Context::~Context() {
    parallel::stop_pool();
}

Limits Context::limits() {
    const std::lock_guard lock(made_mutex);
    return made ? *made : Limits::for_machine(QThread::idealThreadCount());
}

} // namespace engine
