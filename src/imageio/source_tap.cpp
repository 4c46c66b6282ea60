// SPDX-License-Identifier: MIT
#include "imageio/source_tap.h"

#include "base/tsan_sync.h"

namespace {

void* _start(VipsImage*, void* in, void*) {
    // One region on the input for each worker thread, released in `_stop`.
    return vips_region_new(static_cast<VipsImage*>(in));
}

// Passes the input's pixels through unchanged. Only a failure to prepare the input sets the shared
// flag, so later failures elsewhere in the pipeline leave it false.
int _generate(VipsRegion* out, void* seq, void*, void* failed, gboolean*) {
    tsan_sync::received(failed);
    auto* in = static_cast<VipsRegion*>(seq);
    const VipsRect* r = &out->valid;
    if (vips_region_prepare(in, r) != 0) {
        // `failed` is the heap copy of the tap's shared_ptr made in `wrap`.
        static_cast<std::shared_ptr<std::atomic_bool>*>(failed)->get()->store(true);
        return -1;
    }
    return vips_region_region(out, in, r, r->left, r->top);
}

int _stop(void* seq, void*, void*) {
    g_object_unref(seq);
    return 0;
}

void _free_note(VipsImage*, void* note) {
    // Runs when `out` closes. Deleting this copy lets the flag outlive either the tap or the
    // image, whichever goes last.
    delete static_cast<std::shared_ptr<std::atomic_bool>*>(note);
}

} // namespace

vips::VImage SourceTap::wrap(const vips::VImage& source) {
    VipsImage* in = source.get_image();
    VipsImage* out = vips_image_new();
    auto* note = new std::shared_ptr<std::atomic_bool>(_failed);
    // libvips' workers read it; they are handed their work through locks the checker cannot see.
    tsan_sync::handed_over(note);
    g_signal_connect(out, "close", G_CALLBACK(_free_note), note);
    // `out` holds `in` for as long as it lives.
    g_object_ref(in);
    // Balances the reference taken above: `in` is unreferenced when `out` closes.
    vips_object_local(out, in);
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, in, nullptr) != 0 ||
        vips_image_generate(out, _start, _generate, _stop, in, note) != 0) {
        // Closing `out` here also frees the note and drops `in`.
        g_object_unref(out);
        throw vips::VError();
    }
    return vips::VImage(out);
}
