// SPDX-License-Identifier: MIT
// The exiv2 door on arbitrary bytes: the first byte says which block the rest is (EXIF, XMP or
// IPTC). Reading the facts never fails; writing the rights over the block always gives a block
// that carries them, whatever the block held.
#include "engine/context.h"
#include "imageio/photo_metadata.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const engine::Context context;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray block(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    photo_metadata::Blocks blocks;
    switch (data[0] % 3) {
    case 0:
        blocks.exif = block;
        break;
    case 1:
        blocks.xmp = block;
        break;
    default:
        blocks.iptc = block;
        break;
    }
    const tokens::PhotoFacts facts = photo_metadata::facts(blocks);
    if (!facts.taken.isEmpty() && !tokens::taken_time(facts.taken)) std::abort();

    const photo_metadata::Rights rights{QStringLiteral("© Fuzz"), QStringLiteral("Fuzzer")};
    const QByteArray exif = photo_metadata::exif_with_rights(blocks.exif, rights);
    if (!exif.startsWith(QByteArrayLiteral("Exif\0\0")) || !exif.contains("Fuzzer")) std::abort();
    const QByteArray xmp = photo_metadata::xmp_with_rights(blocks.xmp, rights);
    if (!xmp.contains("Fuzzer") || !xmp.contains(QStringLiteral("© Fuzz").toUtf8())) std::abort();
    return 0;
}
