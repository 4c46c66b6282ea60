// SPDX-License-Identifier: MIT
#include "imageio/colour_profile.h"

#include "imageio/vips_glue.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

using vips::VImage;

namespace colour_profile {
namespace {

VImage transform(const VImage& image) {
    return image.icc_transform(
        "srgb", VImage::option()->set("embedded", true)->set("intent", VIPS_INTENT_RELATIVE));
}

// Every grey level, or a 9 x 9 x 9 lattice of colours.
VImage from_bytes(const std::vector<unsigned char>& values, int width, int bands) {
    VipsImage* raw = vips_image_new_from_memory_copy(values.data(), values.size(), width, 1, bands,
                                                     VIPS_FORMAT_UCHAR);
    if (!raw) throw vips::VError();
    return VImage(raw);
}

VImage probe(int colour_bands) {
    std::vector<unsigned char> values;
    if (colour_bands == 1) {
        for (int v = 0; v < 256; ++v)
            values.push_back(static_cast<unsigned char>(v));
        return from_bytes(values, 256, 1)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    }
    for (int r = 0; r < 9; ++r)
        for (int g = 0; g < 9; ++g)
            for (int b = 0; b < 9; ++b)
                for (int v : {r, g, b})
                    values.push_back(static_cast<unsigned char>(std::min(255, v * 32)));
    return vips_glue::tag_srgb(from_bytes(values, 729, 3));
}

// Whether the profile renders `colour_bands` 8-bit values as plain sRGB would, within a level:
// then the stored values already are what the profile means.
bool renders_as_srgb(const void* profile, size_t size, int colour_bands) {
    const VImage plain = probe(colour_bands);
    VImage tagged = plain.copy();
    vips_glue::set_blob_copy(tagged, VIPS_META_ICC_NAME, profile, size);
    const VImage expected =
        vips_glue::to_rgba(plain).extract_band(0, VImage::option()->set("n", 3));
    const VImage got = transform(tagged).cast(VIPS_FORMAT_UCHAR);
    return (got.cast(VIPS_FORMAT_SHORT) - expected.cast(VIPS_FORMAT_SHORT)).abs().max() <= 1;
}

// Photos from one camera share one profile; the verdict is kept per profile.
bool renders_as_srgb_cached(const VImage& image, int colour_bands) {
    size_t size = 0;
    const void* profile = image.get_blob(VIPS_META_ICC_NAME, &size);
    const QByteArray key =
        QCryptographicHash::hash(
            QByteArrayView(static_cast<const char*>(profile), static_cast<qsizetype>(size)),
            QCryptographicHash::Sha256) +
        char(colour_bands);
    static std::mutex mutex;
    static std::map<QByteArray, bool> verdicts;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = verdicts.find(key); it != verdicts.end()) return it->second;
    }
    const bool verdict = renders_as_srgb(profile, size, colour_bands);
    const std::lock_guard lock(mutex);
    if (verdicts.size() >= 64) verdicts.clear();
    verdicts.emplace(key, verdict);
    return verdict;
}

} // namespace

VImage to_srgb(const VImage& decoded) {
    if (!decoded.get_typeof(VIPS_META_ICC_NAME)) return decoded;
    const bool cmyk = decoded.interpretation() == VIPS_INTERPRETATION_CMYK;
    const int colour_bands = cmyk ? 4 : decoded.bands() <= 2 ? 1 : 3;
    try {
        if (!cmyk && renders_as_srgb_cached(decoded, colour_bands)) return decoded;
        return transform(decoded);
    } catch (const vips::VError&) {
        // A profile the colour library cannot read is ignored, as if the file had none.
        vips_glue::drop_error();
        return decoded;
    }
}

} // namespace colour_profile
