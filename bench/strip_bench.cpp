// SPDX-License-Identifier: MIT
// The thumbnail strip on real photos: thumbnail pairs per second of wall clock through the
// strip's loader at its full thread count, for photos carrying an EXIF thumbnail, for copies
// without one (the reduced decode; baseline, progressive and half of each) and for a full decode,
// with the whole process's processor time per pair beside; how close the reduced decode and the
// EXIF thumbnails come to a full decode; and the GUI thread's longest stall while 500 images are
// handed to the strip of a shown window and their thumbnails arrive. With --grab it saves a
// picture of the window holding 20 photos instead.
#include "engine/context.h"
#include "engine/resample.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"
#include "preview/thumbs.h"
#include "ui/main_window.h"
#include "ui/theme.h"
#include "ui/thumb_card.h"
#include "ui/thumb_strip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

using vips::VImage;

namespace {

const QString LARGE[] = {"/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg",
                         "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg"};
const QString PHOTO_DIR = "/usr/share/backgrounds/mate";

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

VImage rgb(const VImage& image) {
    return image.extract_band(0, VImage::option()->set("n", 3));
}

// The sharp thumbnail from a full decode: the reference the reduced decode is held to.
VImage full_decode_sharp(const QString& path) {
    const VImage full = image_io::decode_image(path);
    const QSize size = thumbs::fit_size({full.width(), full.height()}, thumbs::THUMB_SIZE);
    return rgb(resample::resize_to(rgb(vips_glue::to_rgba(full)).bandjoin_const({255}),
                                   size.width(), size.height()));
}

// The same pair as make_thumbs, without the reduced decode.
std::optional<thumbs::ThumbPair> full_decode_pair(const QString& path) {
    const VImage sharp = full_decode_sharp(path).copy_memory();
    const VImage blurred = (sharp.gaussblur(3.0, VImage::option()->set("min_ampl", 0.005)) * 0.62)
                               .round(VIPS_OPERATION_ROUND_RINT)
                               .cast(VIPS_FORMAT_UCHAR);
    return thumbs::ThumbPair{image_io::encode_png(sharp), image_io::encode_png(blurred)};
}

// The sharp thumbnail the strip shows for `path`.
VImage sharp_of(const QString& path) {
    const thumbs::ThumbPair pair = thumbs::make_thumbs_or_throw(path);
    return VImage::new_from_buffer(pair.sharp.constData(), size_t(pair.sharp.size()), "")
        .copy_memory();
}

double psnr(const VImage& a, const VImage& b) {
    const double mse = (a.cast(VIPS_FORMAT_DOUBLE) - b.cast(VIPS_FORMAT_DOUBLE)).pow(2).avg();
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Rate {
    double pairs_per_s = 0;     // wall clock
    double cpu_ms_per_pair = 0; // processor time of the whole process
};

// `count` requests cycling through `sources`, served by a loader as the strip has it when no
// batch runs (all its threads); `make` replaces the strip's maker when set.
Rate loader_rate(const QStringList& sources, int count, ThumbLoader::Maker make = {}) {
    ThumbLoader loader(nullptr, std::move(make));
    int done = 0;
    QEventLoop loop;
    QObject::connect(&loader, &ThumbLoader::thumb_ready, &loop, [&] {
        if (++done == count) loop.quit();
    });
    QObject::connect(&loader, &ThumbLoader::thumb_failed, &loop, [&](const QString& path) {
        std::fprintf(stderr, "no thumbnail for %s\n", qPrintable(path));
        loop.quit();
    });
    loader.start();
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << sources[i % sources.size()];
    const double cpu_start = process_cpu_ms();
    QElapsedTimer clock;
    clock.start();
    loader.request(paths, loader.bump_gen());
    loop.exec();
    const double wall_ms = clock.nsecsElapsed() / 1e6;
    const double cpu_ms = process_cpu_ms() - cpu_start;
    loader.stop();
    return {done * 1000.0 / wall_ms, cpu_ms / std::max(1, done)};
}

// Copies of the large photos without metadata (so without an EXIF thumbnail), baseline and
// progressive: 3840 baseline, 5640 progressive, 5640 baseline, 3840 progressive.
QStringList stripped_copies(const QTemporaryDir& dir) {
    QStringList out;
    for (const bool progressive : {false, true})
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(
                QStringLiteral("%1_%2.jpg").arg(progressive ? "progressive" : "baseline").arg(i));
            VImage::new_from_file(LARGE[i].toUtf8().constData())
                .jpegsave(path.toUtf8().constData(), VImage::option()
                                                         ->set("Q", 90)
                                                         ->set("strip", true)
                                                         ->set("interlace", progressive));
            out << path;
        }
    return {out[0], out[3], out[1], out[2]};
}

QStringList all_photos() {
    QStringList out;
    for (const QString& sub : QDir(PHOTO_DIR).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QFileInfo& f :
             QDir(PHOTO_DIR + "/" + sub).entryInfoList({"*.jpg", "*.png"}, QDir::Files, QDir::Name))
            out << f.absoluteFilePath();
    return out;
}

// `count` distinct paths (links in `dir`) to the photos, in turn.
QList<ImageRecord> records(const QTemporaryDir& dir, int count) {
    const QStringList photos = all_photos();
    QList<ImageRecord> out;
    for (int i = 0; i < count; ++i) {
        const QFileInfo source(photos[i % photos.size()]);
        const QString link =
            dir.filePath(QString("%1_%2").arg(i, 3, 10, QChar('0')).arg(source.fileName()));
        QFile::link(source.absoluteFilePath(), link);
        const QSize dims = QImageReader(link).size();
        out << ImageRecord{link, QFileInfo(link).fileName(), source.size(),
                           dims.isValid() ? dims : QSize(0, 0)};
    }
    return out;
}

// Waits until `count` pairs have reached the strip, or `limit_ms`.
int wait_for_pairs(ThumbStrip* strip, int count, int limit_ms, const std::function<void()>& tick) {
    int arrived = 0;
    QEventLoop loop;
    auto* loader = strip->findChild<ThumbLoader*>();
    const QMetaObject::Connection c =
        QObject::connect(loader, &ThumbLoader::thumb_ready, &loop, [&] {
            if (++arrived == count) loop.quit();
        });
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, tick);
    beat.start();
    QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return arrived;
}

int grab(const QString& out) {
    QTemporaryDir dir;
    MainWindow window;
    window.show();
    const QList<ImageRecord> list = records(dir, 20);
    window.strip->set_records(list);
    window.strip->set_selected(list[2].path);
    const int arrived = wait_for_pairs(window.strip, 20, 60'000, [] {});
    QTimer::singleShot(300, qApp, &QApplication::quit);
    qApp->exec();
    window.grab().save(out);
    std::printf("%d of 20 thumbnails; saved %s\n", arrived, qPrintable(out));
    window.close();
    return arrived == 20 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("NO_THEME")) theme::apply_theme(app);
    const engine::Context context;
    for (const QString& path : LARGE)
        if (!QFile::exists(path)) {
            std::fprintf(stderr, "missing %s (TESSARIN_BENCH=1 scripts/setup.sh installs it)\n",
                         qPrintable(path));
            return 2;
        }
    if (argc > 2 && QString(argv[1]) == "--grab") return grab(argv[2]);
    const bool stall_only = argc > 1 && QString(argv[1]) == "--stall";
    const int count = argc > 1 && !stall_only ? std::max(4, atoi(argv[1])) : 16;
    bool rate_met = true;
    if (!stall_only) {
        QTemporaryDir copies;
        const QStringList stripped = stripped_copies(copies);
        std::printf("thumbnail pairs through the strip's loader (%d threads), %d requests of "
                    "3840x2160 and 5640x3172 JPEGs in turn\n",
                    ThumbLoader::max_threads(), count);
        std::printf("                                          wall clock      processor time of "
                    "the process\n");
        const auto report = [](const char* what, const Rate& rate) {
            std::printf("  %-38s %6.1f pairs/s   %6.1f ms per pair", what, rate.pairs_per_s,
                        rate.cpu_ms_per_pair);
        };
        report("EXIF thumbnail (the photos as shipped)", loader_rate({LARGE[0], LARGE[1]}, count));
        std::printf("\n");
        report("reduced decode, baseline", loader_rate({stripped[0], stripped[2]}, count));
        std::printf("\n");
        report("reduced decode, progressive", loader_rate({stripped[1], stripped[3]}, count));
        std::printf("\n");
        const Rate mix = loader_rate(stripped, count);
        rate_met = mix.pairs_per_s >= 8;
        report("reduced decode, half progressive", mix);
        std::printf("   (target >= 8 on wall clock: %s)\n", rate_met ? "met" : "MISSED");
        report("full decode", loader_rate({LARGE[0], LARGE[1]}, count, full_decode_pair));
        std::printf("\n");

        // Every photo once without its metadata, through the reduced decode; the JPEGs as
        // shipped through their EXIF thumbnails.
        double worst_reduced = INFINITY, worst_exif = INFINITY;
        for (const QString& path : all_photos()) {
            const QString copy = copies.filePath("psnr." + QFileInfo(path).suffix());
            VImage::new_from_file(path.toUtf8().constData())
                .write_to_file(copy.toUtf8().constData(), VImage::option()->set("strip", true));
            const VImage reference = full_decode_sharp(path);
            worst_reduced = std::min(worst_reduced, psnr(sharp_of(copy), reference));
            if (path.endsWith(".jpg"))
                worst_exif = std::min(worst_exif, psnr(sharp_of(path), reference));
        }
        std::printf("  lowest PSNR against full decode + Lanczos over %lld photos: reduced decode "
                    "%.1f dB (>= 35), as shipped (EXIF thumbnails where they fit) %.1f dB\n",
                    static_cast<long long>(all_photos().size()), worst_reduced, worst_exif);
    }

    // The strip of a shown window receives 500 images at once; a 1 ms timer measures how long
    // the event loop goes without turning while the cards are built and their thumbnails come.
    // Processor time of the GUI thread is reported beside the wall clock: on a loaded machine
    // it is what the stall would be on an idle one.
    QTemporaryDir dir;
    const QList<ImageRecord> list = records(dir, 500);
    MainWindow window;
    window.show();
    QElapsedTimer clock;
    clock.start();
    const double cpu_start = thread_cpu_ms();
    window.strip->set_records(list);
    window.strip->set_selected(list.first().path);
    const double hand_over = clock.nsecsElapsed() / 1e6;
    const double hand_over_cpu = thread_cpu_ms() - cpu_start;
    double last = hand_over, last_cpu = thread_cpu_ms(), longest = 0, longest_cpu = 0;
    double first_turn = -1, first_turn_cpu = -1;
    // The strip asks only for the cards it has made: those in view and a margin on either side.
    const int cards = int(window.strip->findChildren<ThumbCard*>().size());
    const int arrived = wait_for_pairs(window.strip, cards, 180'000, [&] {
        const double now = clock.nsecsElapsed() / 1e6, now_cpu = thread_cpu_ms();
        if (first_turn < 0) {
            first_turn = now - hand_over;
            first_turn_cpu = now_cpu - last_cpu;
        }
        longest = std::max(longest, now - last);
        longest_cpu = std::max(longest_cpu, now_cpu - last_cpu);
        last = now;
        last_cpu = now_cpu;
    });
    const double total = clock.nsecsElapsed() / 1e6;
    const double stall = hand_over_cpu + first_turn_cpu;
    std::printf("500 images handed to the strip of a shown window:   wall clock   GUI-thread "
                "processor time\n");
    std::printf("  set_records + set_selected                       %8.1f ms   %8.1f ms\n",
                hand_over, hand_over_cpu);
    std::printf("  first event-loop turn after (layout, paint)      %8.1f ms   %8.1f ms\n",
                first_turn, first_turn_cpu);
    std::printf("  longest gap between later turns                  %8.1f ms   %8.1f ms\n", longest,
                longest_cpu);
    std::printf("  longest stall, hand-over included: %.1f ms of processor time (target < 50 ms: "
                "%s)\n",
                std::max(stall, longest_cpu), std::max(stall, longest_cpu) < 50 ? "met" : "MISSED");
    std::printf("  %d thumbnails of the %d cards made in %.1f s\n", arrived, cards, total / 1000);
    window.close();
    return rate_met && std::max(stall, longest_cpu) < 50 ? 0 : 1;
}
