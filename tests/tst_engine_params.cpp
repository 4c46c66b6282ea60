// SPDX-License-Identifier: MIT
// Parameter files: the JSON form of OverlayParams, its round trip and its errors.
#include "model/params_json.h"
#include "testutil.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using params_json::ParamsError;

namespace {

// QJsonDocument::fromJson gives a null document for invalid text and its object() is empty, so a
// typo in a test literal yields empty params rather than a parse error.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestEngineParams : public QObject {
    Q_OBJECT

private slots:
    void reads_every_key() {
        // The raw literal hands a backslash-n to the JSON parser, which turns it into the newline
        // compared against "A\nB" below.
        const OverlayParams params = params_json::params_from_json(parse(R"({
            "text_watermark": {"enabled": false, "content": "A\nB", "font_path": "/f.ttf",
                               "font_size": 80, "color": [1, 2, 3], "opacity": 50,
                               "rotation": -12.5, "tile": true, "tile_spacing": 200,
                               "position": "br", "margin": 30, "pos_mode": "custom",
                               "custom_pos": [0.25, 1]},
            "free_text": {"bold": true, "italic": false, "font_size": 60.0},
            "sticker": {"path": "/s.png", "scale_percent": 50}})"));
        // Only the three kinds named in the JSON get entries.
        QCOMPARE(params.size(), size_t(3));
        const LayerParams& t = params.at(OverlayKind::TextWatermark);
        QCOMPARE(t.enabled, std::optional(false));
        QCOMPARE(t.content, std::optional<QString>("A\nB"));
        QCOMPARE(t.color, std::optional(Rgb{1, 2, 3}));
        QCOMPARE(t.rotation, std::optional(-12.5));
        // The integer 1 in custom_pos reads back as the double 1.0.
        QCOMPARE(t.custom_pos, std::optional(std::make_pair(0.25, 1.0)));
        QCOMPARE(t.pos_mode, std::optional<QString>("custom"));
        // 60.0 is accepted as the int 60 because it is whole; the "fractional opacity" row shows
        // that 50.5 is refused.
        QCOMPARE(params.at(OverlayKind::FreeText).font_size, std::optional(60));
        QCOMPARE(params.at(OverlayKind::FreeText).bold, std::optional(true));
        // Keys left out stay empty optionals.
        QVERIFY(!params.at(OverlayKind::FreeText).content);
        QCOMPARE(params.at(OverlayKind::Sticker).path, std::optional<QString>("/s.png"));
    }

    void round_trip_keeps_what_is_set() {
        const QJsonObject json = parse(R"({
            "image_watermark": {"path": "w.png", "scale_percent": 30, "opacity": 80,
                                "rotation": 90, "position": "tl", "margin": 0},
            "free_text": {"content": "x", "color": [255, 0, 0], "custom_pos": [0.5, 0.5]}})");
        // Equality holds only if writing emits exactly the keys that were read, with no defaults
        // added for unset ones.
        QCOMPARE(params_json::params_to_json(params_json::params_from_json(json)), json);
    }

    void null_counts_as_absent() {
        const OverlayParams params =
            params_json::params_from_json(parse(R"({"sticker": {"rotation": null}})"));
        // A JSON null leaves the field unset instead of raising an error.
        QVERIFY(!params.at(OverlayKind::Sticker).rotation);
    }

    // Each row holds JSON that must be refused and the dotted location, kind then key, that the
    // error message must start with.
    void wrong_input_is_named_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("where");
        QTest::newRow("font size as text")
            << QByteArray(R"({"free_text": {"font_size": "80"}})") << "free_text.font_size";
        QTest::newRow("fractional opacity")
            << QByteArray(R"({"image_watermark": {"opacity": 50.5}})") << "image_watermark.opacity";
        // 1e12 is whole but beyond int, so it is refused like a fractional value.
        QTest::newRow("margin beyond int")
            << QByteArray(R"({"sticker": {"margin": 1e12}})") << "sticker.margin";
        QTest::newRow("colour of two")
            << QByteArray(R"({"free_text": {"color": [1, 2]}})") << "free_text.color";
        // Colour needs exactly three entries, each within 0..255; 256 is one past the range.
        QTest::newRow("colour over 255")
            << QByteArray(R"({"free_text": {"color": [1, 2, 256]}})") << "free_text.color";
        QTest::newRow("colour as text")
            << QByteArray(R"({"free_text": {"color": "red"}})") << "free_text.color";
        QTest::newRow("custom pos as object")
            << QByteArray(R"({"sticker": {"custom_pos": {"x": 1}}})") << "sticker.custom_pos";
        QTest::newRow("enabled as number")
            << QByteArray(R"({"sticker": {"enabled": 1}})") << "sticker.enabled";
        QTest::newRow("path as number")
            << QByteArray(R"({"sticker": {"path": 3}})") << "sticker.path";
        // Unknown keys are errors, not ignored, and the message names the key as it was spelt.
        QTest::newRow("misspelt key")
            << QByteArray(R"({"sticker": {"opactiy": 3}})") << "sticker.opactiy";
        QTest::newRow("unknown kind") << QByteArray(R"({"logo": {}})") << "logo";
        QTest::newRow("layer as array") << QByteArray(R"({"sticker": []})") << "sticker";
    }
    void wrong_input_is_named() {
        QFETCH(QByteArray, json);
        QFETCH(QString, where);
        try {
            params_json::params_from_json(QJsonDocument::fromJson(json).object());
            // Reached only if parsing did not throw.
            QFAIL("accepted");
        } catch (const ParamsError& e) {
            // Checking the prefix fixes the "where: " format that callers see.
            QVERIFY2(QString(e.what()).startsWith(where + ": "), e.what());
        }
    }

    void files_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty: read fine
        // A leading UTF-8 byte-order mark must not stop the file from loading.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\"sticker\": {\"path\": \"s.png\"}}") << "";
        QTest::newRow("broken JSON") << QByteArray("{\"sticker\": ") << "invalid JSON";
        QTest::newRow("array at top") << QByteArray("[]") << "expected a JSON object";
        QTest::newRow("bad value")
            << QByteArray("{\"sticker\": {\"tile\": \"yes\"}}") << "sticker.tile";
    }
    void files() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // A fresh directory per row, removed when the function returns.
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the bytes before load_params_file opens the same path.
        f.close();
        try {
            const OverlayParams params = params_json::load_params_file(path);
            QVERIFY2(error.isEmpty(), "accepted");
            QCOMPARE(params.at(OverlayKind::Sticker).path, std::optional<QString>("s.png"));
        } catch (const ParamsError& e) {
            // File errors start with the file path and ": ", then contain the row's text, which
            // for a bad value is the key path.
            QVERIFY2(!error.isEmpty() && QString(e.what()).startsWith(path + ": ") &&
                         QString(e.what()).contains(error),
                     e.what());
        }
    }

    void geometry_as_json() {
        // Brace order is cx, cy, w, h, angle, matching the keys checked below; whole values such
        // as 870.0 compare equal to JSON integers.
        const GeometryMap geometry{{OverlayKind::Sticker, {870.0, 720.5, 200, 100, 90.0}}};
        const QJsonObject json = params_json::geometry_to_json(geometry);
        QCOMPARE(
            json,
            parse(R"({"sticker": {"cx": 870, "cy": 720.5, "w": 200, "h": 100, "angle": 90}})"));
    }
};

TESSARIN_TEST_MAIN(TestEngineParams)
#include "tst_engine_params.moc"
