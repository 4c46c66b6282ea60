// SPDX-License-Identifier: MIT
// Text tokens: the expansion rules, the values a photo gives (EXIF, name, size) and the roads
// that fill them in: the batch job, the CLI's render and the window's preview.
#include "imageio/photo_facts.h"
#include "imageio/photo_metadata.h"
#include "imageio/vips_include.h"
#include "model/tokens.h"
#include "preview/photo_tokens.h"
#include "testutil.h"
#include "testutil_engine.h"
#include "testutil_fixtures.h"
#include "testutil_job.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using tokens::TokenValues;

namespace {

// Values for every built-in token except lens, so the rows can show what an absent value expands
// to.
TokenValues sample_values() {
    TokenValues v;
    v.name = QStringLiteral("IMG_0042");
    v.ext = QStringLiteral("JPG");
    v.seq = 7;
    v.date = QStringLiteral("2023-07-14");
    v.time = QStringLiteral("15:30");
    v.year = QStringLiteral("2023");
    v.camera = QStringLiteral("Canon EOS R5");
    v.width = 6000;
    v.height = 4000;
    return v; // no lens
}

} // namespace

class TestTokens : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    // The rows pin expand. Only a known name, with optional quoted texts, is replaced. A doubled
    // brace stands for one brace. Unknown names, arguments, lone or unclosed braces and empty
    // braces all stay as typed.
    void expansion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain text") << "© Studio"
                                    << "© Studio";
        QTest::newRow("each token")
            << "{name}.{ext} #{seq} {date} {time} {year} {camera} {width}x{height}"
            << "IMG_0042.JPG #7 2023-07-14 15:30 2023 Canon EOS R5 6000x4000";
        QTest::newRow("missing value is empty") << "[{lens}]"
                                                << "[]";
        // Both pairs are escapes, so name sits between literal braces and is not expanded. "}}{{"
        // gives "}{".
        QTest::newRow("brace escapes") << "{{name}} }}{{"
                                       << "{name} }{";
        // The first pair is an escape, then {name} expands, then the closing pair is another
        // escape.
        QTest::newRow("escape then token") << "{{{name}}}"
                                           << "{IMG_0042}";
        // Names match case-sensitively, so {Name} is not name.
        QTest::newRow("unknown token literal") << "{nom} {Name}"
                                               << "{nom} {Name}";
        // Built-in values take no argument, so a token carrying one stays whole.
        QTest::newRow("argument not taken") << "{seq:4}"
                                            << "{seq:4}";
        QTest::newRow("lone braces") << "a { b } c"
                                     << "a { b } c";
        QTest::newRow("unclosed token") << "{name"
                                        << "{name";
        // The leading pair is an escape, and the "}" that follows "name" is a lone brace kept as
        // text.
        QTest::newRow("token after a stray brace") << "{{name}"
                                                   << "{name}";
        QTest::newRow("empty braces") << "{}"
                                      << "{}";
        QTest::newRow("line breaks kept") << "{name}\n{date}"
                                          << "IMG_0042\n2023-07-14";
        // Each emoji is a surrogate pair in a QString, and the expansion must not split them where
        // they touch the token.
        QTest::newRow("non-BMP around a token") << "😀{seq}😀"
                                                << "😀7😀";
        // Quoted texts go with the token's value: shown beside a value, dropped without one.
        QTest::newRow("separator before a value") << "{date}{\" · \"camera}"
                                                  << "2023-07-14 · Canon EOS R5";
        QTest::newRow("separator before no value") << "{date}{\" · \"lens}"
                                                   << "2023-07-14";
        // A quoted text after the name follows the value. Camera gives "Canon EOS R5, ", lens
        // gives nothing, and year follows directly.
        QTest::newRow("text after a value") << "{camera\", \"}{lens\", \"}{year}"
                                            << "Canon EOS R5, 2023";
        QTest::newRow("both sides, no value") << "[{\"(\"lens\")\"}]"
                                              << "[]";
        QTest::newRow("both sides, a value") << "{\"(\"seq\")\"}"
                                             << "(7)";
        // Braces inside quotes are plain text, neither escapes nor tokens.
        QTest::newRow("braces inside quotes are text") << "{\"{x}\"name}"
                                                       << "{x}IMG_0042";
        // Doubled braces around a quoted token make the whole thing literal, quotes included.
        QTest::newRow("escaped quoted token") << "{{\" · \"camera}}"
                                              << "{\" · \"camera}";
        // With an unknown name the token is kept whole, quotes and all.
        QTest::newRow("quotes around an unknown name") << "{\"-\"nom}"
                                                       << "{\"-\"nom}";
        QTest::newRow("quotes without a name") << "{\"-\"}"
                                               << "{\"-\"}";
        // A quote never closed leaves the token literal.
        QTest::newRow("unclosed quote") << "{\" · camera}"
                                        << "{\" · camera}";
        // Quotes outside braces are ordinary text around the expanded token.
        QTest::newRow("quote outside braces") << "\"{name}\""
                                              << "\"IMG_0042\"";
    }
    void expansion() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(tokens::expand(text, sample_values()), expected);
    }

    void argument_reaches_the_resolver() {
        // A caller's own token with an argument, as a naming pattern would use it.
        const auto resolve = [](QStringView name,
                                std::optional<QStringView> arg) -> std::optional<QString> {
            if (name != u"n") return std::nullopt;
            return QStringLiteral("<%1>").arg(arg ? arg->toString() : QStringLiteral("-"));
        };
        // {n} has no argument, giving "-". {n:4} gives "4". {n:} has an argument that is present
        // but empty, giving "<>". {m:2} is refused and stays literal. Quoted texts still wrap a
        // token that has an argument.
        QCOMPARE(tokens::expand(QStringLiteral("{n} {n:4} {n:} {m:2} {\"_\"n:3\"_\"}"), resolve),
                 QStringLiteral("<-> <4> <> {m:2} _<3>_"));
    }

    // The rows pin camera_name. The two texts are trimmed. When the model already starts with the
    // make's first word, compared ignoring case, the model alone is used. Otherwise make and model
    // are joined with one space, and an empty side is left out.
    void camera_names_data() {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");
        QTest::newRow("model repeats make") << "Canon"
                                            << "Canon EOS R5"
                                            << "Canon EOS R5";
        QTest::newRow("model without make") << "FUJIFILM"
                                            << "X-T4"
                                            << "FUJIFILM X-T4";
        // "NIKON" opens the model, so the rest of the make ("CORPORATION") is dropped.
        QTest::newRow("make's first word") << "NIKON CORPORATION"
                                           << "NIKON D850"
                                           << "NIKON D850";
        QTest::newRow("case ignored") << "SONY"
                                      << "Sony ILCE-7M3"
                                      << "Sony ILCE-7M3";
        // Surrounding spaces are trimmed from each text before they are joined.
        QTest::newRow("padded texts") << " Apple  "
                                      << " iPhone 12 "
                                      << "Apple iPhone 12";
        QTest::newRow("only make") << "Leica"
                                   << ""
                                   << "Leica";
        QTest::newRow("only model") << ""
                                    << "X100V"
                                    << "X100V";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void camera_names() {
        QFETCH(QString, make);
        QFETCH(QString, model);
        QFETCH(QString, expected);
        QCOMPARE(tokens::camera_name(make, model), expected);
    }

    void values_of_a_file_data() {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("date"); // time and year follow it; the file's time is 04:05
        QTest::addColumn<QString>("time");
        QTest::newRow("exif date") << "2023:07:14 15:30:05"
                                   << "2023-07-14"
                                   << "15:30";
        QTest::newRow("iso date and time, zone ignored") << "2023-07-14T15:30+02:00"
                                                         << "2023-07-14"
                                                         << "15:30";
        // A date alone keeps its date and leaves time blank rather than borrowing the file's time.
        QTest::newRow("date without time") << "2023:07:14"
                                           << "2023-07-14"
                                           << "";
        QTest::newRow("no exif date: file time") << ""
                                                 << "2019-02-03"
                                                 << "04:05";
        // Blank and all-zero EXIF dates are not dates, so both date and time come from the file's
        // modification time.
        QTest::newRow("blank exif date: file time") << "    :  :     :  :  "
                                                    << "2019-02-03"
                                                    << "04:05";
        QTest::newRow("zero exif date: file time") << "0000:00:00 00:00:00"
                                                   << "2019-02-03"
                                                   << "04:05";
        // Hour 25 makes the whole value invalid, so date and time both fall back to the file.
        QTest::newRow("impossible time: file time") << "2023:07:14 25:00:00"
                                                    << "2019-02-03"
                                                    << "04:05";
    }
    void values_of_a_file() {
        QFETCH(QString, taken);
        QFETCH(QString, date);
        QFETCH(QString, time);
        // Two dots in the name: name takes everything before the last dot, ext what follows it,
        // with case kept.
        const QString path = testutil::write_bytes(_dir.filePath("holiday.photo.jpeg"), "x");
        QFile file(path);
        // QFileDevice::setFileTime works only on an open file, so the file is opened for writing.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime mtime(QDate(2019, 2, 3), QTime(4, 5));
        // 2019-02-03 04:05 is the fallback that the rows without a usable EXIF date expect.
        QVERIFY(file.setFileTime(mtime, QFileDevice::FileModificationTime));
        file.close();
        tokens::PhotoFacts facts;
        facts.taken = taken;
        // Width and height come from the facts, not the file, whose only content is "x".
        facts.size = {640, 480};
        // The sequence number 3 is passed through unchanged to seq.
        const TokenValues v = tokens::values_for(path, 3, facts);
        QCOMPARE(v.name, QStringLiteral("holiday.photo"));
        QCOMPARE(v.ext, QStringLiteral("jpeg"));
        QCOMPARE(v.seq, 3);
        QCOMPARE(v.date, date);
        QCOMPARE(v.time, time);
        // Year is always the first four characters of the chosen date, or empty with it.
        QCOMPARE(v.year, date.left(4));
        QCOMPARE(v.width, 640);
        QCOMPARE(v.height, 480);
    }

    void exif_texts_data() {
        // big selects the byte order of the TIFF block that exif_block builds.
        QTest::addColumn<bool>("big");
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QString>("taken");
        QTest::newRow("little endian, original date")
            << false << QByteArray("2021:05:06 07:08:09") << "2021:05:06 07:08:09";
        QTest::newRow("big endian, original date")
            << true << QByteArray("2021:05:06 07:08:09") << "2021:05:06 07:08:09";
        // An empty original date is its NUL alone, held in the entry itself.
        QTest::newRow("no original date: DateTime")
            << false << QByteArray() << "2020:01:02 03:04:05";
    }
    void exif_texts() {
        QFETCH(bool, big);
        QFETCH(QByteArray, original);
        QFETCH(QString, taken);
        const QByteArray block = testutil::exif_block(big, "SONY", "ILCE-7M3",
                                                      "2020:01:02 03:04:05", original, "FE 35mm");
        // Each block is read both bare and behind the "Exif\0\0" header. QByteArrayLiteral keeps
        // the two NULs that a char pointer constructor would stop at.
        for (const QByteArray& form : {block, QByteArrayLiteral("Exif\0\0") + block}) {
            // facts takes the EXIF, XMP and IPTC blocks in that order. Here only EXIF is given.
            const tokens::PhotoFacts facts = photo_metadata::facts({form, {}, {}});
            QCOMPARE(facts.make, QStringLiteral("SONY"));
            QCOMPARE(facts.model, QStringLiteral("ILCE-7M3"));
            QCOMPARE(facts.taken, taken);
            QCOMPARE(facts.lens, QStringLiteral("FE 35mm"));
        }
    }

    void damaged_exif_gives_blanks() {
        const QByteArray block = testutil::exif_block(false, "SONY", "A7", "2020:01:02 03:04:05",
                                                      "2021:05:06 07:08:09", "FE 35mm");
        // Cut inside the texts: what lies past the end is never read.
        for (int cut : {0, 7, 20, 60, int(block.size()) - 3}) {
            const tokens::PhotoFacts facts = photo_metadata::facts({block.left(cut), {}, {}});
            QVERIFY(facts.lens.isEmpty());
        }
        // Bytes that are no TIFF block give blank facts.
        QVERIFY(photo_metadata::facts({"not a tiff block", {}, {}}).make.isEmpty());
    }

    // The capture date: EXIF's original date, else XMP's and IPTC's, else EXIF's change date; a
    // date that is no real date is passed over.
    void capture_dates_data() {
        // Only the two EXIF dates vary here. Make and model are fixed and the lens is empty.
        const auto exif = [](const QByteArray& date_time, const QByteArray& original) {
            return testutil::exif_block(false, "SONY", "A7", date_time, original, "");
        };
        // Wraps the given attributes in a single rdf:Description that declares the photoshop and
        // xmp prefixes the rows use.
        const auto xmp = [](const QByteArray& properties) {
            return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                   "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                   "rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
                   "xmlns:xmp='http://ns.adobe.com/xap/1.0/' " +
                   properties + "/></rdf:RDF></x:xmpmeta>";
        };
        // One IPTC dataset: two marker bytes, the dataset number, the value's length as two
        // big-endian bytes, then the value.
        const auto dataset = [](char number, const QByteArray& value) {
            return QByteArray("\x1C\x02", 2) + number + char(value.size() >> 8) +
                   char(value.size()) + value;
        };
        // One dataset holds the date and the other the time with a zone. The expected "2024:03:02
        // 10:11:12" shows the zone being dropped.
        const QByteArray iptc = dataset(0x37, "20240302") + dataset(0x3C, "101112+0100");
        // The same datasets in a Photoshop resource block, as JPEG files carry them.
        QByteArray resource = QByteArray("Photoshop 3.0\0"
                                         "8BIM\x04\x04\0\0",
                                         22);
        // Writes the datasets' length most significant byte first.
        for (int shift : {24, 16, 8, 0})
            resource += char(iptc.size() >> shift);
        resource += iptc;
        // The resource is padded to an even length.
        if (resource.size() % 2) resource += '\0';
        const QByteArray created = "photoshop:DateCreated='2019-08-07T06:05:04+02:00'";
        const QByteArray create_date = "xmp:CreateDate='2018-01-02T03:04'";

        QTest::addColumn<QByteArray>("exif");
        QTest::addColumn<QByteArray>("xmp");
        QTest::addColumn<QByteArray>("iptc");
        QTest::addColumn<QString>("taken");
        // The EXIF original date wins even though XMP and IPTC also hold dates.
        QTest::newRow("exif original before xmp")
            << exif("2020:01:02 03:04:05", "2021:05:06 07:08:09") << xmp(created) << iptc
            << "2021:05:06 07:08:09";
        // XMP DateCreated comes before CreateDate, IPTC and EXIF DateTime. It is rewritten in EXIF
        // form with the zone dropped, so 2019-08-07T06:05:04+02:00 becomes 2019:08:07 06:05:04.
        QTest::newRow("xmp DateCreated before exif DateTime")
            << exif("2020:01:02 03:04:05", "") << xmp(created + ' ' + create_date) << iptc
            << "2019:08:07 06:05:04";
        // A time without seconds gets ":00".
        QTest::newRow("xmp CreateDate")
            << QByteArray() << xmp(create_date) << iptc << "2018:01:02 03:04:00";
        QTest::newRow("xmp date alone") << QByteArray() << xmp("photoshop:DateCreated='2019-08-07'")
                                        << QByteArray() << "2019:08:07";
        // A bare year is no full date, so the search goes on to EXIF DateTime.
        QTest::newRow("xmp year alone is passed over")
            << exif("2020:01:02 03:04:05", "") << xmp("photoshop:DateCreated='2019'")
            << QByteArray() << "2020:01:02 03:04:05";
        QTest::newRow("iptc date and time")
            << QByteArray() << QByteArray() << iptc << "2024:03:02 10:11:12";
        // The EXIF DateTime is empty and the original is zero, so the date comes from the IPTC
        // found inside the Photoshop resource.
        QTest::newRow("iptc in a photoshop block")
            << exif("", "0000:00:00 00:00:00") << QByteArray() << resource << "2024:03:02 10:11:12";
        QTest::newRow("iptc date alone")
            << QByteArray() << QByteArray() << dataset(0x37, "20240302") << "2024:03:02";
        QTest::newRow("zero exif original: exif DateTime")
            << exif("2020:01:02 03:04:05", "0000:00:00 00:00:00") << QByteArray() << QByteArray()
            << "2020:01:02 03:04:05";
        // The XMP is cut off and the IPTC dataset claims far more bytes than follow, so both are
        // passed over. The split literal stops "\xFF" from taking the digits after it as part of
        // the hex escape.
        QTest::newRow("damaged xmp and iptc: exif DateTime")
            << exif("2020:01:02 03:04:05", "") << QByteArray("<x:xmpmeta><rdf:RDF")
            << QByteArray("\x1C\x02\x37\xFF\xFF" "2024", 9) << "2020:01:02 03:04:05";
        // The XMP holds only a rating, so no source gives a date and taken stays empty.
        QTest::newRow("no date anywhere")
            << exif("", "") << xmp("xmp:Rating='3'") << QByteArray() << "";
    }
    void capture_dates() {
        QFETCH(QByteArray, exif);
        QFETCH(QByteArray, xmp);
        QFETCH(QByteArray, iptc);
        QFETCH(QString, taken);
        QCOMPARE(photo_metadata::facts({exif, xmp, iptc}).taken, taken);
    }

    // The loaders keep XMP and IPTC where photo_metadata reads them: a JPEG and a PNG whose only
    // date is in their XMP, and a JPEG whose only date is in its IPTC.
    void dates_read_from_files_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("date");
        const QByteArray packet =
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
            "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
            "photoshop:DateCreated='1999-12-31T23:58'/></rdf:RDF></x:xmpmeta>";
        QTest::newRow("jpeg xmp") << "scan.jpg" << VIPS_META_XMP_NAME << packet << "1999-12-31";
        QTest::newRow("png xmp") << "scan.png" << VIPS_META_XMP_NAME << packet << "1999-12-31";
        // The split literals stop each hex escape from swallowing the characters that follow. The
        // explicit length of 40 keeps the embedded NULs.
        QTest::newRow("jpeg iptc") << "agency.jpg" << VIPS_META_IPTC_NAME
                                   << QByteArray("Photoshop 3.0\0"
                                                 "8BIM\x04\x04\0\0\0\0\0\x0D"
                                                 "\x1C\x02\x37\0\x08"
                                                 "20010911\0",
                                                 40)
                                   << "2001-09-11";
    }
    void dates_read_from_files() {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(QByteArray, block);
        QFETCH(QString, date);
        // A solid 40x30 picture cut to three bands, so JPEG and PNG can both store it. The blob is
        // set on this copy.
        vips::VImage image = testutil::from_qimage(testutil::solid(40, 30, QColor(60, 90, 120)))
                                 .extract_band(0, vips::VImage::option()->set("n", 3))
                                 .copy();
        // The block goes in under the field name a loader uses for XMP or IPTC.
        vips_image_set_blob_copy(image.get_image(), field.toLatin1().constData(), block.constData(),
                                 size_t(block.size()));
        const QString path = _dir.filePath(file);
        // With strip set to false, the block is written into the file instead of being dropped.
        image.write_to_file(QFile::encodeName(path).constData(),
                            vips::VImage::option()->set("strip", false));
        // Both roads must find the date: photo_facts::read from the path, and of_image from an
        // image already decoded.
        QCOMPARE(tokens::values_for(path, 1, photo_facts::read(path)).date, date);
        const vips::VImage decoded =
            vips::VImage::new_from_file(QFile::encodeName(path).constData());
        QCOMPARE(tokens::values_for(path, 1, photo_facts::of_image(decoded)).date, date);
    }

    // The batch job and the CLI's render fill the tokens from the photo: the output equals the
    // one written with the values typed in.
    void batch_job_fills_tokens() {
        // DateTime says 2000 and the original says 2023, so {date} and {time} must take the
        // original.
        const QString source = testutil::jpeg_with_exif(
            _dir.filePath("DSC_7.jpg"), 320, 200,
            testutil::exif_block(false, "Canon", "Canon EOS R5", "2000:01:01 00:00:00",
                                 "2023:07:14 15:30:05", "RF24-70mm F2.8"));
        const tokens::PhotoFacts read = photo_facts::read(source);
        QCOMPARE(read.lens, QStringLiteral("RF24-70mm F2.8"));
        QCOMPARE(read.size, QSize(320, 200));

        // Each render writes to its own folder with the same options and sequence number, so only
        // the caption text differs between the two outputs.
        const auto render = [&](const QString& content, const QString& folder, int seq) {
            output_options::OutputOptions opts;
            opts.out_dir = _dir.filePath(folder);
            QDir().mkpath(opts.out_dir);
            opts.format = output_options::FORMAT_PNG;
            opts.naming = output_options::NAMING_SUFFIX;
            opts.dup_policy = output_options::DUP_RENAME;
            const JobOutcome outcome =
                testutil::run_one(source, {{OverlayKind::FreeText, testutil::caption_layer(content)}}, opts, seq);
            return testutil::read_bytes(outcome.target);
        };
        const QByteArray filled =
            render(QStringLiteral("{name} {seq} {camera} {date} {time}\n{lens} {width}x{height}"),
                   QStringLiteral("tokens"), 12);
        const QByteArray typed =
            render(QStringLiteral("DSC_7 12 Canon EOS R5 2023-07-14 15:30\nRF24-70mm F2.8 320x200"),
                   QStringLiteral("typed"), 12);
        QVERIFY(!filled.isEmpty());
        // Byte-identical PNGs show that the filled caption drew exactly the typed string.
        QCOMPARE(filled, typed);
    }

    void cli_render_fills_tokens() {
        const QString source = _dir.filePath("cli.png");
        QVERIFY(testutil::write_fixture(source, 200, 120));
        const auto render = [&](const QString& content, const QString& name) {
            const QString params = testutil::write_bytes(
                _dir.filePath(name + ".json"),
                QStringLiteral(R"({"free_text": {"content": "%1", "font_path": "%2"}})")
                    .arg(content, testutil::DEJAVU)
                    .toUtf8());
            const QString out = _dir.filePath(name + ".png");
            QProcess cli;
            cli.start(TESSARIN_CLI, {"render", "--params", params, source, out});
            // A timeout of 60 s or a non-zero exit gives an empty result, which the isEmpty check
            // then catches.
            if (!cli.waitForFinished(60000) || cli.exitCode() != 0) return QByteArray();
            return testutil::read_bytes(out);
        };
        // The CLI renders one photo, so {seq} is 1. Name and ext come from cli.png, and width from
        // the 200-wide fixture.
        const QByteArray filled = render(QStringLiteral("{name}.{ext} {seq} {width}"), "filled");
        QVERIFY(!filled.isEmpty());
        QCOMPARE(filled, render(QStringLiteral("cli.png 1 200"), "typed"));
    }

    // A text that is blank once filled in draws nothing; the preview fills the selected photo's
    // values and leaves a text without braces as it is.
    void preview_fills_the_selected_photo() {
        const QString source = _dir.filePath("preview.png");
        QVERIFY(testutil::write_fixture(source, 90, 60));
        OverlayParams params{{OverlayKind::TextWatermark, testutil::caption_layer(QStringLiteral("{lens}"))},
                             {OverlayKind::FreeText, testutil::caption_layer(QStringLiteral("#{seq} {width}"))}};
        // 4 is the selected photo's sequence number.
        const OverlayParams filled = photo_tokens::fill(params, source, 4);
        // The PNG carries no lens, so {lens} expands to an empty text.
        QCOMPARE(*filled.at(OverlayKind::TextWatermark).content, QString());
        QCOMPARE(*filled.at(OverlayKind::FreeText).content, QStringLiteral("#4 90"));
        // fill changes only the text, so the other layer fields such as the font path come through
        // as they were.
        QCOMPARE(*filled.at(OverlayKind::FreeText).font_path, testutil::DEJAVU);
    }
};

TESSARIN_TEST_MAIN(TestTokens)
#include "tst_tokens.moc"
