// SPDX-License-Identifier: MIT
#include "cli/contact_sheet.h"

#include "app/fonts.h"
#include "app/review_notes.h"
#include "app/run_settings.h"
#include "batch/planned_names.h"
#include "cli/cli_support.h"
#include "imageio/jpeg_stream.h"
#include "preview/review_render.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace contact_sheet {
namespace {

// JPEG quality passed to jpeg_stream::Writer for every page.
constexpr int QUALITY = 85;
constexpr int TEXT_PX = 13;
// Three text lines of LINE_H start 6 px under the picture: 8 + 160 + 6 + 3 × 18 = 228, which fits
// inside CELL_H = 234.
constexpr int LINE_H = 18;
constexpr Rgb BACKGROUND = {32, 34, 37};
constexpr Rgb NAME = {230, 232, 235};
constexpr Rgb DIM = {154, 160, 168};
constexpr Rgb WARN = {240, 173, 78};
constexpr Rgb BAD = {229, 83, 75};

// One band of cells, RGB, a whole page's width.
struct Band {
    // Width in pixels; rgb holds CELL_H rows of width × 3 bytes, row-major.
    int width;
    std::vector<unsigned char> rgb;

    // Every pixel starts as BACKGROUND, so empty cells in a short last band and the margins around
    // pictures show the sheet colour.
    explicit Band(int w) : width(w), rgb(size_t(w) * CELL_H * 3) {
        for (size_t i = 0; i < rgb.size(); i += 3)
            std::copy(BACKGROUND.begin(), BACKGROUND.end(), rgb.begin() + qsizetype(i));
    }
    // `picture` (RGBA) over the band at (x, y), cut at `clip_w` columns from x.
    void blend(const preview_engine::Picture& picture, int x, int y, int clip_w) {
        const unsigned char* src = picture.rgba_bytes();
        // Rows past CELL_H and columns past clip_w or the band's width are dropped. The source row
        // stride stays the picture's full width.
        const int w = std::min(picture.width(), clip_w);
        for (int row = 0; row < picture.height() && y + row < CELL_H; ++row)
            for (int col = 0; col < w && x + col < width; ++col) {
                const unsigned char* s = src + (size_t(row) * picture.width() + col) * 4;
                unsigned char* d = rgb.data() + (size_t(y + row) * width + x + col) * 3;
                const int a = s[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<unsigned char>((s[c] * a + d[c] * (255 - a) + 127) / 255);
            }
    }
    // The rectangle is clamped to the band on all sides, so parts of a frame or cross that fall
    // outside are simply not drawn.
    void fill(int x, int y, int w, int h, const Rgb& colour) {
        for (int row = std::max(0, y); row < std::min(CELL_H, y + h); ++row)
            for (int col = std::max(0, x); col < std::min(width, x + w); ++col)
                std::copy(colour.begin(), colour.end(),
                          rgb.begin() + qsizetype((size_t(row) * width + col) * 3));
    }
};

// Text drawn by the engine's own text layer, so every script the window draws is drawn here.
class Lettering {
public:
    // The font is chosen once, for the FreeText kind, from the system fonts. If none is found,
    // every draw returns nothing and cells show no text.
    Lettering() : _font(run_settings::default_font(OverlayKind::FreeText, fonts::list_system_fonts())) {}

    // Returns nothing for empty text, when there is no font, or when rendering throws; the caller
    // then leaves that text line blank.
    std::optional<preview_engine::Picture> draw(const QString& text, const Rgb& colour) const {
        if (text.isEmpty() || _font.isEmpty()) return std::nullopt;
        LayerParams p;
        p.enabled = true;
        p.content = text;
        p.font_path = _font;
        p.font_size = TEXT_PX;
        p.color = colour;
        p.opacity = 100;
        try {
            // The render box is a whole page wide and one cell tall; blend clips the result to the
            // cell's text width.
            return preview_engine::render_block(OverlayKind::FreeText, p,
                                                QSize(CELL_W * COLUMNS, CELL_H), 1.0);
        } catch (const std::exception&) {
            return std::nullopt; // the cell keeps its picture
        }
    }

private:
    QString _font;
};

// One cell's render and its warnings. Each slot is written by a single worker thread and read only
// after all threads have joined.
struct Made {
    review_render::Cell cell;
    QStringList warnings;
};

} // namespace

// Example: "/out/sheet.jpg" for page 3 gives "/out/sheet-3.jpg". completeBaseName keeps inner
// dots, so "a.b.jpg" becomes "a.b-3.jpg"; pages 0 and 1 keep the path unchanged.
QString page_path(const QString& path, int page) {
    if (page <= 1) return path;
    const QFileInfo info(path);
    const QString name = info.completeBaseName() + QStringLiteral("-%1.").arg(page) + info.suffix();
    return info.dir().filePath(name);
}

QStringList write(const QString& path, const std::vector<SourceFile>& files,
                  const OverlayParams& layers, const output_options::OutputOptions& opts,
                  const std::map<QString, OverlayParams>& own) {
    // Names are resolved for the whole run at once, so duplicates across pages are numbered as one
    // run would number them. They are indexed in the same order as `files`.
    const std::vector<planned_names::Named> names = planned_names::name_all(files, opts);
    const Lettering lettering;
    review_notes::Warnings warnings;
    const int per_page = COLUMNS * ROWS_PER_PAGE;
    const int total = int(files.size());
    // At least one page: an empty file list still writes one page with a single background band.
    // Example: 1234 photos give 3 pages, the last with 234 photos in 24 bands.
    const int pages = std::max(1, (total + per_page - 1) / per_page);
    // A band holds at most COLUMNS cells, so more threads than that would find no work.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, COLUMNS);
    QStringList written;
    for (int page = 0; page < pages; ++page) {
        const int first = page * per_page;
        const int count = std::min(per_page, total - first);
        const int bands = std::max(1, (count + COLUMNS - 1) / COLUMNS);
        // The page height is fixed up front from its band count, and rows are streamed into the
        // writer one band at a time.
        jpeg_stream::Writer writer(CELL_W * COLUMNS, CELL_H * bands, QUALITY);
        for (int b = 0; b < bands; ++b) {
            const int start = first + b * COLUMNS;
            // Full bands hold COLUMNS cells and the last band holds the remainder: with count 234
            // and b = 23, that is 234 − 230 = 4.
            const int in_band = std::clamp(count - b * COLUMNS, 0, COLUMNS);
            std::vector<Made> made(static_cast<size_t>(in_band));
            std::atomic<int> next{0};
            const auto work = [&] {
                // Each thread claims the next unclaimed cell index until the band is used up, so
                // no two threads render the same cell.
                for (int i; (i = next++) < in_band;) {
                    const int index = start + i;
                    Made& m = made[size_t(i)];
                    const QString& source = files[size_t(index)].path;
                    const auto mine = own.find(source);
                    m.cell = review_render::render(
                        source, mine == own.end() ? layers : mine->second, index + 1, PICTURE);
                    m.warnings = warnings.of({m.cell.unreadable, m.cell.error,
                                              !m.cell.off_photo.empty(), m.cell.layers});
                }
            };
            std::vector<std::thread> pool;
            // Starts up to threads − 1 extra threads, because the calling thread also works. A
            // band with a single cell starts none.
            for (int t = 1; t < std::min(threads, in_band); ++t)
                pool.emplace_back(work);
            work();
            // All threads must have finished before `made` is read below.
            for (std::thread& t : pool)
                t.join();

            Band band(CELL_W * COLUMNS);
            for (int i = 0; i < in_band; ++i) {
                const Made& m = made[size_t(i)];
                const planned_names::Named& n = names[size_t(start + i)];
                const int x = i * CELL_W;
                const int text_w = CELL_W - 16;
                if (m.cell.unreadable) {
                    // A red frame with a cross where the picture would be.
                    band.fill(x + 10, 8, PICTURE, 3, BAD);
                    band.fill(x + 10, 8 + PICTURE - 3, PICTURE, 3, BAD);
                    band.fill(x + 10, 8, 3, PICTURE, BAD);
                    band.fill(x + 10 + PICTURE - 3, 8, 3, PICTURE, BAD);
                    for (int d = 0; d < PICTURE; ++d) {
                        band.fill(x + 10 + d - 1, 8 + d, 3, 1, BAD);
                        band.fill(x + 10 + PICTURE - d - 2, 8 + d, 3, 1, BAD);
                    }
                } else if (!m.cell.picture.is_null()) {
                    const preview_engine::Picture& p = m.cell.picture;
                    // Centred in the picture box: a 160 × 107 picture is placed at y = 8 + (160 −
                    // 107) / 2 = 34.
                    band.blend(p, x + 10 + (PICTURE - p.width()) / 2, 8 + (PICTURE - p.height()) / 2,
                               PICTURE);
                }
                // A 3-px strip left of the picture marks a cell that has any warning: red when the
                // file is unreadable, amber otherwise.
                if (!m.warnings.isEmpty()) band.fill(x + 4, 8, 3, PICTURE, m.cell.unreadable ? BAD : WARN);
                // The shown name is the target's file name when there is one; otherwise the
                // planned name; when that is empty, the source's file name.
                const QString name = n.target ? QFileInfo(*n.target).fileName()
                                              : (n.name.isEmpty() ? QFileInfo(n.source).fileName() : n.name);
                const QStringList lines = {name, review_notes::fate(n),
                                           m.warnings.isEmpty() ? QString() : m.warnings.first()};
                const Rgb colours[3] = {NAME, DIM, m.cell.unreadable ? BAD : WARN};
                int y = 8 + PICTURE + 6;
                for (int l = 0; l < 3; ++l) {
                    // y advances even when a line draws nothing, so each of the three lines keeps
                    // its fixed position in the cell.
                    if (const auto text = lettering.draw(lines[l], colours[l]))
                        band.blend(*text, x + 8, y, text_w);
                    y += LINE_H;
                }
            }
            // Only one band of pixels is held at a time; the writer receives it before the next
            // band is rendered.
            writer.write_rows(band.rgb.data(), CELL_H);
        }
        const QString out = page_path(path, page + 1);
        // Each page's bytes are written in one atomic write once the page is fully encoded.
        cli::write_atomically(out, writer.finish());
        written << out;
    }
    return written;
}

} // namespace contact_sheet
