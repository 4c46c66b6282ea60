// SPDX-License-Identifier: MIT
// Cost of the compositing engine on real photos, as ratios against decoding and encoding alone,
// plus preview-size render times. Scenarios run interleaved, so that load from elsewhere on the
// machine hits them alike; medians are reported.
#include "core/image_io.h"
#include "core/processor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString PHOTOS[] = {"/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg",
                          "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg"};
const QString WATERMARK = "/usr/share/backgrounds/mate/abstract/Gulp.png"; // 1920 x 1200
const QString STICKER = "/usr/share/backgrounds/mate/abstract/Spring.png"; // 1600 x 1200
const QString FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const QString CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// All four layers placed: a turned text watermark, the image watermark in its corner, a sticker
// turned a quarter, a bold italic Chinese free text.
OverlayParams four_layers() {
    OverlayParams p;
    LayerParams& text = p[OverlayKind::TextWatermark];
    text.content = "© Tessarin 2024";
    text.font_path = FONT;
    text.font_size = 120;
    text.rotation = 30;
    p[OverlayKind::ImageWatermark].path = WATERMARK;
    LayerParams& sticker = p[OverlayKind::Sticker];
    sticker.path = STICKER;
    sticker.scale_percent = 20;
    sticker.rotation = 90;
    sticker.pos_mode = "custom";
    sticker.custom_pos = std::make_pair(0.3, 0.6);
    LayerParams& free = p[OverlayKind::FreeText];
    free.content = "自由文本\nFree text";
    free.font_path = CJK_FONT;
    free.font_size = 100;
    free.bold = true;
    free.italic = true;
    return p;
}

// The same with the large image watermark turned as well, which resamples all of it.
OverlayParams four_layers_watermark_turned() {
    OverlayParams p = four_layers();
    p[OverlayKind::ImageWatermark].rotation = -15;
    return p;
}

OverlayParams tiled() {
    OverlayParams p;
    LayerParams& text = p[OverlayKind::TextWatermark];
    text.content = "© Tessarin";
    text.font_path = FONT;
    text.font_size = 80;
    text.tile = true;
    text.rotation = 30;
    return p;
}

// What a batch job does around the engine: JPEG at quality 90, without alpha.
void encode_jpeg(const vips::VImage& image) {
    const vips::VImage rgb =
        image.bands() == 4 ? image.extract_band(0, vips::VImage::option()->set("n", 3)) : image;
    void* buffer = nullptr;
    size_t size = 0;
    rgb.write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("Q", 90));
    g_free(buffer);
}

double ms_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool all_met = true;

const char* verdict(bool met) {
    all_met = all_met && met;
    return met ? "met" : "MISSED";
}

void full_size(const QString& photo, int rounds) {
    const OverlayParams layers = four_layers(), turned = four_layers_watermark_turned(),
                        tiles = tiled();
    processor::process_image(image_io::decode_image(photo), turned); // fonts, overlay caches
    std::vector<double> base, placed, placed_turned, tiled_ms;
    const auto composite = [&](const OverlayParams& p) {
        return ms_of(
            [&] { encode_jpeg(processor::process_image(image_io::decode_image(photo), p)); });
    };
    for (int i = 0; i < rounds; ++i) {
        base.push_back(ms_of([&] { encode_jpeg(image_io::decode_image(photo)); }));
        placed.push_back(composite(layers));
        placed_turned.push_back(composite(turned));
        tiled_ms.push_back(composite(tiles));
    }
    const double b = median(base), p = median(placed), pt = median(placed_turned),
                 t = median(tiled_ms);
    std::printf("%s, %d rounds\n", qPrintable(QFileInfo(photo).fileName()), rounds);
    std::printf("  decode + encode (JPEG q90)     %7.1f ms\n", b);
    std::printf("  four placed layers             %7.1f ms  ratio %.3f  (target <= 1.15: %s)\n", p,
                p / b, verdict(p / b <= 1.15));
    std::printf("    the same, watermark turned   %7.1f ms  ratio %.3f\n", pt, pt / b);
    std::printf("  tiled text at 30 degrees       %7.1f ms  ratio %.3f  (target <= 1.50: %s)\n", t,
                t / b, verdict(t / b <= 1.50));
}

// The preview renders a copy at most 1000 pixels on its longest side, decoded once.
void preview(const QString& photo, int rounds) {
    const vips::VImage full = image_io::decode_image(photo);
    const vips::VImage copy =
        full.resize(1000.0 / std::max(full.width(), full.height())).copy_memory();
    const double scale = static_cast<double>(copy.width()) / full.width();
    OverlayParams layers = four_layers();
    std::vector<double> warm, resized;
    for (int i = 0; i < 10 * rounds; ++i) {
        layers[OverlayKind::ImageWatermark].scale_percent.reset();
        warm.push_back(ms_of([&] { processor::process_image(copy, layers, scale); }));
        // A new overlay size every time, as while dragging a size slider: no resize is reused.
        layers[OverlayKind::ImageWatermark].scale_percent = 31 + i % 40;
        resized.push_back(ms_of([&] { processor::process_image(copy, layers, scale); }));
    }
    const double w = median(warm);
    std::printf("  preview %dx%d, four layers     %5.1f ms  (target < 30 ms: %s)\n", copy.width(),
                copy.height(), w, verdict(w < 30));
    std::printf("    watermark size changing      %5.1f ms\n", median(resized));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    image_io::init_vips();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    for (const QString& photo : PHOTOS) {
        if (!QFileInfo::exists(photo)) {
            std::fprintf(stderr, "missing %s (TESSARIN_BENCH=1 scripts/setup.sh installs it)\n",
                         qPrintable(photo));
            return 2;
        }
        full_size(photo, rounds);
        preview(photo, rounds);
    }
    return all_met ? 0 : 1;
}
