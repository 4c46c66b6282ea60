// SPDX-License-Identifier: MIT
// Per-photo adjustments where they span parts: the mode switch, following the selection, and
// the two photo buttons, each as one step of the history.
#include "ui/main_window.h"

#include "ui/adjust/adjust_bar.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/layers/layer_history.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/thumb_strip.h"

#include <QSet>

void MainWindow::set_adjust_mode(PhotoAdjustments::Mode mode) {
    if (mode == PhotoAdjustments::Mode::ThisPhoto && images->current().isEmpty())
        mode = PhotoAdjustments::Mode::AllPhotos;
    if (mode == adjustments->mode()) {
        adjust_bar->show_mode(mode);
        return;
    }
    history->record_step(); // a change still waiting belongs to the mode it was made in
    adjustments->set_mode(mode);
    history->rebase();
    layers->refresh_marks();
    previews->schedule();
}

void MainWindow::_follow_selection() {
    const QString path = images->current();
    if (path == adjustments->photo()) return;
    if (adjustments->mode() == PhotoAdjustments::Mode::ThisPhoto) {
        history->record_step(); // kept for the photo it was made for
        if (path.isEmpty()) {
            set_adjust_mode(PhotoAdjustments::Mode::AllPhotos);
        } else {
            adjustments->set_photo(path);
            history->rebase();
            layers->refresh_marks();
        }
    }
    adjustments->set_photo(path);
    _show_adjust_state();
}

void MainWindow::_show_adjust_state() {
    const adjustment::Adjustments& all = adjustments->adjustments();
    QSet<QString> marked;
    for (const auto& [path, changed] : all)
        marked.insert(path);
    strip->set_adjusted(marked);
    const QString path = images->current();
    adjust_bar->show_photo(!path.isEmpty(), adjustments->has_adjustment(path));
}

void MainWindow::reset_photo() {
    history->record_step();
    adjustments->reset_photo();
    history->record_step();
    layers->refresh_marks();
    previews->schedule();
}

void MainWindow::apply_to_all() {
    history->record_step();
    adjustments->apply_to_all();
    history->record_step();
    layers->refresh_marks();
    previews->schedule();
}
