// SPDX-License-Identifier: MIT
// Text layers through FreeType (rasterising, the bold outline) and HarfBuzz (shaping).
#include "engine/builders.h"

#include "base/font_match.h"
#include "engine/errors.h"
#include "engine/resample.h"
#include "imageio/image_io.h"
#include "imageio/vips_glue.h"

#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QRegularExpression>
#include <algorithm>
#include <ft2build.h>
#include <memory>
#include <optional>
#include <vector>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <hb-ft.h>
#include <hb.h>

using vips::VImage;

namespace builders {
namespace {

constexpr int MARGIN = 3;
constexpr int LINE_GAP = 4;
constexpr double ITALIC_SLOPE = 0.28;

[[noreturn]] void fail(const QString& path, const QString& cause) {
    throw RenderError(QStringLiteral("%1: %2").arg(path, cause).toStdString());
}

QString ft_message(FT_Error error);

// A failure while turning glyphs into pixels, after the font itself loaded.
[[noreturn]] void draw_fail(const QString& path, FT_Error error) {
    fail(path, QStringLiteral("cannot draw the text (%1)").arg(ft_message(error)));
}

QString ft_message(FT_Error error) {
    // FreeType's own table of messages, which its library build may leave out.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST                                                                          \
    { 0, nullptr }                                                                                 \
    }                                                                                              \
    ;
    static const struct {
        int code;
        const char* text;
    } messages[] =
#include FT_ERRORS_H
        for (const auto& m :
             messages) if (m.text && m.code == error) return QString::fromLatin1(m.text);
    return QStringLiteral("FreeType error %1").arg(error);
}

template <auto Release> struct Releaser {
    template <typename T> void operator()(T* p) const { Release(p); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, Releaser<FT_Done_FreeType>>;
using FacePtr = std::unique_ptr<FT_FaceRec_, Releaser<FT_Done_Face>>;
using StrokerPtr = std::unique_ptr<FT_StrokerRec_, Releaser<FT_Stroker_Done>>;
using HbFontPtr = std::unique_ptr<hb_font_t, Releaser<hb_font_destroy>>;
using HbBufferPtr = std::unique_ptr<hb_buffer_t, Releaser<hb_buffer_destroy>>;

struct Glyph {
    FT_Glyph glyph = nullptr;
    Glyph() = default;
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;
    ~Glyph() { FT_Done_Glyph(glyph); }
};

// One rasterised glyph (or its outline) as 8-bit coverage, placed relative to the text origin.
struct Ink {
    QRect rect;
    std::vector<unsigned char> coverage;
};

class Rasteriser {
public:
    Rasteriser(FT_Library library, const QString& font_path)
        : _library(library), _font_path(font_path) {}

    // Renders `glyph` (consumed) whose origin sits at the 26.6 position x, y (y up).
    void add(Glyph& glyph, FT_Pos x, FT_Pos y) {
        FT_Vector frac{x & 63, y & 63};
        const int ix = static_cast<int>(x >> 6), iy = static_cast<int>(y >> 6);
        if (glyph.glyph->format != FT_GLYPH_FORMAT_BITMAP) {
            FT_BBox box;
            FT_Glyph_Get_CBox(glyph.glyph, FT_GLYPH_BBOX_PIXELS, &box);
            _bound |= QRect(ix + box.xMin, -iy - box.yMax, box.xMax - box.xMin + 2,
                            box.yMax - box.yMin + 2);
            if (static_cast<qint64>(_bound.width()) * _bound.height() > image_io::MAX_PIXELS)
                fail(_font_path, QStringLiteral("the text is too large to draw"));
            if (FT_Error e = FT_Glyph_To_Bitmap(&glyph.glyph, FT_RENDER_MODE_NORMAL, &frac, 1))
                draw_fail(_font_path, e);
        }
        const auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph.glyph);
        const QRect placed(ix + bg->left, -iy - bg->top, static_cast<int>(bg->bitmap.width),
                           static_cast<int>(bg->bitmap.rows));
        if (placed.isEmpty()) return;
        const std::vector<unsigned char> cover = coverage_of(bg->bitmap);
        // Bitmaps may carry blank rows or columns; the layer's margins count from real ink.
        QRect inked;
        for (int y = 0; y < placed.height(); ++y)
            for (int x = 0; x < placed.width(); ++x)
                if (cover[y * placed.width() + x]) inked |= QRect(x, y, 1, 1);
        if (inked.isEmpty()) return;
        Ink ink{inked.translated(placed.topLeft()), {}};
        ink.coverage.reserve(static_cast<size_t>(inked.width()) * inked.height());
        for (int y = inked.top(); y <= inked.bottom(); ++y)
            for (int x = inked.left(); x <= inked.right(); ++x)
                ink.coverage.push_back(cover[y * placed.width() + x]);
        _box |= ink.rect;
        _inks.push_back(std::move(ink));
    }

    // Bounding box of all ink so far; empty when nothing was drawn.
    QRect box() const { return _box; }
    const std::vector<Ink>& inks() const { return _inks; }

private:
    std::vector<unsigned char> coverage_of(const FT_Bitmap& source) {
        const unsigned w = source.width, h = source.rows;
        std::vector<unsigned char> out(static_cast<size_t>(w) * h);
        if (source.pixel_mode == FT_PIXEL_MODE_BGRA) { // colour glyphs: keep their alpha
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                    out[y * w + x] = source.buffer[y * source.pitch + x * 4 + 3];
            return out;
        }
        // Freed on every way out, the error path of the conversion included.
        struct Converted {
            FT_Library library;
            FT_Bitmap bitmap;
            explicit Converted(FT_Library l) : library(l) { FT_Bitmap_Init(&bitmap); }
            ~Converted() { FT_Bitmap_Done(library, &bitmap); }
        } gray(_library);
        if (FT_Error e = FT_Bitmap_Convert(_library, &source, &gray.bitmap, 1))
            draw_fail(_font_path, e);
        const FT_Bitmap& g = gray.bitmap;
        const int levels = std::max(2, static_cast<int>(g.num_grays)) - 1;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                out[y * w + x] =
                    static_cast<unsigned char>(g.buffer[y * g.pitch + x] * 255 / levels);
        return out;
    }

    FT_Library _library;
    QString _font_path;
    QRect _box;
    QRect _bound;
    std::vector<Ink> _inks;
};

FacePtr open_face(FT_Library library, const QString& font_path, int pixel_size) {
    if (!QFileInfo(font_path).isFile()) fail(font_path, QStringLiteral("font file not found"));
    FT_Face raw = nullptr;
    // Face index 0: the first face of a collection.
    if (FT_Error e = FT_New_Face(library, QFile::encodeName(font_path).constData(), 0, &raw))
        fail(font_path, QStringLiteral("cannot load the font (%1)").arg(ft_message(e)));
    FacePtr face(raw);
    if (FT_Error e = FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixel_size)))
        fail(font_path, QStringLiteral("cannot use the font at %1 pixels (%2)")
                            .arg(pixel_size)
                            .arg(ft_message(e)));
    return face;
}

struct Face {
    QString path;
    FacePtr face;
    HbFontPtr font;
};

// The chosen face and, opened when a character needs one, the faces that draw what it lacks:
// the same face the default-font rule picks for those characters.
class Faces {
public:
    Faces(FT_Library library, const QString& font_path, int pixel_size)
        : _library(library), _pixel_size(pixel_size) {
        open(font_path);
    }

    FT_Face main() const { return _faces.front().face.get(); }
    const Face& at(size_t index) const { return _faces[index]; }

    // Index of the face that draws `c`; 0, the chosen face, also when no face has it.
    size_t face_for(char32_t c) {
        if (!font_match::needs_glyph(c) || FT_Get_Char_Index(main(), FT_ULong(c))) return 0;
        const std::optional<font_match::Face> match =
            font_match::sans_serif_for(QString::fromUcs4(&c, 1));
        if (!match) return 0;
        for (size_t i = 0; i < _faces.size(); ++i)
            if (_faces[i].path == match->path) return i;
        open(match->path);
        return _faces.size() - 1;
    }

private:
    void open(const QString& path) {
        FacePtr face = open_face(_library, path, _pixel_size);
        HbFontPtr font(hb_ft_font_create_referenced(face.get()));
        _faces.push_back({path, std::move(face), std::move(font)});
    }

    FT_Library _library;
    int _pixel_size;
    std::vector<Face> _faces;
};

// Rasterises a shaped buffer from the pen position (26.6, y up), moving the pen on.
void draw_glyphs(hb_buffer_t* buffer, const Face& face, FT_Stroker stroker, FT_Int32 load,
                 FT_Pos& pen_x, FT_Pos& pen_y, Rasteriser& out) {
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    FT_Face ft = face.face.get();
    for (unsigned i = 0; i < count; ++i) {
        if (FT_Error e = FT_Load_Glyph(ft, info[i].codepoint, load)) draw_fail(face.path, e);
        const FT_Pos x = pen_x + pos[i].x_offset, y = pen_y + pos[i].y_offset;
        Glyph fill;
        if (FT_Error e = FT_Get_Glyph(ft->glyph, &fill.glyph)) draw_fail(face.path, e);
        if (stroker && fill.glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            Glyph outline;
            if (FT_Error e = FT_Glyph_Copy(fill.glyph, &outline.glyph)) draw_fail(face.path, e);
            if (FT_Error e = FT_Glyph_Stroke(&outline.glyph, stroker, 1)) draw_fail(face.path, e);
            out.add(outline, x, y);
        }
        out.add(fill, x, y);
        pen_x += pos[i].x_advance;
        pen_y += pos[i].y_advance;
    }
}

// A stretch of a line drawn by one face, in UTF-16 units.
struct Run {
    int start;
    int length;
    size_t face;
};

// The line cut where the face changes. A line the chosen face draws whole is one run.
std::vector<Run> runs_of(const QString& line, Faces& faces) {
    std::vector<Run> runs;
    const int n = static_cast<int>(line.size());
    for (int i = 0; i < n;) {
        const bool pair = line[i].isHighSurrogate() && i + 1 < n && line[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(line[i], line[i + 1]) : line[i].unicode();
        const int units = pair ? 2 : 1;
        // Blanks and marks stay in the run they stand in.
        const size_t face =
            !font_match::needs_glyph(c) && !runs.empty() ? runs.back().face : faces.face_for(c);
        if (runs.empty() || runs.back().face != face)
            runs.push_back({i, units, face});
        else
            runs.back().length += units;
        i += units;
    }
    return runs;
}

// Shapes one line and rasterises it with its baseline at y = baseline (pixels, y down).
void draw_line(const QString& line, Faces& faces, FT_Stroker stroker, FT_Int32 load, int baseline,
               Rasteriser& out) {
    FT_Pos pen_x = 0, pen_y = -static_cast<FT_Pos>(baseline) * 64;
    for (const Run& run : runs_of(line, faces)) {
        const Face& face = faces.at(run.face);
        HbBufferPtr buffer(hb_buffer_create());
        // The whole line goes in as context, so a run's first letter is shaped as within it.
        hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(line.utf16()),
                            static_cast<int>(line.size()), static_cast<unsigned>(run.start),
                            run.length);
        hb_buffer_guess_segment_properties(buffer.get());
        hb_shape(face.font.get(), buffer.get(), nullptr, 0);
        draw_glyphs(buffer.get(), face, stroker, load, pen_x, pen_y, out);
    }
}

} // namespace

VImage render_text_layer(const QString& text, const QString& font_path, int font_size, Rgb color,
                         bool bold, bool italic, bool hinted) {
    FT_Library raw_library = nullptr;
    if (FT_Error e = FT_Init_FreeType(&raw_library)) fail(font_path, ft_message(e));
    const LibraryPtr library(raw_library);
    Faces faces(library.get(), font_path, std::max(1, font_size));

    const int stroke = bold ? 1 : 0;
    StrokerPtr stroker;
    if (bold) {
        FT_Stroker raw = nullptr;
        if (FT_Error e = FT_Stroker_New(library.get(), &raw)) fail(font_path, ft_message(e));
        stroker.reset(raw);
        FT_Stroker_Set(raw, 64 * stroke, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }

    // The origin is the first line's left edge on its ascender line.
    const FT_Size_Metrics& metrics = faces.main()->size->metrics;
    const int ascender = static_cast<int>((metrics.ascender + 32) >> 6);
    const int line_step = static_cast<int>((metrics.height + 32) >> 6) + LINE_GAP;
    const FT_Int32 load = FT_LOAD_COLOR | (hinted ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    Rasteriser ink(library.get(), font_path);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int i = 0; i < lines.size(); ++i)
        draw_line(lines[i], faces, stroker.get(), load, ascender + i * line_step, ink);

    const QRect box = ink.box();
    const int w = std::max(1, box.width() + 2 * stroke + 2 * MARGIN);
    const int h = std::max(1, box.height() + 2 * stroke + 2 * MARGIN);
    const int dx = MARGIN + stroke - box.left(), dy = MARGIN + stroke - box.top();
    std::vector<unsigned char> cover(static_cast<size_t>(w) * h);
    for (const Ink& glyph : ink.inks())
        for (int y = 0; y < glyph.rect.height(); ++y)
            for (int x = 0; x < glyph.rect.width(); ++x) {
                unsigned char& c =
                    cover[(glyph.rect.top() + y + dy) * w + glyph.rect.left() + x + dx];
                c = std::max(c, glyph.coverage[y * glyph.rect.width() + x]);
            }
    std::vector<unsigned char> rgba(cover.size() * 4);
    const auto channel = [&](int k) {
        return static_cast<unsigned char>(std::clamp(color[k], 0, 255));
    };
    for (size_t i = 0; i < cover.size(); ++i)
        if (cover[i]) {
            rgba[i * 4] = channel(0);
            rgba[i * 4 + 1] = channel(1);
            rgba[i * 4 + 2] = channel(2);
            rgba[i * 4 + 3] = cover[i];
        }
    const VImage layer = vips_glue::from_rgba_bytes(rgba.data(), w, h);
    if (!italic) return layer;
    return resample::shear_right(layer, ITALIC_SLOPE, w + static_cast<int>(ITALIC_SLOPE * h));
}

} // namespace builders
