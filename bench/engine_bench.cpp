// SPDX-License-Identifier: MIT
// Cost of the compositing engine on real photos, as ratios against decoding and encoding alone,
// plus the preview-size render time. Scenarios run interleaved, so that load from elsewhere on
// the machine hits them alike; medians are reported.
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
const QString WATERMARK = "/usr/share/backgrounds/mate/abstract/Gulp.png";
const QString STICKER = "/usr/share/backgrounds/mate/abstract/Spring.png";
const QString FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const QString CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

OverlayParams four_layers() {
    OverlayParams p;
    LayerParams& text = p[OverlayKind::TextWatermark];
    text.content = "© Tessarin 2024";
    text.font_path = FONT;
    text.font_size = 120;
    text.rotation = 30;
    LayerParams& mark = p[OverlayKind::ImageWatermark];
    mark.path = WATERMARK;
    mark.rotation = -15;
    LayerParams& sticker = p[OverlayKind::Sticker];
    sticker.path = STICKER;
    sticker.scale_percent = 20;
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    image_io::init_vips();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bool all_met = true;
    const auto verdict = [&](bool met) {
        all_met = all_met && met;
        return met ? "met" : "MISSED";
    };
    const OverlayParams layers = four_layers(), tiles = tiled();
    for (const QString& photo : PHOTOS) {
        if (!QFileInfo::exists(photo)) {
            std::fprintf(stderr, "missing %s (TESSARIN_BENCH=1 scripts/setup.sh installs it)\n",
                         qPrintable(photo));
            return 2;
        }
        processor::process_image(image_io::decode_image(photo), layers); // warm caches and fonts
        std::vector<double> base, placed, tiled_ms;
        for (int i = 0; i < rounds; ++i) {
            base.push_back(ms_of([&] { encode_jpeg(image_io::decode_image(photo)); }));
            placed.push_back(ms_of([&] {
                encode_jpeg(processor::process_image(image_io::decode_image(photo), layers));
            }));
            tiled_ms.push_back(ms_of([&] {
                encode_jpeg(processor::process_image(image_io::decode_image(photo), tiles));
            }));
        }
        const double b = median(base), p = median(placed), t = median(tiled_ms);
        std::printf("%s (%d rounds)\n", qPrintable(QFileInfo(photo).fileName()), rounds);
        std::printf("  decode + encode            %8.1f ms\n", b);
        std::printf("  four placed layers         %8.1f ms  ratio %.3f (target <= 1.15, %s)\n", p,
                    p / b, verdict(p / b <= 1.15));
        std::printf("  tiled text at 30 degrees   %8.1f ms  ratio %.3f (target <= 1.50, %s)\n", t,
                    t / b, verdict(t / b <= 1.50));

        // The preview renders a copy at most 1000 pixels on its longest side, decoded once.
        const vips::VImage full = image_io::decode_image(photo);
        const double shrink = 1000.0 / std::max(full.width(), full.height());
        const vips::VImage preview = full.resize(shrink).copy_memory();
        const double scale = static_cast<double>(preview.width()) / full.width();
        std::vector<double> renders;
        for (int i = 0; i < 10 * rounds; ++i)
            renders.push_back(
                ms_of([&] { processor::process_image(preview, layers, scale).copy_memory(); }));
        const double r = median(renders);
        std::printf("  preview %dx%d, four layers %6.1f ms  (target < 30 ms, %s)\n",
                    preview.width(), preview.height(), r, verdict(r < 30));
    }
    return all_met ? 0 : 1;
}
