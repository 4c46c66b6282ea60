// SPDX-License-Identifier: MIT
#include "imageio/jpeg_check.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace jpeg_check {
namespace {

quint8 byte_at(const QByteArray& d, qsizetype i) {
    return static_cast<quint8>(d[i]);
}

// Markers libjpeg reads before the first scan; anything else there makes it give up.
bool known_marker(quint8 code) {
    return code == 0x01 || (code >= 0xC0 && code <= 0xDD) || (code >= 0xE0 && code <= 0xEF) ||
           code == 0xFE;
}

bool standalone_marker(quint8 code) {
    return code == 0x01 || (code >= 0xD0 && code <= 0xD8);
}

struct Checker {
    jpeg_error_mgr pub; // first, so that libjpeg's pointer is ours
    std::jmp_buf jump;
    bool hit_end = false;
    QString damage;
};

QString message_of(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    return QString::fromLatin1(text);
}

[[noreturn]] void on_error(j_common_ptr cinfo) {
    auto* checker = reinterpret_cast<Checker*>(cinfo->err);
    checker->damage = message_of(cinfo);
    std::longjmp(checker->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    if (level >= 0) return; // trace output
    auto* checker = reinterpret_cast<Checker*>(cinfo->err);
    switch (cinfo->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA: // stray bytes: skipped, nothing lost
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
        return;
    case JWRN_JPEG_EOF: // judged once the decoder is through
        checker->hit_end = true;
        return;
    default:
        checker->damage = message_of(cinfo);
        std::longjmp(checker->jump, 1);
    }
}

// Whether every coefficient reached its final precision, so that the data ended exactly where it
// should and only the end marker is missing. A sequential file proves it with one scan holding
// every component (a shortfall inside it would have been reported); a progressive one through
// libjpeg's record of the bits received per coefficient.
bool provably_complete(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode)
        return cinfo.input_scan_number == 1 && cinfo.comps_in_scan == cinfo.num_components;
    for (int c = 0; c < cinfo.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo.coef_bits[c][k] != 0) return false;
    return true;
}

} // namespace

QByteArray drop_unknown_markers(const QByteArray& file) {
    if (file.size() < 4 || byte_at(file, 0) != 0xFF || byte_at(file, 1) != 0xD8) return file;
    QByteArray out = file.left(2);
    bool dropped = false;
    qsizetype at = 2;
    while (at + 1 < file.size()) {
        if (byte_at(file, at) != 0xFF) { // stray bytes stay: libjpeg skips them itself
            out += file[at++];
            continue;
        }
        const quint8 code = byte_at(file, at + 1);
        if (code == 0xFF) { // fill byte
            out += file[at++];
            continue;
        }
        if (code == 0xDA || code == 0xD9 || at + 4 > file.size()) break;
        if (standalone_marker(code)) {
            out += file.mid(at, 2);
            at += 2;
            continue;
        }
        const qsizetype end = at + 2 + (byte_at(file, at + 2) << 8 | byte_at(file, at + 3));
        if (end >= file.size()) break;
        if (!known_marker(code) && byte_at(file, end) == 0xFF)
            dropped = true;
        else if (!known_marker(code))
            break;
        else
            out += file.mid(at, end - at);
        at = end;
    }
    return dropped ? out + file.mid(at) : file;
}

std::optional<QString> damage(const QByteArray& file) {
    jpeg_decompress_struct cinfo{};
    Checker checker{};
    cinfo.err = jpeg_std_error(&checker.pub);
    checker.pub.error_exit = on_error;
    checker.pub.emit_message = on_message;
    // Everything below lives in libjpeg's pools, so jumping back here leaks nothing.
    if (setjmp(checker.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return checker.damage;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Every bit of entropy data is still decoded; only the pixels come out small.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, row, 1);
    // Progressive data has been read to its end by now, sequential data only up to its last
    // row; the rest, up to the end marker, is read here.
    const bool complete = provably_complete(cinfo);
    if (!checker.hit_end) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (checker.hit_end && !complete) return QStringLiteral("Premature end of JPEG file");
    return std::nullopt;
}

} // namespace jpeg_check
