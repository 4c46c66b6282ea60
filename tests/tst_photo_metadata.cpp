// SPDX-License-Identifier: MIT
// The copyright and artist written into EXIF and XMP blocks: over a camera's block, over a
// damaged one and from nothing; read back by libvips (EXIF) and checked in the packet (XMP).
#include "imageio/photo_metadata.h"
#include "imageio/vips_glue.h"
#include "imageio/vips_include.h"
#include "testutil.h"
#include "testutil_fixtures.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// What libvips reads from an EXIF block: the text of a field, "value (description, ASCII, ...)";
// empty when the block has no such field.
QString exif_field(const QByteArray& exif, const char* field) {
    // The one-pixel image only carries the block. libvips parses an EXIF blob attached under its
    // EXIF name and shows each field as a string property, so the test reads the block the way it
    // would read a written photo. The copy gives the metadata an image of its own to be set on.
    vips::VImage image = vips::VImage::black(1, 1).copy();
    vips_glue::set_blob_copy(image, VIPS_META_EXIF_NAME, exif.constData(), size_t(exif.size()));
    // get_typeof gives 0 for a field the block lacks. That case becomes an empty string, which
    // holds() reads as "absent".
    return image.get_typeof(field) ? QString::fromUtf8(image.get_string(field)) : QString();
}

// Whether `field` holds `value` exactly: libvips shows the raw text first.
bool holds(const QString& field, const QString& value) {
    // An empty expected value requires the field to be absent. Otherwise the whole value must be
    // followed by " (". For example, "Studio" does not match a field reading "Studio North (…)",
    // because the character after "Studio" is a space and then "N", not " (".
    return value.isEmpty() ? field.isEmpty() : field.startsWith(value + QStringLiteral(" ("));
}

// The packet holds a second-language rights entry, an xmp:Rating attribute and a creator. This
// lets each row see which of them survive a write of the rights.
const QByteArray PACKET =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
    "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
    "xmp:Rating='4'><dc:rights><rdf:Alt><rdf:li xml:lang='x-default'>Old Owner</rdf:li>"
    "<rdf:li xml:lang='de'>Alter Besitzer</rdf:li></rdf:Alt></dc:rights><dc:creator><rdf:Seq>"
    "<rdf:li>Old Maker</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";

} // namespace

class TestPhotoMetadata : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the input EXIF and XMP, the two texts to write, and whether the inputs hold
    // readable content that must survive. "from nothing" and "over damaged blocks" set kept to
    // false because there is nothing readable to keep.
    void rights_into_blocks_data() {
        QTest::addColumn<QByteArray>("exif");
        QTest::addColumn<QByteArray>("xmp");
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<bool>("kept"); // the camera's make and the rating stay
        const QByteArray camera = testutil::exif_block(true, "Canon", "Canon EOS R5",
                                                       "2020:01:02 03:04:05", "", "RF 50mm");
        QTest::newRow("over the camera's blocks") << camera << PACKET << "© 2026 Ana Lima"
                                                  << "Ana Lima" << true;
        QTest::newRow("over the camera's blocks, with the header")
            << QByteArrayLiteral("Exif\0\0") + camera << PACKET << "(c) Studio (Lisbon)"
            << "Ana" << true;
        QTest::newRow("from nothing") << QByteArray() << QByteArray() << "© Studio"
                                      << "Ana Lima" << false;
        QTest::newRow("copyright alone") << camera << PACKET << "© Studio"
                                         << "" << true;
        QTest::newRow("artist alone") << QByteArray() << PACKET << ""
                                      << "李华" << true;
        // Neither input is readable, so both outputs are built from nothing and no old values can
        // appear.
        QTest::newRow("over damaged blocks") << QByteArray("II*\0\x08\0\0\0\xFF\xFF", 10)
                                             << QByteArray("<x:xmpmeta><rdf:RDF") << "© Studio"
                                             << "Ana" << false;
    }
    void rights_into_blocks() {
        QFETCH(QByteArray, exif);
        QFETCH(QByteArray, xmp);
        QFETCH(QString, copyright);
        QFETCH(QString, artist);
        QFETCH(bool, kept);
        const photo_metadata::Rights rights{copyright, artist};

        const QByteArray exif_out = photo_metadata::exif_with_rights(exif, rights);
        // Every input, including an empty or damaged one, must come out with the EXIF header in
        // front.
        QVERIFY(exif_out.startsWith(QByteArrayLiteral("Exif\0\0")));
        const QString got_copyright = exif_field(exif_out, "exif-ifd0-Copyright");
        const QString got_artist = exif_field(exif_out, "exif-ifd0-Artist");
        QVERIFY2(holds(got_copyright, copyright), qPrintable(got_copyright));
        QVERIFY2(holds(got_artist, artist), qPrintable(got_artist));
        // The camera's model and lens are only checked when there was an EXIF block to keep them.
        // facts() is given the new EXIF and two empty parts.
        if (kept && !exif.isEmpty()) {
            const tokens::PhotoFacts facts = photo_metadata::facts({exif_out, {}, {}});
            QCOMPARE(facts.model, QStringLiteral("Canon EOS R5"));
            QCOMPARE(facts.lens, QStringLiteral("RF 50mm"));
        }

        // The rights must be an Alt whose first entry is x-default. The creator must be a Seq with
        // exactly one entry. If a form is missing, captured(1) is empty, which only passes when
        // the expected text is empty too.
        const QString packet = QString::fromUtf8(photo_metadata::xmp_with_rights(xmp, rights));
        const QRegularExpression rights_form(
            "<dc:rights>\\s*<rdf:Alt>\\s*<rdf:li xml:lang=\"x-default\">([^<]*)</rdf:li>");
        const QRegularExpression creator_form(
            "<dc:creator>\\s*<rdf:Seq>\\s*<rdf:li>([^<]*)</rdf:li>\\s*</rdf:Seq>\\s*</dc:creator>");
        const QRegularExpressionMatch r = rights_form.match(packet);
        const QRegularExpressionMatch c = creator_form.match(packet);
        // A field left empty leaves the packet's own, if any.
        QCOMPARE(r.captured(1),
                 copyright.isEmpty() && kept ? QStringLiteral("Old Owner") : copyright);
        QCOMPARE(c.captured(1), artist.isEmpty() && kept ? QStringLiteral("Old Maker") : artist);
        QCOMPARE(packet.contains(QStringLiteral("Alter Besitzer")), kept && copyright.isEmpty());
        // The rating is unrelated to the rights. It stays whenever the input packet was readable
        // and disappears when the packet is built from nothing.
        QCOMPARE(packet.contains(QStringLiteral("Rating")), kept);
    }
};

TESSARIN_TEST_MAIN(TestPhotoMetadata)
#include "tst_photo_metadata.moc"
