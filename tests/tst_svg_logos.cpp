// SPDX-License-Identifier: MIT
// SVG logos as the image watermark or sticker: drawn at the size the layer needs (so a logo
// stays sharp however large the photo), in the preview and the batch alike, and refused with a
// clear error when hostile or malformed.
#include "batch/job_outcome.h"
#include "engine/builders.h"
#include "engine/processor.h"
#include "imageio/image_io.h"
#include "preview/preview_engine.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace testutil;
using namespace output_options;

namespace {

// A 60 x 20 canvas: its left half black, its right half clear.
const QByteArray HALF_BLACK = "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='20'>\n"
                              "<rect width='30' height='20'/></svg>";

// Wraps the body in an svg root declaring the SVG and xlink namespaces, so bodies may use
// xlink:href; attributes go in as given, and an empty string gives a root with no size.
QByteArray svg(const QByteArray& attributes, const QByteArray& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " +
           attributes + ">" + body + "</svg>";
}

// Base64 of a 1 x 1 PNG in one colour, for a data: URI inside a drawing.
QByteArray png_base64(QColor color) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(1, 1, color).save(&buffer, "PNG");
    return bytes.toBase64();
}

// Pixels along row y, from x0 to x1, whose grey value lies clearly between black and white:
// how wide the logo's edge is smeared.
int soft_pixels(const QImage& image, int y, int x0, int x1) {
    int soft = 0;
    for (int x = x0; x < x1; ++x) {
        const int v = qGray(image.pixel(x, y));
        // Counts grey values 25 to 230: 128 counts, 10 or 240 do not; the bool adds 1 or 0.
        soft += v > 24 && v < 231;
    }
    return soft;
}

// Composites onto opaque white so a transparent pixel reads as white; qGray ignores alpha, so
// soft_pixels would otherwise see a clear pixel by its stored colour.
QImage over_white(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, image);
    return out;
}

} // namespace

// Checks that SVG layers are drawn at the block's own size, match between preview and batch, and
// fail with a message naming the file.
class TestSvgLogos : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Writes the bytes into the test's temporary folder and returns the file's path.
    QString _write(const QString& name, const QByteArray& bytes) {
        return write_bytes(_dir.filePath(name), bytes);
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // The block is the share of the canvas width the layer asks for, its height by the
    // drawing's own proportions, and drawn there: one column fully black, the next clear.
    void drawn_at_the_size_of_the_layer_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QSize>("block");
        // Width 1000 x 20 % = 200; the drawing is 60 x 20, so height 200 x 20 / 60 = 66.67, kept
        // as 66, and the edge lies at column 100.
        QTest::newRow("width and height") << HALF_BLACK << QSize(1000, 500) << 20 << QSize(200, 66);
        QTest::newRow("a viewBox alone")
            << svg("viewBox='0 0 60 20'", "<rect width='30' height='20'/>") << QSize(1000, 500)
            << 20 << QSize(200, 66);
        // Millimetre sizes with the same 3:1 proportions give the same block as pixel sizes.
        QTest::newRow("millimetres") << svg("width='30mm' height='10mm' viewBox='0 0 60 20'",
                                            "<rect width='30' height='20'/>")
                                     << QSize(1000, 500) << 20 << QSize(200, 66);
        // 3000 x 150 % = 4500 wide and 1500 high: the block may exceed both the canvas height and
        // the drawing's own 60 x 20.
        QTest::newRow("larger than the drawing's canvas")
            << HALF_BLACK << QSize(3000, 100) << 150 << QSize(4500, 1500);
        // 40 x 5 % = 2 wide; 2 x 20 / 60 is under one pixel, yet the block is 1 high, column 0
        // black and column 1 clear.
        QTest::newRow("two pixels wide") << HALF_BLACK << QSize(40, 40) << 5 << QSize(2, 1);
    }
    void drawn_at_the_size_of_the_layer() {
        QFETCH(QByteArray, drawing);
        QFETCH(QSize, canvas);
        QFETCH(int, percent);
        QFETCH(QSize, block);
        const QString path = _write("sized.svg", drawing);
        // Watermark and sticker must give the same block.
        for (OverlayKind kind : {OverlayKind::ImageWatermark, OverlayKind::Sticker}) {
            LayerParams p = image_layer(path, percent);
            // Full opacity, so the black column must have alpha 255.
            p.opacity = 100;
            const std::optional<vips::VImage> made =
                processor::render_overlay_block(kind, p, canvas);
            QVERIFY(made);
            const QImage image = to_qimage(*made);
            QCOMPARE(image.size(), block);
            // Half the block's width is where the drawing's black half ends: column edge - 1
            // opaque black, column edge fully clear, on the middle row.
            const int edge = block.width() / 2;
            QCOMPARE(image.pixelColor(edge - 1, block.height() / 2), QColor(0, 0, 0, 255));
            QCOMPARE(image.pixelColor(edge, block.height() / 2).alpha(), 0);
        }
    }

    // References inside the file (a gradient by its id) and an embedded PNG are drawn.
    void local_references_are_drawn() {
        // Both gradient stops are the same blue, so the rect is solid blue only if the id
        // reference resolves; the red PNG is stretched over the right 10 x 10 by
        // preserveAspectRatio none.
        const QString path = _write(
            "local.svg", svg("width='20' height='10'",
                             "<defs><linearGradient id='g'><stop offset='0' stop-color='#0000ff'/>"
                             "<stop offset='1' stop-color='#0000ff'/></linearGradient></defs>"
                             "<rect width='10' height='10' fill='url(#g)'/>"
                             "<image x='10' width='10' height='10' preserveAspectRatio='none' "
                             "xlink:href='data:image/png;base64," +
                                 png_base64(Qt::red) + "'/>"));
        // 50 % of 80 is 40 wide; 20 x 10 gives 20 high, twice the drawing's size.
        const QImage image = to_qimage(*processor::render_overlay_block(
            OverlayKind::Sticker, image_layer(path, 50), QSize(80, 80)));
        QCOMPARE(image.size(), QSize(40, 20));
        // x 5 lies in the gradient rect, x 35 in the embedded image.
        QCOMPARE(image.pixelColor(5, 10), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(35, 10), QColor(255, 0, 0));
    }

    // A 20 % logo on a 6000 px photo: the drawing's edge stays within a pixel or two (rotated,
    // the bicubic turn adds its own), where the same logo rasterised to a PNG and enlarged by
    // twenty smears it over many.
    void sharp_on_a_large_photo_data() {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("svg_at_most");
        // Upright, the edge may take at most one soft pixel; turned by 30 degrees, four.
        QTest::newRow("upright") << 0 << 1;
        QTest::newRow("turned by 30 degrees") << 30 << 4;
    }
    void sharp_on_a_large_photo() {
        QFETCH(int, rotation);
        QFETCH(int, svg_at_most);
        // The same half-black 60 x 20 logo, rasterised to a PNG.
        QImage raster(60, 20, QImage::Format_ARGB32);
        raster.fill(Qt::transparent);
        QPainter(&raster).fillRect(0, 0, 30, 20, Qt::black);
        const QString png = save_png(raster, _dir.filePath("logo.png"));
        const QString drawing = _write("logo.svg", HALF_BLACK);
        // 20 % of 6000 is 1200, so the PNG is enlarged 1200 / 60 = 20 times; centred, the logo
        // spans x 2400 to 3600 with its edge at 3000, and is 400 high about row 400.
        const vips::VImage photo = from_qimage(solid(6000, 800, Qt::white));
        int soft[2] = {};
        for (int i = 0; i < 2; ++i) {
            // i = 0 draws the SVG, i = 1 the PNG, with the same layer settings.
            LayerParams p = image_layer(i == 0 ? drawing : png, 20);
            p.opacity = 100;
            p.position = QStringLiteral("cc");
            p.rotation = rotation;
            const QImage out =
                to_qimage(processor::process_image(photo, {{OverlayKind::ImageWatermark, p}}));
            // The centre row crosses the logo's one edge, at the photo's centre.
            soft[i] = soft_pixels(out, 400, 2400, 3600);
        }
        QVERIFY2(soft[0] <= svg_at_most, qPrintable(QString::number(soft[0])));
        // The enlarged PNG must smear its edge over at least ten pixels, which also shows the row
        // does cross the edge.
        QVERIFY2(soft[1] >= 10, qPrintable(QString::number(soft[1])));
    }

    // The window's preview (a reduced base) and a batch job draw the drawing alike.
    void the_preview_and_the_batch_draw_it() {
        // 1500 x 300 white: 40 % gives a 600 x 200 block centred on x 450 to 1050, its edge at
        // column 750.
        const QString photo = save_png(solid(1500, 300, Qt::white), _dir.filePath("photo.png"));
        LayerParams p = image_layer(_write("batch.svg", HALF_BLACK), 40);
        p.opacity = 100;
        p.position = QStringLiteral("cc");
        const OverlayParams params{{OverlayKind::ImageWatermark, p}};

        // A base reduced to 1000 wide, rendered at 1000 / 1500: the block is 400 wide from x 300,
        // its edge at column 500, so 499 is black.
        const preview_engine::Picture base = preview_engine::load_base(photo, 1000);
        const preview_engine::Picture shown = preview_engine::render(base, params, 1000.0 / 1500);
        const QImage preview(shown.rgba_bytes(), shown.width(), shown.height(),
                             QImage::Format_RGBA8888);
        // No grey along the middle row (100 of 200) of the preview.
        QCOMPARE(soft_pixels(preview, 100, 0, 1000), 0);
        QCOMPARE(preview.pixelColor(499, 100), QColor(0, 0, 0));

        QTemporaryDir out;
        const JobOutcome done =
            run_one(photo, params, {out.path(), NAMING_SUFFIX, FORMAT_PNG, 90, DUP_RENAME});
        QCOMPARE(done.status, JobStatus::Written);
        // Composited over white so any transparent pixel reads as white before the checks.
        const QImage written = over_white(QImage(done.target));
        QCOMPARE(soft_pixels(written, 150, 0, 1500), 0);
        // Column 749 black, 750 white: the edge falls where the 600-wide block's halves meet.
        QCOMPARE(written.pixelColor(749, 150), QColor(0, 0, 0));
        QCOMPARE(written.pixelColor(750, 150), QColor(255, 255, 255));
    }

    // Each row: a drawing, and a fragment its error message must contain.
    void hostile_or_malformed_is_a_clear_error_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QString>("says");
        const QByteArray rect = "<rect width='5' height='5'/>";
        QTest::newRow("a huge canvas")
            << svg("width='100000' height='10'", rect) << "larger than 32767";
        // An empty attribute string leaves the root with neither size nor viewBox.
        QTest::newRow("no size") << svg("", rect) << "gives no size";
        // Images, elements, fills and style sheets taken from a file or address outside the
        // drawing are refused alike.
        QTest::newRow("an image from a file")
            << svg("width='9' height='9'", "<image href='/etc/hostname' width='9' height='9'/>")
            << "outside it";
        QTest::newRow("an image from an address")
            << svg("width='9' height='9'",
                   "<image xlink:href='http://example.invalid/a.png' width='9' height='9'/>")
            << "outside it";
        QTest::newRow("an element of another file")
            << svg("width='9' height='9'", "<use href='other.svg#logo'/>") << "outside it";
        QTest::newRow("a fill from another file")
            << svg("width='9' height='9'", "<rect width='5' height='5' fill='url(o.svg#g)'/>")
            << "outside it";
        QTest::newRow("a style sheet imported")
            << svg("width='9' height='9'", "<style>@import url(x.css);</style>" + rect)
            << "outside it";
        QTest::newRow("a linked style sheet")
            << "<?xml-stylesheet href=\"x.css\"?>" + svg("width='9' height='9'", rect)
            << "style sheet";
        // This data URI is refused with the same wording as an outside reference.
        QTest::newRow("embedded data of another format")
            << svg("width='9' height='9'",
                   "<image href='data:image/png;base64,R0lGODlhAQABAAAAACw=' width='9' "
                   "height='9'/>")
            << "outside it";
        // b expands to five copies of a, 50 characters; the drawing is refused with a message
        // about entities.
        QTest::newRow("entities")
            << "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>" +
                   svg("width='9' height='9'", "<text>&b;</text>")
            << "entities";
        // 200 nested groups against a limit of 128.
        QTest::newRow("deep nesting")
            << svg("width='9' height='9'",
                   QByteArray("<g>").repeated(200) + rect + QByteArray("</g>").repeated(200))
            << "nested more than 128";
        QTest::newRow("not well-formed")
            << svg("width='9' height='9'", "<rect>") << "not a readable SVG";
        QTest::newRow("other XML") << QByteArray("<html><body/></html>") << "not an SVG";
        // 9 x 1024 x 1024 = 9437184 bytes of comment, above 8 MB.
        QTest::newRow("a file too large")
            << svg("width='9' height='9'", "<!--" + QByteArray(9 * 1024 * 1024, 'x') + "-->" + rect)
            << "larger than 8 MB";
    }
    void hostile_or_malformed_is_a_clear_error() {
        QFETCH(QByteArray, drawing);
        QFETCH(QString, says);
        const QString path = _write("hostile.svg", drawing);
        try {
            (void)builders::_block_sticker(image_layer(path, 50), QSize(100, 100));
            QFAIL("no error");
        } catch (const image_io::ImageError& e) {
            const QString message = QString::fromUtf8(e.what());
            // The message starts with the file's path and a colon.
            QVERIFY2(message.startsWith(path + ": ") && message.contains(says), e.what());
        }
        // A batch job fails with it as a layer's failure, and writes nothing.
        QTemporaryDir out;
        const QString photo = save_png(solid(50, 50, Qt::white), _dir.filePath("small.png"));
        // The same drawing as a sticker layer in a batch job on a small photo.
        const JobOutcome failed = run_one(photo, {{OverlayKind::Sticker, image_layer(path, 50)}},
                                          {out.path(), NAMING_SUFFIX, FORMAT_PNG, 90, DUP_RENAME});
        QCOMPARE(failed.status, JobStatus::Failed);
        QCOMPARE(failed.kind, FailureKind::Render);
        QVERIFY(failed.detail.contains(says));
        // The failed job leaves the output folder empty.
        QVERIFY(QDir(out.path()).isEmpty());
    }
};

TESSARIN_TEST_MAIN(TestSvgLogos)
#include "tst_svg_logos.moc"
