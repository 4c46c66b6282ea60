// SPDX-License-Identifier: MIT
// What the metadata library costs per photo: the facts read from a photo's header (a naming
// pattern reads them before decoding), the facts from a decoded photo's blocks (the tokens of a
// layer), and the copyright and artist written into an output, against decoding and encoding
// the same photo. The photo is made here: 4000 x 3000 JPEG with a camera's EXIF, XMP and IPTC.
#include "engine/context.h"
#include "imageio/image_io.h"
#include "imageio/photo_facts.h"
#include "imageio/photo_metadata.h"
#include "imageio/vips_glue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Wall-clock milliseconds of one call of `f`, taken from the steady clock so that changes to the
// system time do not distort it.
double ms_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The median of `rounds` timings of `f`, each the mean of `inner` calls, in milliseconds.
double median_ms(int rounds, int inner, const std::function<void()>& f) {
    std::vector<double> v;
    for (int i = 0; i < rounds; ++i)
        v.push_back(ms_of([&] {
                        for (int k = 0; k < inner; ++k)
                            f();
                    }) /
                    inner);
    // Sorting and taking index size/2 gives the upper of the two middle values on an even count: 4
    // rounds give index 2. `v` is never empty, because main keeps `rounds` at 1 or more.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// With `with_metadata` false the encoder is asked to strip the EXIF, XMP and IPTC blocks. Only the
// bytes of the picture remain, which makes the encoding floor.
QByteArray encode_jpeg(const vips::VImage& image, bool with_metadata) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buffer, &size,
                          vips::VImage::option()->set("Q", 90)->set("strip", !with_metadata));
    // The bytes are copied into the QByteArray before g_free releases the buffer that libvips
    // allocated.
    const QByteArray bytes(static_cast<const char*>(buffer), qsizetype(size));
    g_free(buffer);
    return bytes;
}

QString make_photo(const QString& path) {
    // Three bands: noise, x/16 and y/12. The ramps top out at 3999/16 ≈ 249 and 2999/12 ≈ 249, so
    // the cast to 8 bits does not wrap them. copy_memory renders the pipeline once, before the
    // metadata is set on it.
    vips::VImage image =
        vips::VImage::gaussnoise(4000, 3000)
            .bandjoin(
                {vips::VImage::xyz(4000, 3000)[0] / 16, vips::VImage::xyz(4000, 3000)[1] / 12})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
            .copy_memory();
    const QByteArray exif = photo_metadata::exif_with_rights({}, {"© Camera owner", "Owner"});
    vips_glue::set_blob_copy(image, VIPS_META_EXIF_NAME, exif.constData(), size_t(exif.size()));
    image.set("exif-ifd0-Make", "Canon");
    image.set("exif-ifd0-Model", "Canon EOS R5");
    image.set("exif-ifd2-DateTimeOriginal", "2025:06:14 10:22:33");
    image.set("exif-ifd2-LensModel", "RF24-70mm F2.8 L IS USM");
    const QByteArray xmp = photo_metadata::xmp_with_rights({}, {"© Camera owner", "Owner"});
    vips_glue::set_blob_copy(image, VIPS_META_XMP_NAME, xmp.constData(), size_t(xmp.size()));
    // The length is given explicitly because the block contains zero bytes, which would end a C
    // string early.
    const QByteArray iptc("Photoshop 3.0\0"
                          "8BIM\x04\x04\0\0\0\0\0\x0D"
                          "\x1C\x02\x37\0\x08"
                          "20250614\0",
                          40);
    vips_glue::set_blob_copy(image, VIPS_META_IPTC_NAME, iptc.constData(), size_t(iptc.size()));
    QFile file(path);
    // An empty result marks a failed open or write; main then exits with 2.
    if (!file.open(QIODevice::WriteOnly) || file.write(encode_jpeg(image, true)) < 0) return {};
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const engine::Context context;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    // The photo lives inside the temporary directory, so it exists only as long as `dir`.
    const QString photo = make_photo(dir.filePath("camera.jpg"));
    if (photo.isEmpty()) return 2;
    const vips::VImage decoded = image_io::decode_image(photo);
    // A lens read back after the encode and decode shows that the EXIF block survived the round
    // trip through the file.
    if (photo_facts::of_image(decoded).lens.isEmpty()) return 2; // the blocks did not survive
    const photo_metadata::Rights rights{"© 2026 Ana Lima", "Ana Lima"};

    // The fast metadata calls repeat 50 or 200 times per round, while the floor below runs once
    // per round because a full decode and encode is slow.
    const double header = median_ms(rounds, 50, [&] { photo_facts::read(photo); });
    const double blocks = median_ms(rounds, 200, [&] { photo_facts::of_image(decoded); });
    const double credits =
        median_ms(rounds, 200, [&] { vips_glue::with_rights_alone(decoded, rights); });
    const double kept_credits = median_ms(
        rounds, 200, [&] { vips_glue::with_source_metadata(decoded, decoded, false, rights); });
    const double floor =
        median_ms(rounds, 1, [&] { encode_jpeg(image_io::decode_image(photo), false); });
    std::printf("4000 x 3000 JPEG with EXIF, XMP and IPTC; medians of %d rounds\n", rounds);
    std::printf("  decode + encode (JPEG q90)                 %8.2f ms\n", floor);
    // Each cost is shown as a share of the floor: 0.5 ms against a 250 ms floor prints 0.20 %.
    std::printf("  facts from the header (naming pattern)     %8.3f ms  %5.2f %%\n", header,
                100 * header / floor);
    std::printf("  facts from the decoded blocks (tokens)     %8.3f ms  %5.2f %%\n", blocks,
                100 * blocks / floor);
    std::printf("  credits alone into the header              %8.3f ms  %5.2f %%\n", credits,
                100 * credits / floor);
    std::printf("  credits over the kept metadata             %8.3f ms  %5.2f %%\n", kept_credits,
                100 * kept_credits / floor);
    return 0;
}
