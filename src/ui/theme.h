// SPDX-License-Identifier: MIT
// The dark application theme: palette, style sheet and its one drawn asset.
#pragma once

#include <QString>

class QApplication;

namespace theme {

inline const QString C_BG = QStringLiteral("#202225");
inline const QString C_BG_TOP = QStringLiteral("#1b1d20");
inline const QString C_PANEL = QStringLiteral("#26292d");
inline const QString C_CARD = QStringLiteral("#2f3338");
inline const QString C_INPUT = QStringLiteral("#22252a");
inline const QString C_BORDER = QStringLiteral("#3c4148");
inline const QString C_BORDER_LT = QStringLiteral("#4a505a");
inline const QString C_TEXT = QStringLiteral("#e6e8eb");
inline const QString C_TEXT_DIM = QStringLiteral("#9aa0a8");
inline const QString C_ACCENT = QStringLiteral("#4c8dff");
inline const QString C_ACCENT_D = QStringLiteral("#3d7fe0");
inline const QString C_ACCENT_H = QStringLiteral("#5f9dff");
inline const QString C_DANGER = QStringLiteral("#e5534b");

// Application font and style sheet; call once, before any widget exists.
void apply_theme(QApplication& app);
// The same in two steps, for a start-up that builds its widgets in between: each widget given a
// parent while an application style sheet is set restyles its whole subtree, which made up most
// of building the main window. The font comes before any widget, the sheet after them.
void apply_font(QApplication& app);
void apply_style_sheet(QApplication& app);

// The whole style sheet, palette and check mark path filled in.
QString build_stylesheet();

// Path of "bit_theme_check.png" in the temporary folder. An existing file there is used as it
// is (an earlier run's or another instance's); otherwise the mark is drawn. A failed write is
// not reported: checked boxes then show without the mark.
QString _ensure_check_icon();

} // namespace theme
