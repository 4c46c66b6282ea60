// SPDX-License-Identifier: MIT
#include "imageio/svg_image.h"

#include "imageio/image_io.h"
#include "imageio/vips_glue.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <memory>

namespace svg_image {
namespace {

[[noreturn]] void fail(const QString& path, const QString& why) {
    throw image_io::ImageError(QStringLiteral("%1: %2").arg(path, why).toStdString());
}

// Only a reference into the file itself, or an embedded PNG or JPEG, is drawn: anything else
// would have librsvg open other files (or decode other formats) on the user's behalf.
bool local_reference(QStringView target, bool image_element) {
    const QStringView t = target.trimmed();
    // A fragment reference is accepted on any element; a data URL only on an image element.
    if (t.startsWith(u'#')) return true;
    // The payload must start as the type says: the PNG signature, the JPEG start of image.
    const auto embedded = [&](QStringView type, QStringView magic) {
        // The media type is matched case-insensitively; the payload is compared exactly, since
        // base64 is case-sensitive.
        return t.startsWith(type, Qt::CaseInsensitive) && t.sliced(type.size()).startsWith(magic);
    };
    return image_element && (embedded(u"data:image/png;base64,", u"iVBORw0KGgo") ||
                             embedded(u"data:image/jpeg;base64,", u"/9j/"));
}

// Every url(...) in a style or presentation value must name an element of the file.
bool local_urls(QStringView text) {
    static const QRegularExpression url(QStringLiteral(R"(url\s*\(\s*['"]?\s*([^'")\s]*))"),
                                        QRegularExpression::CaseInsensitiveOption);
    auto it = url.globalMatch(text);
    while (it.hasNext())
        if (!it.next().capturedView(1).startsWith(u'#')) return false;
    // @import is refused anywhere in the text, even without url().
    return !text.contains(u"@import", Qt::CaseInsensitive);
}

// One streaming pass that throws on the first thing refused. The first element must be svg,
// nesting and element count are bounded, and every attribute and style text is checked for
// references outside the file.
void check(const QByteArray& bytes, const QString& path) {
    QXmlStreamReader xml(bytes);
    int depth = 0;
    int elements = 0;
    bool in_style = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Declared entities are refused outright; a DTD without them passes.
            if (!xml.entityDeclarations().isEmpty())
                fail(path, QStringLiteral("the drawing declares entities, which are not taken"));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            // Only a style-sheet instruction is refused; other processing instructions are
            // ignored.
            if (xml.processingInstructionTarget() == u"xml-stylesheet")
                fail(path, QStringLiteral("the drawing refers to a style sheet outside it"));
            break;
        case QXmlStreamReader::StartElement: {
            // At depth 0 only a first element named svg is accepted.
            if (depth == 0 && (elements > 0 || xml.name() != u"svg"))
                fail(path, QStringLiteral("not an SVG drawing"));
            if (++depth > MAX_DEPTH)
                fail(path, QStringLiteral("elements are nested more than %1 deep").arg(MAX_DEPTH));
            if (++elements > MAX_ELEMENTS)
                fail(path, QStringLiteral("more than %1 elements").arg(MAX_ELEMENTS));
            const bool image = xml.name() == u"image";
            const bool link = xml.name() == u"a"; // a hyperlink is never followed
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                // `name()` is the local name, so a prefixed href such as xlink:href is checked the
                // same way. Every other attribute is checked for url().
                const bool ok = a.name() == u"href" ? link || local_reference(a.value(), image)
                                                    : local_urls(a.value());
                if (!ok)
                    fail(path, QStringLiteral("the drawing refers to something outside it (%1)")
                                   .arg(a.value().left(80)));
            }
            // Set for each start element, so only text directly inside a style element is scanned
            // for urls.
            in_style = xml.name() == u"style";
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            in_style = false;
            break;
        case QXmlStreamReader::Characters:
            if (in_style && !local_urls(xml.text()))
                fail(path, QStringLiteral("the drawing's style refers to something outside it"));
            break;
        default:
            break;
        }
    }
    // Also catches a document that ends before its elements close.
    if (xml.hasError())
        fail(path, QStringLiteral("not a readable SVG drawing (line %1: %2)")
                       .arg(xml.lineNumber())
                       .arg(xml.errorString()));
    // A file of text or comments alone, with no element, ends here.
    if (elements == 0) fail(path, QStringLiteral("not an SVG drawing"));
}

struct GObjectFree {
    // Deleter that drops the handle's reference when the Handle goes out of scope.
    void operator()(gpointer p) const { g_object_unref(p); }
};
using Handle = std::unique_ptr<RsvgHandle, GObjectFree>;

// A handle without a base file: librsvg then has no place to resolve a relative name against.
Handle open_handle(const Drawing& drawing, const QString& path) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(drawing.bytes.constData()),
                                  gsize(drawing.bytes.size()), &error);
    if (!handle) {
        const QString why = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
        if (error) g_error_free(error);
        fail(path, QStringLiteral("librsvg cannot read the drawing (%1)").arg(why));
    }
    // Sets the density used to turn physical units such as mm into pixels: 96 per inch.
    rsvg_handle_set_dpi(handle, 96);
    return Handle(handle);
}

// The intrinsic size in pixels when librsvg can give one; otherwise the viewBox size. With
// neither, the result is an empty QSizeF, which `read` refuses.
QSizeF canvas_size(RsvgHandle* handle) {
    double w = 0;
    double h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return {w, h};
    gboolean has_viewbox = FALSE;
    RsvgRectangle viewbox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &has_viewbox,
                                         &viewbox);
    return has_viewbox ? QSizeF(viewbox.width, viewbox.height) : QSizeF();
}

} // namespace

bool looks_like_svg(const QByteArray& head) {
    QByteArrayView rest(head);
    // A UTF-8 byte order mark and leading whitespace are skipped; an empty head gives false.
    if (rest.startsWith("\xEF\xBB\xBF")) rest = rest.sliced(3);
    return rest.trimmed().startsWith('<');
}

Drawing read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    // Checked once on the reported size and again on the bytes read.
    if (file.size() > MAX_FILE_BYTES)
        fail(path, QStringLiteral("the drawing is larger than %1 MB").arg(MAX_FILE_BYTES >> 20));
    Drawing drawing;
    // Reading one byte past the limit tells a file over the limit apart from one exactly at it.
    drawing.bytes = file.read(MAX_FILE_BYTES + 1);
    if (drawing.bytes.size() > MAX_FILE_BYTES)
        fail(path, QStringLiteral("the drawing is larger than %1 MB").arg(MAX_FILE_BYTES >> 20));
    check(drawing.bytes, path);
    // The handle is opened only to measure the canvas and is released at the end of the statement.
    drawing.size = canvas_size(open_handle(drawing, path).get());
    if (!(drawing.size.width() > 0 && drawing.size.height() > 0))
        fail(path, QStringLiteral("the drawing gives no size (width and height, or a viewBox)"));
    if (drawing.size.width() > MAX_SIDE || drawing.size.height() > MAX_SIDE)
        fail(path, QStringLiteral("the drawing's canvas of %1 x %2 is larger than %3 a side")
                       .arg(drawing.size.width())
                       .arg(drawing.size.height())
                       .arg(MAX_SIDE));
    return drawing;
}

vips::VImage render(const Drawing& drawing, int width, int height, const QString& path) {
    // Both sides are checked against the same bound `read` applies to the canvas.
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE)
        fail(path, QStringLiteral("cannot be drawn at %1 x %2 (at most %3 a side)")
                       .arg(width)
                       .arg(height)
                       .arg(MAX_SIDE));
    // Each render parses the drawing again into a new handle.
    const Handle handle = open_handle(drawing, path);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Stretched onto the block exactly as a raster logo is resized onto it.
    cairo_scale(cr, width / drawing.size.width(), height / drawing.size.height());
    const RsvgRectangle viewport{0, 0, drawing.size.width(), drawing.size.height()};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
    // The context is destroyed and the surface flushed before its pixels are read.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Takes the surface so it is destroyed on every exit, including the throw from `fail` below.
    const auto finish = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>(
        surface, cairo_surface_destroy);
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // The librsvg message is preferred; the cairo status stands in when there is none.
        const QString why =
            error ? QString::fromUtf8(error->message)
                  : QString::fromUtf8(cairo_status_to_string(cairo_surface_status(surface)));
        if (error) g_error_free(error);
        fail(path, QStringLiteral("the drawing cannot be drawn (%1)").arg(why));
    }
    // Cairo keeps premultiplied native-endian ARGB words; the layers are straight RGBA bytes.
    vips_glue::RgbaPixels out(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            // In a native-endian ARGB32 word, alpha is bits 24 to 31, red 16 to 23, green 8 to 15
            // and blue 0 to 7. So channel c = 0 shifts by 16 and reads red.
            const uint32_t argb = row[x];
            const unsigned a = argb >> 24;
            unsigned char* px = out.pixel(x, y);
            px[3] = static_cast<unsigned char>(a);
            // A fully transparent pixel gets only its alpha, which also avoids dividing by zero
            // below.
            if (a == 0) continue;
            for (int c = 0; c < 3; ++c) {
                const unsigned v = (argb >> (16 - 8 * c)) & 0xFF;
                // Undoes the premultiplication with rounding. For example, v = 64 and a = 128 give
                // (16320 + 64) / 128 = 128. The min keeps a colour above its alpha within a byte.
                px[c] = static_cast<unsigned char>(std::min(255u, (v * 255 + a / 2) / a));
            }
        }
    }
    return vips_glue::to_image(std::move(out));
}

} // namespace svg_image
