// SPDX-License-Identifier: MIT
// The theme: the check mark asset, the style sheet text and how Qt renders it.
#include "testutil.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

// Stands in for the parameter panels' base class: the style sheet addresses it by class name.
class BasePanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

// Collects the text of every message sent to Qt's message handler while capture_messages is
// installed; stylesheet_parses_without_warnings clears it before building widgets and scans it
// afterwards.
QStringList g_messages;
// The handler that qInstallMessageHandler handed back in initTestCase; cleanupTestCase puts it
// back, and capture_messages forwards to it when it is set.
QtMessageHandler g_previous_handler = nullptr;

// Records each message and then passes it on, so captured messages still reach the test log.
void capture_messages(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    g_messages.append(msg);
    if (g_previous_handler) g_previous_handler(type, ctx, msg);
}

// Built from QDir::tempPath() at call time, so it follows whatever TMPDIR holds at that moment;
// after cleanup() that is the root of tmp_.
QString check_path() {
    return QDir(QDir::tempPath()).filePath(u"bit_theme_check.png"_s);
}

// Resizes and polishes before grabbing so the style sheet's sizes and colours are in force for the
// rendered frame; the conversion to RGB32 gives pixel() one opaque layout to read.
QImage grab(QWidget& w, QSize size) {
    w.resize(size);
    w.ensurePolished();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// QColor::name() gives lowercase "#rrggbb" with alpha dropped, the same form as the palette
// constants, so sampled pixels compare directly with sheet values.
QString hex(QRgb c) {
    return QColor(c).name();
}

// selector -> (property -> value), selector lists split, later declarations winning.
QHash<QString, QHash<QString, QString>> parse_sheet(QString sheet) {
    // Comments go first, so braces or semicolons inside them cannot split blocks; the lazy match
    // stops at the first closing marker, and DotMatchesEverything lets a comment span lines.
    sheet.remove(
        QRegularExpression(u"/\\*.*?\\*/"_s, QRegularExpression::DotMatchesEverythingOption));
    QHash<QString, QHash<QString, QString>> rules;
    // One match per rule: selector text free of braces, then a body with no nested braces. For
    // "QLabel, QMenu { color: #fff; }" capture 1 is "QLabel, QMenu " and capture 2 is " color:
    // #fff; ".
    static const QRegularExpression block(u"([^{}]+)\\{([^{}]*)\\}"_s);
    for (auto it = block.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        // A selector list yields one entry per selector, each trimmed on use; the same
        // declarations go to every entry.
        const QStringList selectors = m.captured(1).split(u',');
        // The piece after the last ';' holds no colon and is dropped by the check below, as is any
        // blank piece.
        for (const QString& decl : m.captured(2).split(u';')) {
            // Splitting at the first colon only keeps values that contain colons, such as
            // url("...") paths, whole in the value part.
            const qsizetype colon = decl.indexOf(u':');
            if (colon < 0) continue;
            const QString prop = decl.left(colon).trimmed();
            // simplified() collapses inner runs of whitespace, so a value spread over lines
            // compares as "1px solid #3c4148".
            const QString value = decl.mid(colon + 1).simplified();
            // Plain assignment means a later block repeating a selector and property overwrites
            // the earlier value; specificity plays no part, only text order.
            for (const QString& sel : selectors)
                rules[sel.simplified()][prop] = value;
        }
    }
    return rules;
}

} // namespace

// Every test runs with TMPDIR pointed inside tmp_, so each check mark the theme writes lands
// there; cleanup() resets it to tmp_'s root after each test function.
class TestTheme : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_; // the process's TMPDIR, so the real /tmp check mark is never touched
    // The temporary folder in force before initTestCase redirected TMPDIR, restored in
    // cleanupTestCase.
    QString real_temp_;

    // Points TMPDIR at a fresh sub-folder of tmp_ and returns it.
    QString fresh_tempdir(const QString& name) {
        // mkpath also creates missing parents and does nothing if the folder already exists.
        const QString dir = tmp_.filePath(name);
        QDir().mkpath(dir);
        // Later calls to QDir::tempPath(), and so theme::_ensure_check_icon() and
        // theme::build_stylesheet(), see this folder until cleanup() resets TMPDIR.
        qputenv("TMPDIR", dir.toUtf8());
        return dir;
    }

private slots:
    // The real temp path is read before TMPDIR changes, and the handler goes in before apply_theme
    // so anything Qt reports while applying the sheet is captured; the theme is applied once for
    // all tests.
    void initTestCase() {
        // Nothing else can run if the temporary folder could not be made.
        QVERIFY(tmp_.isValid());
        real_temp_ = QDir::tempPath();
        qputenv("TMPDIR", tmp_.path().toUtf8());
        // Compared in canonical form, since the path Qt reports and the raw folder path can differ
        // when the temp root sits behind a symlink.
        QCOMPARE(QDir::tempPath(), QDir(tmp_.path()).canonicalPath());
        g_previous_handler = qInstallMessageHandler(capture_messages);
        theme::apply_theme(*qApp);
    }
    // Undoes initTestCase in reverse order: handler first, then the environment.
    void cleanupTestCase() {
        qInstallMessageHandler(g_previous_handler);
        qputenv("TMPDIR", real_temp_.toUtf8());
    }
    // Runs after every test function, so a test that moved TMPDIR to a sub-folder or to /proc
    // cannot leak that into the next one.
    void cleanup() { qputenv("TMPDIR", tmp_.path().toUtf8()); }

    // ---- check mark ------------------------------------------------------------------------

    void check_icon_created_when_absent() {
        // A folder just created holds no check mark, so the call below must write one.
        const QString dir = fresh_tempdir(u"created"_s);
        const QString expected = QDir(dir).filePath(u"bit_theme_check.png"_s);
        QVERIFY(!QFile::exists(expected));
        const QString path = theme::_ensure_check_icon();
        QVERIFY(QFileInfo(expected).isFile());
        // Canonical paths on both sides, so a returned path written through a symlink still counts
        // as the same file.
        QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    }

    // The icon must be a 24 x 24 white tick on transparency, drawn thickly enough to cover the
    // sampled stroke points yet nowhere near a filled square.
    void check_icon_drawing() {
        fresh_tempdir(u"drawing"_s);
        // Loads the file as PNG; the image is null if the file is missing or not a readable PNG.
        QImage img(theme::_ensure_check_icon(), "PNG");
        QVERIFY(!img.isNull());
        QCOMPARE(img.size(), QSize(24, 24));
        // ARGB32 makes pixel() return plain colour plus alpha, so qRgba and qAlpha compare
        // unambiguously.
        img = img.convertToFormat(QImage::Format_ARGB32);
        // On the tick: the first stroke passes through pixel (7,15), the second through (14,11);
        // the joint at (10,18) is covered by the 4-pixel pen.
        for (const QPoint p : {QPoint(7, 15), QPoint(14, 11), QPoint(9, 16), QPoint(17, 8)})
            QCOMPARE(img.pixel(p), qRgba(255, 255, 255, 255));
        // Transparent corners and centre of the open side.
        for (const QPoint p : {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23),
                               QPoint(15, 20), QPoint(3, 3)})
            QCOMPARE(qAlpha(img.pixel(p)), 0);
        // Every visible pixel is white (antialiased edges only vary in alpha).
        int visible = 0;
        // Pixels with alpha below 16 are skipped; every other one must be near white in all three
        // channels.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QRgb c = img.pixel(x, y);
                if (qAlpha(c) < 16) continue;
                ++visible;
                QVERIFY2(qRed(c) >= 240 && qGreen(c) >= 240 && qBlue(c) >= 240,
                         qPrintable(u"pixel %1,%2"_s.arg(x).arg(y)));
            }
        // Between 41 and 287 visible pixels out of 576: a drawn tick, neither empty nor half the
        // square.
        QVERIFY(visible > 40 && visible < 24 * 24 / 2);
    }

    // A second call must leave an existing icon alone: the file time is set three days back and
    // the bytes are saved, and a rewrite would change one or the other.
    void check_icon_second_call_leaves_it() {
        fresh_tempdir(u"second"_s);
        const QString path = theme::_ensure_check_icon();
        QFile f(path);
        // setFileTime works on an open file, hence the open before it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        const QByteArray before = f.readAll();
        f.close();
        QCOMPARE(theme::_ensure_check_icon(), path);
        // Compared in whole seconds, since file systems may store modification times more coarsely
        // than QDateTime holds them.
        QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A file already sitting at the icon path is used as found, even when it is not a PNG: the
    // call must neither replace it nor refuse the path.
    void check_icon_foreign_file_used_unchanged() {
        const QString dir = fresh_tempdir(u"foreign"_s);
        const QString path = QDir(dir).filePath(u"bit_theme_check.png"_s);
        const QByteArray foreign = "not a png at all";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(foreign);
        }
        QCOMPARE(theme::_ensure_check_icon(), path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), foreign);
        // The sheet is built after TMPDIR moved, so it must name this folder's icon.
        QVERIFY(theme::build_stylesheet().contains(u"url(\"%1\")"_s.arg(path)));
    }

    // When the icon cannot be written, the call still returns the intended path, nothing is
    // created, and the sheet still names that path.
    void check_icon_write_failure_is_silent() {
        // A temporary folder that exists but takes no files, even for root. (A missing folder
        // would not do: QDir::tempPath() then gives an empty path, i.e. the working folder.)
        if (!QFileInfo(u"/proc/self"_s).isDir() || QFile::exists(u"/proc/bit_theme_check.png"_s))
            QSKIP("needs a read-only /proc");
        qputenv("TMPDIR", "/proc");
        // Qt must report /proc itself, or the paths compared below would not match.
        QCOMPARE(QDir::tempPath(), u"/proc"_s);
        const QString path = theme::_ensure_check_icon();
        QCOMPARE(path, u"/proc/bit_theme_check.png"_s);
        QVERIFY(!QFile::exists(path));
        QVERIFY(theme::build_stylesheet().contains(u"url(\"/proc/bit_theme_check.png\")"_s));
    }

    // ---- style sheet text ------------------------------------------------------------------

    void stylesheet_check_path_forward_slashes() {
        // Backslash is an ordinary file name character on Unix, so the temp path really contains
        // one and the sheet has to turn it into '/'.
        const QString dir = fresh_tempdir(u"back\\slash"_s); // a legal file name on Unix
        QVERIFY(QDir::tempPath().contains(u'\\'));
        const QString sheet = theme::build_stylesheet();
        QString expected = QDir(dir).filePath(u"bit_theme_check.png"_s);
        // The expected text gets the same replacement; it is only matched as text, never opened.
        expected.replace(u'\\', u'/');
        QVERIFY2(sheet.contains(u"image: url(\"%1\");"_s.arg(expected)), qPrintable(expected));
        // Beyond the url, no backslash may appear anywhere in the built sheet.
        QVERIFY(!sheet.contains(u'\\'));
    }

    // The built sheet must contain no '@', balanced braces, and each palette constant at least
    // once.
    void stylesheet_fully_filled() {
        const QString sheet = theme::build_stylesheet();
        QVERIFY(!sheet.contains(u'@'));
        QCOMPARE(sheet.count(u'{'), sheet.count(u'}'));
        for (const QString& c :
             {theme::C_BG, theme::C_BG_TOP, theme::C_PANEL, theme::C_CARD, theme::C_INPUT,
              theme::C_BORDER, theme::C_BORDER_LT, theme::C_TEXT, theme::C_TEXT_DIM,
              theme::C_ACCENT, theme::C_ACCENT_D, theme::C_ACCENT_H, theme::C_DANGER})
            QVERIFY2(sheet.contains(c), qPrintable(c));
    }

    // Pins each constant's exact value; stylesheet_rules and the rendering tests repeat these hex
    // strings literally, so changing a colour here means changing them too.
    void palette() {
        QCOMPARE(theme::C_BG, u"#202225"_s);
        QCOMPARE(theme::C_BG_TOP, u"#1b1d20"_s);
        QCOMPARE(theme::C_PANEL, u"#26292d"_s);
        QCOMPARE(theme::C_CARD, u"#2f3338"_s);
        QCOMPARE(theme::C_INPUT, u"#22252a"_s);
        QCOMPARE(theme::C_BORDER, u"#3c4148"_s);
        QCOMPARE(theme::C_BORDER_LT, u"#4a505a"_s);
        QCOMPARE(theme::C_TEXT, u"#e6e8eb"_s);
        QCOMPARE(theme::C_TEXT_DIM, u"#9aa0a8"_s);
        QCOMPARE(theme::C_ACCENT, u"#4c8dff"_s);
        QCOMPARE(theme::C_ACCENT_D, u"#3d7fe0"_s);
        QCOMPARE(theme::C_ACCENT_H, u"#5f9dff"_s);
        QCOMPARE(theme::C_DANGER, u"#e5534b"_s);
    }

    // One row per rule (the setting that best identifies it).
    void stylesheet_rules_data() {
        // Each row names one selector, one property and the value the parsed sheet must hold for
        // it.
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        // Row names read like "QWidget { color }", printf-formatted from the same C strings that
        // fill the columns.
        const auto row = [](const char* sel, const char* prop, const char* value) {
            QTest::addRow("%s { %s }", sel, prop)
                << QString::fromUtf8(sel) << QString::fromUtf8(prop) << QString::fromUtf8(value);
        };
        // Base and frame
        row("QWidget", "color", "#e6e8eb");
        row("QWidget", "font-family",
            "\"Segoe UI\", \"Microsoft YaHei UI\", \"PingFang SC\", sans-serif");
        // Pixel sizes are checked again through QFont::pixelSize() in labels_and_panels.
        row("QWidget", "font-size", "13px");
        row("QMainWindow", "background", "#202225");
        row("QDialog", "background", "#202225");
        row("QMessageBox", "background", "#202225");
        row("QStatusBar", "background", "#1b1d20");
        row("QStatusBar", "color", "#9aa0a8");
        row("QStatusBar", "border-top", "1px solid #30343a");
        row("QToolTip", "background", "#33373d");
        row("QToolTip", "color", "#e6e8eb");
        row("QToolTip", "border", "1px solid #4a505a");
        row("QToolTip", "padding", "6px 8px");
        row("QSplitter::handle", "background", "#1a1c1f");
        row("QSplitter::handle:horizontal", "width", "2px");
        row("QSplitter::handle:vertical", "height", "2px");
        row("#TopBar", "background", "#1b1d20");
        row("#TopBar", "border-bottom", "1px solid #30343a");
        row("#LeftPanel", "background", "#26292d");
        row("#LeftPanel", "border-right", "1px solid #30343a");
        row("#ThumbArea", "background", "#26292d");
        row("#ThumbArea", "border-top", "1px solid #30343a");
        row("#PanelTitle", "color", "#9aa0a8");
        row("#PanelTitle", "font-size", "12px");
        row("#PanelTitle", "font-weight", "600");
        row("#PanelTitle", "letter-spacing", "1px");
        row("#PanelTitle", "padding", "2px 4px");
        // Push buttons
        row("QPushButton", "background", "#2f3338");
        row("QPushButton", "border", "1px solid #4a505a");
        row("QPushButton", "border-radius", "6px");
        row("QPushButton", "padding", "7px 14px");
        row("QPushButton:hover", "background", "#3a3f46");
        row("QPushButton:hover", "border-color", "#596069");
        row("QPushButton:pressed", "background", "#2b2f34");
        row("QPushButton:disabled", "background", "#2a2d31");
        row("QPushButton:disabled", "color", "#6d7278");
        row("QPushButton:disabled", "border-color", "#363a40");
        row("QPushButton:checked", "background", "#3d7fe0");
        row("QPushButton:checked", "border-color", "#3d7fe0");
        // The short "#fff" is compared as text, so the sheet must spell it exactly so and not as
        // "#ffffff".
        row("QPushButton:checked", "color", "#fff");
        // A cell of a grid that is off (tiling) must not look chosen.
        row("QPushButton:checked:disabled", "background", "#2c3a52");
        row("QPushButton[cssClass=\"primary\"]", "background", "#3d7fe0");
        row("QPushButton[cssClass=\"primary\"]", "border", "1px solid #3d7fe0");
        row("QPushButton[cssClass=\"primary\"]", "color", "#ffffff");
        row("QPushButton[cssClass=\"primary\"]", "font-weight", "600");
        // render_disabled_primary samples this face, its border and the disabled text colour from
        // a rendered button.
        row("QPushButton[cssClass=\"primary\"]", "padding", "8px 26px");
        row("QPushButton[cssClass=\"primary\"]:hover", "background", "#5f9dff");
        row("QPushButton[cssClass=\"primary\"]:hover", "border-color", "#5f9dff");
        row("QPushButton[cssClass=\"primary\"]:pressed", "background", "#336fc9");
        row("QPushButton[cssClass=\"primary\"]:disabled", "background", "#2c3a52");
        row("QPushButton[cssClass=\"primary\"]:disabled", "border-color", "#2c3a52");
        row("QPushButton[cssClass=\"primary\"]:disabled", "color", "#8195b3");
        row("QPushButton[cssClass=\"flat\"]", "background", "transparent");
        row("QPushButton[cssClass=\"flat\"]", "border", "1px solid transparent");
        row("QPushButton[cssClass=\"flat\"]", "color", "#9aa0a8");
        row("QPushButton[cssClass=\"flat\"]:hover", "background", "#33373d");
        row("QPushButton[cssClass=\"flat\"]:hover", "color", "#e6e8eb");
        row("QPushButton[cssClass=\"menu\"]", "text-align", "left");
        row("QPushButton[cssClass=\"menu\"]", "padding", "10px 12px");
        row("QPushButton[cssClass=\"menu\"]", "background", "transparent");
        row("QPushButton[cssClass=\"menu\"]", "border", "none");
        row("QPushButton[cssClass=\"menu\"]", "border-radius", "6px");
        row("QPushButton[cssClass=\"menu\"]", "color", "#c6cbd2");
        row("QPushButton[cssClass=\"menu\"]", "font-weight", "500");
        row("QPushButton[cssClass=\"menu\"]:hover", "background", "#31353b");
        row("QPushButton[cssClass=\"menu\"]:checked", "background", "#33404f");
        row("QPushButton[cssClass=\"menu\"]:checked", "color", "#ffffff");
        // The 3-pixel left bar is measured pixel by pixel in render_checked_menu_button, which
        // also requires no border on the right.
        row("QPushButton[cssClass=\"menu\"]:checked", "border-left", "3px solid #4c8dff");
        // Input fields
        for (const char* w : {"QLineEdit", "QPlainTextEdit", "QSpinBox", "QComboBox"}) {
            row(w, "background", "#22252a");
            row(w, "border", "1px solid #3c4148");
            row(w, "border-radius", "5px");
            row(w, "padding", "5px 8px");
            row(w, "selection-background-color", "#3d7fe0");
            // These byte arrays stay alive until the end of the loop body, so the constData()
            // pointers passed to row() are valid while it copies them.
            const QByteArray focus = QByteArray(w) + ":focus";
            const QByteArray disabled = QByteArray(w) + ":disabled";
            row(focus.constData(), "border-color", "#4c8dff");
            row(disabled.constData(), "color", "#6d7278");
            row(disabled.constData(), "background", "#25282c");
        }
        // The drop-down sub-control is 22 pixels wide with no border; render_arrows_are_triangles
        // searches the rightmost 24 columns for the arrow.
        row("QComboBox::drop-down", "border", "none");
        row("QComboBox::drop-down", "width", "22px");
        row("QComboBox::down-arrow", "image", "none");
        // Fully transparent, but not rgba(0, 0, 0, 0): Qt then draws the coloured side as a
        // trapezoid (see render_arrows_are_triangles).
        row("QComboBox::down-arrow", "border-left", "5px solid rgba(255, 255, 255, 0)");
        row("QComboBox::down-arrow", "border-right", "5px solid rgba(255, 255, 255, 0)");
        // With the image set to none and both side borders transparent, this 6-pixel top border is
        // all that shows of the arrow, 10 pixels across at its widest row.
        row("QComboBox::down-arrow", "border-top", "6px solid #9aa0a8");
        row("QComboBox::down-arrow", "margin-right", "7px");
        row("QComboBox QAbstractItemView", "background", "#2f3338");
        row("QComboBox QAbstractItemView", "color", "#e6e8eb");
        row("QComboBox QAbstractItemView", "border", "1px solid #4a505a");
        row("QComboBox QAbstractItemView", "selection-background-color", "#3d7fe0");
        row("QComboBox QAbstractItemView", "selection-color", "#fff");
        row("QComboBox QAbstractItemView", "outline", "none");
        // Both spin buttons share width, face and border; their arrows below differ only in which
        // border carries the colour.
        for (const char* b : {"QSpinBox::up-button", "QSpinBox::down-button"}) {
            row(b, "width", "16px");
            row(b, "background", "#2f3338");
            row(b, "border", "none");
        }
        row("QSpinBox::up-arrow", "border-left", "4px solid rgba(255, 255, 255, 0)");
        row("QSpinBox::up-arrow", "border-right", "4px solid rgba(255, 255, 255, 0)");
        // Colour on the bottom border rather than the top turns the triangle upwards, the opposite
        // of the down arrow.
        row("QSpinBox::up-arrow", "border-bottom", "5px solid #9aa0a8");
        row("QSpinBox::down-arrow", "border-left", "4px solid rgba(255, 255, 255, 0)");
        row("QSpinBox::down-arrow", "border-right", "4px solid rgba(255, 255, 255, 0)");
        row("QSpinBox::down-arrow", "border-top", "5px solid #9aa0a8");
        // Check boxes
        row("QCheckBox", "spacing", "6px");
        row("QCheckBox", "background", "transparent");
        // 16 x 16 content plus the 1-pixel border gives the 18 x 18 indicator rectangle that
        // render_checked_check_box asserts.
        row("QCheckBox::indicator", "width", "16px");
        row("QCheckBox::indicator", "height", "16px");
        row("QCheckBox::indicator", "border-radius", "4px");
        // This border colour is what render_unchecked_check_box_stands_out holds to a 3:1 contrast
        // against the panel, the group box and the indicator's own face.
        row("QCheckBox::indicator", "border", "1px solid #8a919c");
        row("QCheckBox::indicator", "background", "#22252a");
        row("QCheckBox::indicator:hover", "border-color", "#4c8dff");
        row("QCheckBox::indicator:checked", "background", "#3d7fe0");
        row("QCheckBox::indicator:checked", "border-color", "#3d7fe0");
        row("QCheckBox::indicator:checked:disabled", "background", "#2c3a52");
        row("QCheckBox::indicator:checked:disabled", "border-color", "#2c3a52");
        // Sliders
        row("QSlider::groove:horizontal", "height", "4px");
        row("QSlider::groove:horizontal", "background", "#43474d");
        row("QSlider::groove:horizontal", "border-radius", "2px");
        row("QSlider::sub-page:horizontal", "background", "#3d7fe0");
        row("QSlider::sub-page:horizontal", "border-radius", "2px");
        row("QSlider::handle:horizontal", "width", "16px");
        row("QSlider::handle:horizontal", "height", "16px");
        // The negative vertical margin lets the 16-pixel handle reach beyond the 4-pixel groove
        // above and below.
        row("QSlider::handle:horizontal", "margin", "-7px 0px");
        row("QSlider::handle:horizontal", "border-radius", "8px");
        row("QSlider::handle:horizontal", "background", "#eceff3");
        row("QSlider::handle:horizontal", "border", "1px solid #9aa0a8");
        row("QSlider::handle:horizontal:hover", "background", "#ffffff");
        row("QSlider::handle:horizontal:hover", "border-color", "#4c8dff");
        row("QSlider::handle:horizontal:disabled", "background", "#6d7278");
        // Group boxes, progress bar, scrolling, labels, menus
        row("QGroupBox", "background", "#282b2f");
        row("QGroupBox", "border", "1px solid #363a40");
        row("QGroupBox", "border-radius", "8px");
        row("QGroupBox", "margin-top", "14px");
        row("QGroupBox", "padding", "12px 8px 8px 8px");
        row("QGroupBox", "font-weight", "600");
        row("QGroupBox::title", "subcontrol-origin", "margin");
        row("QGroupBox::title", "left", "10px");
        row("QGroupBox::title", "top", "3px");
        row("QGroupBox::title", "padding", "0px 6px");
        row("QGroupBox::title", "color", "#9aa0a8");
        row("QGroupBox::title", "font-weight", "600");
        row("QProgressBar", "background", "#22252a");
        row("QProgressBar", "border", "1px solid #363a40");
        row("QProgressBar", "border-radius", "5px");
        row("QProgressBar", "text-align", "center");
        row("QProgressBar", "color", "#9aa0a8");
        // Equal min-height and max-height fix the contents at 16 pixels; progress_bar_height
        // expects 18 once the border is added.
        row("QProgressBar", "min-height", "16px");
        row("QProgressBar", "max-height", "16px");
        row("QProgressBar::chunk", "background", "#3d7fe0");
        row("QProgressBar::chunk", "border-radius", "4px");
        row("QScrollArea", "background", "transparent");
        row("QScrollArea", "border", "none");
        // Qt gives a scroll area's viewport this object name, so the id selector reaches the
        // viewport behind the transparent scroll area.
        row("#qt_scrollarea_viewport", "background", "#26292d");
        // Matched by class name; the BasePanel defined at the top of this file supplies that name
        // through its meta-object.
        row("BasePanel", "background", "transparent");
        // Labels inside a BasePanel or a QGroupBox take #c3c8cf instead of the base text colour;
        // labels_and_panels reads it from their palettes.
        row("BasePanel QLabel", "color", "#c3c8cf");
        row("BasePanel QLabel:disabled", "color", "#6d7278");
        row("QGroupBox QLabel", "color", "#c3c8cf");
        row("QScrollBar:vertical", "background", "transparent");
        row("QScrollBar:vertical", "width", "10px");
        row("QScrollBar:vertical", "margin", "2px");
        row("QScrollBar::handle:vertical", "background", "#494f58");
        row("QScrollBar::handle:vertical", "border-radius", "5px");
        row("QScrollBar::handle:vertical", "min-height", "30px");
        row("QScrollBar::handle:vertical:hover", "background", "#5b626d");
        row("QScrollBar:horizontal", "background", "transparent");
        row("QScrollBar:horizontal", "height", "10px");
        row("QScrollBar:horizontal", "margin", "2px");
        row("QScrollBar::handle:horizontal", "background", "#494f58");
        row("QScrollBar::handle:horizontal", "border-radius", "5px");
        row("QScrollBar::handle:horizontal", "min-width", "30px");
        row("QScrollBar::handle:horizontal:hover", "background", "#5b626d");
        for (const char* b : {"QScrollBar::add-line", "QScrollBar::sub-line"}) {
            row(b, "width", "0px");
            row(b, "height", "0px");
        }
        row("QScrollBar::add-page", "background", "transparent");
        row("QScrollBar::sub-page", "background", "transparent");
        row("QLabel", "background", "transparent");
        row("QLabel[cssClass=\"dim\"]", "color", "#9aa0a8");
        row("QLabel[cssClass=\"title\"]", "font-size", "15px");
        row("QLabel[cssClass=\"title\"]", "font-weight", "700");
        row("QMenu", "background", "#2f3338");
        row("QMenu", "color", "#e6e8eb");
        row("QMenu", "border", "1px solid #4a505a");
        row("QMenu", "padding", "4px");
        row("QMenu::item", "padding", "7px 24px 7px 14px");
        row("QMenu::item", "border-radius", "4px");
        row("QMenu::item:selected", "background", "#3d7fe0");
        row("QMenu::item:selected", "color", "#fff");
        // Thumbnail cards
        row("#ThumbCard", "background", "#2b2f34");
        row("#ThumbCard", "border", "2px solid transparent");
        row("#ThumbCard", "border-radius", "8px");
        // A property selector; after the property changes the widget must be unpolished and
        // polished again for it to apply, as render_thumb_card does.
        row("#ThumbCard[selected=\"true\"]", "border", "2px solid #4c8dff");
        row("#ThumbCard[selected=\"true\"]", "background", "#33383f");
        row("#ThumbDel", "background", "rgba(24, 26, 29, 220)");
        row("#ThumbDel", "color", "#fff");
        row("#ThumbDel", "border", "none");
        row("#ThumbDel", "border-radius", "9px");
        row("#ThumbDel", "font-size", "11px");
        row("#ThumbDel", "font-weight", "700");
        row("#ThumbDel", "padding", "0px");
        // Hovering the delete button turns it the danger colour, theme::C_DANGER.
        row("#ThumbDel:hover", "background", "#e5534b");
    }
    // The parse is static, so it is built once, under the TMPDIR current when the first row runs,
    // and shared by every row.
    void stylesheet_rules() {
        QFETCH(QString, selector);
        QFETCH(QString, property);
        QFETCH(QString, value);
        static const auto rules = parse_sheet(theme::build_stylesheet());
        // Checking the selector first makes a missing rule name itself instead of failing as an
        // empty value.
        QVERIFY2(rules.contains(selector), qPrintable(selector));
        QCOMPARE(rules.value(selector).value(property), value);
    }

    // The check mark's url must be the icon path derived from the current temp folder, which
    // cleanup() has reset to the root of tmp_.
    void check_mark_rule() {
        const auto rules = parse_sheet(theme::build_stylesheet());
        QCOMPARE(rules.value(u"QCheckBox::indicator:checked"_s).value(u"image"_s),
                 u"url(\"%1\")"_s.arg(check_path()));
    }

    // ---- application -------------------------------------------------------------------------

    void apply_theme_font_and_sheet() {
        // apply_theme ran in initTestCase; the application font and the sheet installed then are
        // read back here.
        const QFont f = QApplication::font();
        QCOMPARE(f.family(), u"Segoe UI"_s);
        QCOMPARE(f.pointSize(), 10);
        QCOMPARE(f.styleHint(), QFont::SansSerif);
        // A fresh build equals the installed sheet only because TMPDIR is back where it was when
        // apply_theme ran.
        QCOMPARE(qApp->styleSheet(), theme::build_stylesheet());
    }

    // Building, polishing and grabbing widgets of several kinds makes Qt parse and apply the
    // sheet; any captured message mentioning a style sheet or parsing fails the test.
    void stylesheet_parses_without_warnings() {
        g_messages.clear();
        QWidget w;
        // The layout reparents each added widget to w, so all of them are destroyed with it.
        auto* lay = new QHBoxLayout(&w);
        lay->addWidget(new QPushButton(u"x"_s));
        lay->addWidget(new QComboBox);
        lay->addWidget(new QCheckBox(u"c"_s));
        lay->addWidget(new QProgressBar);
        grab(w, QSize(400, 60));
        for (const QString& m : std::as_const(g_messages))
            QVERIFY2(!m.contains(u"stylesheet"_s, Qt::CaseInsensitive) &&
                         !m.contains(u"parse"_s, Qt::CaseInsensitive),
                     qPrintable(m));
    }

    // ---- rendering ---------------------------------------------------------------------------

    void render_push_button_face() {
        QPushButton b(u"Button"_s);
        const QImage img = grab(b, QSize(160, 40));
        // Inside the face, clear of the 1-pixel border and the 6-pixel rounded corners.
        QCOMPARE(hex(img.pixel(6, 20)), u"#2f3338"_s);
        QCOMPARE(hex(img.pixel(80, 4)), u"#2f3338"_s);
        // Column 0 is the border itself.
        QCOMPARE(hex(img.pixel(0, 20)), u"#4a505a"_s); // 1-pixel border
    }

    void render_disabled_primary() {
        QPushButton b(u"Start Processing"_s);
        b.setProperty("cssClass", u"primary"_s);
        b.setEnabled(false);
        const QImage img = grab(b, QSize(200, 40));
        QCOMPARE(hex(img.pixel(6, 20)), u"#2c3a52"_s);
        QCOMPARE(hex(img.pixel(100, 3)), u"#2c3a52"_s);
        // At column 0 the border shows the same colour as the face.
        QCOMPARE(hex(img.pixel(0, 20)), u"#2c3a52"_s); // border of the same colour
        // The sheet's disabled text colour is carried into the button's palette, where it is read
        // without sampling glyph pixels.
        QCOMPARE(b.palette().color(QPalette::Disabled, QPalette::ButtonText).name(), u"#8195b3"_s);
        // Enabled again: the accent face.
        b.setEnabled(true);
        // Pseudo-states apply at paint time, so a new grab after enabling shows the accent face
        // without repolishing.
        QCOMPARE(hex(grab(b, QSize(200, 40)).pixel(6, 20)), u"#3d7fe0"_s);
    }

    void render_checked_menu_button() {
        QPushButton b(u"Text Watermark"_s);
        b.setProperty("cssClass", u"menu"_s);
        b.setCheckable(true);
        b.setChecked(true);
        const QImage img = grab(b, QSize(200, 40));
        // Columns 0 to 2 are the 3-pixel left border; column 3 is the first face pixel.
        for (int x = 0; x < 3; ++x)
            QCOMPARE(hex(img.pixel(x, 20)), u"#4c8dff"_s);
        QCOMPARE(hex(img.pixel(3, 20)), u"#33404f"_s);
        QCOMPARE(hex(img.pixel(190, 20)), u"#33404f"_s);
        QCOMPARE(hex(img.pixel(199, 20)), u"#33404f"_s); // no border on the right
        // Unchecked: no bar, transparent face over the window background.
        b.setChecked(false);
        const QImage off = grab(b, QSize(200, 40));
        // Unchecked, column 1 no longer carries the bar and matches a pixel far to the right: one
        // uniform transparent face.
        QVERIFY(hex(off.pixel(1, 20)) != u"#4c8dff"_s);
        QCOMPARE(off.pixel(1, 20), off.pixel(190, 20));
    }

    void render_checked_check_box() {
        QCheckBox box(u"Bold"_s);
        box.setChecked(true);
        const QImage img = grab(box, QSize(120, 30));
        QStyleOptionButton opt;
        opt.initFrom(&box);
        // The indicator rectangle is asked of the style, which computes it from the sheet's
        // indicator size and border.
        const QRect ind = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, &box);
        QCOMPARE(ind.size(), QSize(18, 18)); // 16 x 16 plus the 1-pixel border
        int accent = 0, white = 0;
        for (int y = ind.top(); y <= ind.bottom(); ++y)
            for (int x = ind.left(); x <= ind.right(); ++x) {
                const QColor c(img.pixel(x, y));
                if (c.name() == u"#3d7fe0"_s) ++accent;
                // Near-white pixels inside the indicator can only come from the check mark image
                // drawn over the accent fill.
                if (c.red() > 235 && c.green() > 235 && c.blue() > 235) ++white;
            }
        QVERIFY2(accent > 40, qPrintable(QString::number(accent)));
        QVERIFY2(white > 5, qPrintable(QString::number(white))); // the check mark is drawn
        box.setEnabled(false);
        const QImage dis = grab(box, QSize(120, 30));
        // Sampled near the bottom-left corner inside the border, away from the tick, so it shows
        // the disabled checked fill.
        QCOMPARE(hex(dis.pixel(ind.left() + 2, ind.bottom() - 2)), u"#2c3a52"_s);
    }

    // An unticked box must read as a box on the dark faces it sits on: its border at least 3:1
    // against the column, the group boxes and its own face.
    void render_unchecked_check_box_stands_out() {
        QCheckBox box(u"Bold"_s);
        const QImage img = grab(box, QSize(120, 30));
        QStyleOptionButton opt;
        opt.initFrom(&box);
        const QRect ind = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, &box);
        // The first column of the indicator at its vertical centre is the border, clear of the
        // rounded corners.
        const QColor border(img.pixel(ind.left(), ind.center().y()));
        // The three faces are the side panel, a group box and the indicator's own fill, as the
        // sheet defines them.
        for (const char* face : {"#26292d", "#282b2f", "#22252a"})
            QVERIFY2(contrast(border, QColor(face)) >= 3.0,
                     qPrintable(border.name() + u" on "_s + QLatin1StringView(face)));
    }

    // WCAG contrast ratio of two colours.
    static double contrast(const QColor& a, const QColor& b) {
        // sRGB channels are linearised, then weighted into relative luminance between 0 for black
        // and 1 for white.
        const auto luminance = [](const QColor& c) {
            const auto lin = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        // The ratio runs from 1 to 21; white on black gives (1 + 0.05) / (0 + 0.05) = 21.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    // Widths of the rows of arrow-coloured pixels inside `area`, top to bottom, empty rows left
    // out.
    static QList<int> arrow_rows(const QImage& img, const QRect& area) {
        QList<int> rows;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int n = 0;
            for (int x = area.left(); x <= area.right(); ++x) {
                // Worked check: #9aa0a8 has blue 168 and red 154, so it counts; the face #22252a
                // fails on blue 42, and the accent #3d7fe0 fails on blue minus red being 163.
                const QColor c(img.pixel(x, y));
                // #9aa0a8, or a blend of it with the button face at the slanted edges
                if (c.blue() > 0x70 && c.blue() - c.red() < 20) ++n;
            }
            // Only rows with arrow pixels go in, so blank rows above and below the arrow do not
            // affect first() and last().
            if (n > 0) rows.append(n);
        }
        return rows;
    }

    // A downward triangle must have at least four rows, start at least 9 pixels wide, end at 3 or
    // fewer, and never widen on the way down.
    void render_arrows_are_triangles() {
        QComboBox combo;
        combo.addItems({u"Keep Original"_s, u"Convert to JPEG"_s});
        QImage img = grab(combo, QSize(180, 32));
        // The rightmost 24 columns, two pixels in from top and bottom, cover the drop-down area.
        QList<int> rows = arrow_rows(img, QRect(180 - 24, 2, 22, 28));
        QVERIFY2(rows.size() >= 4, qPrintable(QString::number(rows.size())));
        QVERIFY2(rows.first() >= 9 && rows.last() <= 3, qPrintable(QString::number(rows.first())));
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i) <= rows.at(i - 1));

        QSpinBox spin;
        spin.setValue(1);
        img = grab(spin, QSize(100, 32));
        // Up arrow in the upper half: widening downwards; down arrow in the lower half: narrowing.
        rows = arrow_rows(img, QRect(100 - 16, 1, 15, 15));
        // The upper 15 rows of the button column hold the up arrow: narrow at the top, at least 7
        // wide at the bottom.
        QVERIFY(rows.size() >= 3);
        QVERIFY(rows.first() <= 3 && rows.last() >= 7);
        // The lower 15 rows hold the down arrow, widest at the top.
        rows = arrow_rows(img, QRect(100 - 16, 16, 15, 15));
        QVERIFY(rows.size() >= 3);
        QVERIFY(rows.first() >= 7 && rows.last() <= 3);
    }

    void render_thumb_card() {
        QFrame card;
        card.setObjectName(u"ThumbCard"_s);
        card.setProperty("selected", false);
        QImage img = grab(card, QSize(100, 80));
        QCOMPARE(hex(img.pixel(50, 40)), u"#2b2f34"_s);
        card.setProperty("selected", true);
        // Unpolish and polish make the style re-evaluate the selected="true" selector after the
        // property change.
        card.style()->unpolish(&card);
        card.style()->polish(&card);
        img = grab(card, QSize(100, 80));
        QCOMPARE(hex(img.pixel(50, 40)), u"#33383f"_s);
        // Columns 0 and 1 are the 2-pixel selected border; column 2 is already the selected face.
        QCOMPARE(hex(img.pixel(0, 40)), u"#4c8dff"_s);
        QCOMPARE(hex(img.pixel(1, 40)), u"#4c8dff"_s);
        QCOMPARE(hex(img.pixel(2, 40)), u"#33383f"_s);
    }

    // Checks colours and fonts that the sheet puts into palettes and fonts, read back after
    // polishing without showing anything.
    void labels_and_panels() {
        BasePanel panel;
        auto* inner = new QLabel(u"Font"_s, &panel);
        auto* dim = new QLabel(u"dim"_s, &panel);
        dim->setProperty("cssClass", u"dim"_s);
        QGroupBox group(u"Output"_s);
        auto* in_group = new QLabel(u"Format"_s, &group);
        QLabel plain(u"plain"_s);
        QLabel title(u"Tessarin Batch"_s);
        title.setProperty("cssClass", u"title"_s);
        for (QWidget* w :
             std::initializer_list<QWidget*>{&panel, inner, dim, &group, in_group, &plain, &title})
            w->ensurePolished();
        // Panel and group box labels get #c3c8cf from the descendant rules.
        QCOMPARE(inner->palette().color(QPalette::WindowText).name(), u"#c3c8cf"_s);
        QCOMPARE(in_group->palette().color(QPalette::WindowText).name(), u"#c3c8cf"_s);
        // The dim label keeps #9aa0a8 although it also sits in the panel: its attribute selector
        // outranks the two type selectors of "BasePanel QLabel".
        QCOMPARE(dim->palette().color(QPalette::WindowText).name(), u"#9aa0a8"_s);
        QCOMPARE(plain.palette().color(QPalette::WindowText).name(), u"#e6e8eb"_s);
        QCOMPARE(title.font().pixelSize(), 15);
        // The sheet's font-weight 700 arrives as QFont::Bold.
        QCOMPARE(title.font().weight(), QFont::Bold);
        QCOMPARE(plain.font().pixelSize(), 13);
    }

    void progress_bar_height() {
        QProgressBar bar;
        bar.ensurePolished();
        // min-height and max-height 16 fix the contents height; the 1-pixel border adds 2.
        QCOMPARE(bar.minimumHeight(), 18);
        QCOMPARE(bar.maximumHeight(), 18);
    }
};

TESSARIN_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
