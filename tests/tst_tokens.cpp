// SPDX-License-Identifier: MIT
// Text tokens: the expansion rules, the values a photo gives (EXIF, name, size) and the roads
// that fill them in: the batch job, the CLI's render and the window's preview.
#include "imageio/photo_facts.h"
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
#include <QtEndian>

using tokens::TokenValues;

namespace {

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

// A little TIFF block as cameras write EXIF: the first directory with Make, Model, DateTime and
// the pointer to the EXIF directory holding DateTimeOriginal and LensModel. `big` for "MM".
QByteArray exif_block(bool big, const QByteArray& make, const QByteArray& model,
                      const QByteArray& date_time, const QByteArray& original,
                      const QByteArray& lens) {
    QByteArray out(8, '\0');
    auto put16 = [&](int at, quint16 v) {
        if (big)
            qToBigEndian(v, out.data() + at);
        else
            qToLittleEndian(v, out.data() + at);
    };
    auto put32 = [&](int at, quint32 v) {
        if (big)
            qToBigEndian(v, out.data() + at);
        else
            qToLittleEndian(v, out.data() + at);
    };
    out[0] = out[1] = big ? 'M' : 'I';
    put16(2, 42);
    put32(4, 8);
    struct Entry {
        quint16 tag;
        QByteArray text; // ASCII with its NUL; empty for the pointer
    };
    // Directories first, texts after them; the pointer is patched once the EXIF IFD's place is
    // known.
    const QList<Entry> first{
        {0x010F, make + '\0'}, {0x0110, model + '\0'}, {0x0132, date_time + '\0'}, {0x8769, {}}};
    const QList<Entry> exif{{0x9003, original + '\0'}, {0xA434, lens + '\0'}};
    const int first_at = 8, exif_at = first_at + 2 + 12 * int(first.size()) + 4;
    int data_at = exif_at + 2 + 12 * int(exif.size()) + 4;
    out.resize(data_at);
    auto write_dir = [&](int at, const QList<Entry>& entries) {
        put16(at, quint16(entries.size()));
        for (int i = 0; i < entries.size(); ++i) {
            const int e = at + 2 + 12 * i;
            put16(e, entries[i].tag);
            if (entries[i].text.isEmpty()) { // the EXIF pointer
                put16(e + 2, 4);
                put32(e + 4, 1);
                put32(e + 8, quint32(exif_at));
                continue;
            }
            put16(e + 2, 2);
            put32(e + 4, quint32(entries[i].text.size()));
            if (entries[i].text.size() <= 4) {
                for (int k = 0; k < entries[i].text.size(); ++k)
                    out[e + 8 + k] = entries[i].text[k];
            } else {
                put32(e + 8, quint32(out.size()));
                out += entries[i].text;
            }
        }
        put32(at + 2 + 12 * int(entries.size()), 0);
    };
    write_dir(first_at, first);
    write_dir(exif_at, exif);
    return out;
}

// A JPEG of w x h carrying `exif` (the APP1 payload without "Exif\0\0").
QString jpeg_with_exif(const QString& path, int w, int h, const QByteArray& exif) {
    vips::VImage image = testutil::from_qimage(testutil::solid(w, h, QColor(60, 90, 120)))
                             .extract_band(0, vips::VImage::option()->set("n", 3));
    image = image.copy();
    const QByteArray payload = QByteArrayLiteral("Exif\0\0") + exif;
    vips_image_set_blob_copy(image.get_image(), VIPS_META_EXIF_NAME, payload.constData(),
                             size_t(payload.size()));
    image.jpegsave(QFile::encodeName(path).constData());
    return path;
}

LayerParams free_text(const QString& content) {
    LayerParams p;
    p.enabled = true;
    p.content = content;
    p.font_path = testutil::DEJAVU;
    p.font_size = 24;
    p.color = Rgb{255, 255, 0};
    return p;
}

} // namespace

class TestTokens : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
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
        QTest::newRow("brace escapes") << "{{name}} }}{{"
                                       << "{name} }{";
        QTest::newRow("escape then token") << "{{{name}}}"
                                           << "{IMG_0042}";
        QTest::newRow("unknown token literal") << "{nom} {Name}"
                                               << "{nom} {Name}";
        QTest::newRow("argument not taken") << "{seq:4}"
                                            << "{seq:4}";
        QTest::newRow("lone braces") << "a { b } c"
                                     << "a { b } c";
        QTest::newRow("unclosed token") << "{name"
                                        << "{name";
        QTest::newRow("token after a stray brace") << "{{name}"
                                                   << "{name}";
        QTest::newRow("empty braces") << "{}"
                                      << "{}";
        QTest::newRow("line breaks kept") << "{name}\n{date}"
                                          << "IMG_0042\n2023-07-14";
        QTest::newRow("non-BMP around a token") << "😀{seq}😀"
                                                << "😀7😀";
        // Quoted texts go with the token's value: shown beside a value, dropped without one.
        QTest::newRow("separator before a value") << "{date}{\" · \"camera}"
                                                  << "2023-07-14 · Canon EOS R5";
        QTest::newRow("separator before no value") << "{date}{\" · \"lens}"
                                                   << "2023-07-14";
        QTest::newRow("text after a value") << "{camera\", \"}{lens\", \"}{year}"
                                            << "Canon EOS R5, 2023";
        QTest::newRow("both sides, no value") << "[{\"(\"lens\")\"}]"
                                              << "[]";
        QTest::newRow("both sides, a value") << "{\"(\"seq\")\"}"
                                             << "(7)";
        QTest::newRow("braces inside quotes are text") << "{\"{x}\"name}"
                                                       << "{x}IMG_0042";
        QTest::newRow("escaped quoted token") << "{{\" · \"camera}}"
                                              << "{\" · \"camera}";
        QTest::newRow("quotes around an unknown name") << "{\"-\"nom}"
                                                       << "{\"-\"nom}";
        QTest::newRow("quotes without a name") << "{\"-\"}"
                                               << "{\"-\"}";
        QTest::newRow("unclosed quote") << "{\" · camera}"
                                        << "{\" · camera}";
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
        QCOMPARE(tokens::expand(QStringLiteral("{n} {n:4} {n:} {m:2} {\"_\"n:3\"_\"}"), resolve),
                 QStringLiteral("<-> <4> <> {m:2} _<3>_"));
    }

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
        QTest::newRow("make's first word") << "NIKON CORPORATION"
                                           << "NIKON D850"
                                           << "NIKON D850";
        QTest::newRow("case ignored") << "SONY"
                                      << "Sony ILCE-7M3"
                                      << "Sony ILCE-7M3";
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
        QTest::addColumn<bool>("from_exif");
        QTest::newRow("exif date") << "2023:07:14 15:30:05" << true;
        QTest::newRow("no exif date: file time") << "" << false;
        QTest::newRow("blank exif date: file time") << "    :  :     :  :  " << false;
        QTest::newRow("zero exif date: file time") << "0000:00:00 00:00:00" << false;
    }
    void values_of_a_file() {
        QFETCH(QString, taken);
        QFETCH(bool, from_exif);
        const QString path = testutil::write_bytes(_dir.filePath("holiday.photo.jpeg"), "x");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime mtime(QDate(2019, 2, 3), QTime(4, 5));
        QVERIFY(file.setFileTime(mtime, QFileDevice::FileModificationTime));
        file.close();
        tokens::PhotoFacts facts;
        facts.taken = taken;
        facts.size = {640, 480};
        const TokenValues v = tokens::values_for(path, 3, facts);
        QCOMPARE(v.name, QStringLiteral("holiday.photo"));
        QCOMPARE(v.ext, QStringLiteral("jpeg"));
        QCOMPARE(v.seq, 3);
        QCOMPARE(v.date, from_exif ? QStringLiteral("2023-07-14") : QStringLiteral("2019-02-03"));
        QCOMPARE(v.time, from_exif ? QStringLiteral("15:30") : QStringLiteral("04:05"));
        QCOMPARE(v.year, from_exif ? QStringLiteral("2023") : QStringLiteral("2019"));
        QCOMPARE(v.width, 640);
        QCOMPARE(v.height, 480);
    }

    void exif_texts_data() {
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
        const QByteArray block =
            exif_block(big, "SONY", "ILCE-7M3", "2020:01:02 03:04:05", original, "FE 35mm");
        for (const QByteArray& form : {block, QByteArrayLiteral("Exif\0\0") + block}) {
            const tokens::PhotoFacts facts = photo_facts::parse_exif(form);
            QCOMPARE(facts.make, QStringLiteral("SONY"));
            QCOMPARE(facts.model, QStringLiteral("ILCE-7M3"));
            QCOMPARE(facts.taken, taken);
            QCOMPARE(facts.lens, QStringLiteral("FE 35mm"));
        }
    }

    void damaged_exif_gives_blanks() {
        const QByteArray block = exif_block(false, "SONY", "A7", "2020:01:02 03:04:05",
                                            "2021:05:06 07:08:09", "FE 35mm");
        // Cut inside the texts: what lies past the end is never read.
        for (int cut : {0, 7, 20, 60, int(block.size()) - 3}) {
            const tokens::PhotoFacts facts = photo_facts::parse_exif(block.left(cut));
            QVERIFY(facts.lens.isEmpty());
        }
        QVERIFY(photo_facts::parse_exif("not a tiff block").make.isEmpty());
    }

    // The batch job and the CLI's render fill the tokens from the photo: the output equals the
    // one written with the values typed in.
    void batch_job_fills_tokens() {
        const QString source =
            jpeg_with_exif(_dir.filePath("DSC_7.jpg"), 320, 200,
                           exif_block(false, "Canon", "Canon EOS R5", "2000:01:01 00:00:00",
                                      "2023:07:14 15:30:05", "RF24-70mm F2.8"));
        const tokens::PhotoFacts read = photo_facts::read(source);
        QCOMPARE(read.lens, QStringLiteral("RF24-70mm F2.8"));
        QCOMPARE(read.size, QSize(320, 200));

        const auto render = [&](const QString& content, const QString& folder, int seq) {
            output_options::OutputOptions opts;
            opts.out_dir = _dir.filePath(folder);
            QDir().mkpath(opts.out_dir);
            opts.format = output_options::FORMAT_PNG;
            opts.naming = output_options::NAMING_SUFFIX;
            opts.dup_policy = output_options::DUP_RENAME;
            const JobOutcome outcome =
                testutil::run_one(source, {{OverlayKind::FreeText, free_text(content)}}, opts, seq);
            return testutil::read_bytes(outcome.target);
        };
        const QByteArray filled =
            render(QStringLiteral("{name} {seq} {camera} {date} {time}\n{lens} {width}x{height}"),
                   QStringLiteral("tokens"), 12);
        const QByteArray typed =
            render(QStringLiteral("DSC_7 12 Canon EOS R5 2023-07-14 15:30\nRF24-70mm F2.8 320x200"),
                   QStringLiteral("typed"), 12);
        QVERIFY(!filled.isEmpty());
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
            if (!cli.waitForFinished(60000) || cli.exitCode() != 0) return QByteArray();
            return testutil::read_bytes(out);
        };
        const QByteArray filled = render(QStringLiteral("{name}.{ext} {seq} {width}"), "filled");
        QVERIFY(!filled.isEmpty());
        QCOMPARE(filled, render(QStringLiteral("cli.png 1 200"), "typed"));
    }

    // A text that is blank once filled in draws nothing; the preview fills the selected photo's
    // values and leaves a text without braces as it is.
    void preview_fills_the_selected_photo() {
        const QString source = _dir.filePath("preview.png");
        QVERIFY(testutil::write_fixture(source, 90, 60));
        OverlayParams params{{OverlayKind::TextWatermark, free_text(QStringLiteral("{lens}"))},
                             {OverlayKind::FreeText, free_text(QStringLiteral("#{seq} {width}"))}};
        const OverlayParams filled = photo_tokens::fill(params, source, 4);
        QCOMPARE(*filled.at(OverlayKind::TextWatermark).content, QString());
        QCOMPARE(*filled.at(OverlayKind::FreeText).content, QStringLiteral("#4 90"));
        QCOMPARE(*filled.at(OverlayKind::FreeText).font_path, testutil::DEJAVU);
    }
};

TESSARIN_TEST_MAIN(TestTokens)
#include "tst_tokens.moc"
