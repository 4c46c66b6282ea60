// SPDX-License-Identifier: MIT
// What the window benchmarks share: the photos from mate-backgrounds, a median, and the four
// layers switched on in a real main window.
#pragma once

#include "ui/dialogs.h"
#include "ui/image_panels.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/main_window.h"
#include "ui/text_panels.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench {

inline const QString LARGE = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";
inline const QString MEDIUM = "/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg";
inline const QString WATERMARK = "/usr/share/backgrounds/mate/abstract/Gulp.png"; // with alpha
inline const QString STICKER = "/usr/share/backgrounds/mate/abstract/Spring.png";

inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// False (and a hint on stderr) when the photos are not installed.
inline bool photos_present() {
    for (const QString& f : {LARGE, MEDIUM, WATERMARK, STICKER})
        if (!QFile::exists(f)) {
            std::fprintf(stderr, "missing %s: run TESSARIN_BENCH=1 scripts/setup.sh\n",
                         qPrintable(f));
            return false;
        }
    return true;
}

// Text watermark (on by default), image watermark with alpha, sticker and free text.
inline void four_layers(MainWindow& w) {
    for (auto [panel, path] : {std::pair<ImageFilePanel*, QString>{w.layers->panel_image, WATERMARK},
                               {w.layers->panel_sticker, STICKER}}) {
        dialogs::seam().open_file = [path](QWidget*, const QString&, const QString&,
                                           const QString&) { return path; };
        panel->btn_pick->click();
    }
    dialogs::reset();
    w.layers->panel_free->edt_content->setPlainText("Free text\n自由文本");
}

// The window as the benchmarks measure it: the default size, shown, four layers on, `files`
// listed (the first is selected and its preview scheduled).
inline void open_window(MainWindow& w, const QStringList& files) {
    w.resize(1366, 800);
    w.show();
    four_layers(w);
    w.images->add(files);
}

} // namespace bench
