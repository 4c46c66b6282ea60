// SPDX-License-Identifier: MIT
// What the top bar, the strip and the keys ask for where more than one part takes part: adding
// and removing photos with their undo steps, Start, presets, the session and the reset.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "app/preset.h"
#include "app/run_settings.h"
#include "ui/adjust/photo_adjustments.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/layers/layer_editor.h"
#include "ui/layers/layer_history.h"
#include "ui/output/output_settings_box.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/review/review_dialog.h"
#include "ui/run/run_controller.h"
#include "ui/session/session_store.h"
#include "ui/thumb_strip.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// A removal from the list is one step of the history; the photos' adjustments go and come back
// with them.
void push_removal(LayerHistory* history, ImageList* images, PhotoAdjustments* adjustments,
                  const QList<ImageList::Removed>& removed, const QString& selected) {
    if (removed.isEmpty()) return;
    QStringList paths;
    for (const ImageList::Removed& r : removed)
        paths << r.record.path;
    const adjustment::Adjustments taken = adjustments->take(paths);
    history->rebase();
    history->push(
        // The list first: the selection it brings back then finds no adjustment changed.
        [history, images, adjustments, removed, selected, taken] {
            images->put_back(removed, selected);
            adjustments->put_back(taken);
            history->rebase();
        },
        [history, images, adjustments, paths] {
            images->remove(paths);
            adjustments->take(paths);
            history->rebase();
        });
}

} // namespace

void MainWindow::add_images_dialog() {
    const QStringList files = dialogs::seam().open_files(this, i18n::tr("dlg_open_images"), {},
                                                         i18n::tr("filter_input_images"));
    if (!files.isEmpty()) images->add(files);
}

void MainWindow::add_folder_dialog() {
    const QString folder = dialogs::seam().existing_dir(this, i18n::tr("dlg_open_folder"), {});
    if (folder.isEmpty()) return;
    image_list::Found found;
    image_list::add_folder(found, folder, strip->chk_subfolders->isChecked(),
                           output->edt_outdir->text());
    if (found.paths.isEmpty()) {
        dialogs::information(this, i18n::tr("dlg_no_images"), i18n::tr("dlg_no_images_msg"));
        return;
    }
    images->add(found);
}

void MainWindow::add_command_line(const QStringList& args) {
    images->add(image_list::command_line(args, strip->chk_subfolders->isChecked(),
                                         output->edt_outdir->text()));
}

void MainWindow::select_image(const QString& path) {
    if (path.isEmpty() || images->index_of(path) < 0 || images->current() == path) return;
    strip->set_selected(path);
    images->user_selected();
}

void MainWindow::remove_path(const QString& path) {
    history->record_step(); // a layer change still waiting comes before the removal
    const QString selected = images->current();
    push_removal(history, images, adjustments, images->remove({path}), selected);
}

void MainWindow::clear_all() {
    const qsizetype count = images->records().size();
    if (count > image_list::CLEAR_ASK_ABOVE &&
        !dialogs::question(this, i18n::tr("dlg_clear_title"), i18n::tr("dlg_clear_msg", count),
                           QMessageBox::No))
        return;
    if (count > 0) history->record_step();
    const QString selected = images->current();
    push_removal(history, images, adjustments, images->clear(), selected);
}

void MainWindow::undo() {
    history->undo();
}

void MainWindow::redo() {
    history->redo();
}

void MainWindow::start_processing() {
    const PhotoAdjustments::State state = adjustments->state();
    std::vector<SourceFile> files;
    files.reserve(size_t(images->records().size()));
    adjustment::Adjustments listed;
    for (const ImageRecord& record : images->records()) {
        files.push_back({record.path, record.subfolder});
        if (const auto it = state.adjustments.find(record.path); it != state.adjustments.end())
            listed.insert(*it);
    }
    run->start(std::move(files), state.batch, listed);
}

void MainWindow::open_review() {
    ReviewWorker::Job job;
    adjustments->state(); // keeps an edit still pending for the selected photo
    for (const ImageRecord& record : images->records()) {
        job.files.push_back({record.path, record.subfolder});
        job.layers.push_back(adjustments->layers_of(record.path));
        job.adjusted.push_back(adjustments->has_adjustment(record.path));
    }
    job.opts = output->options();
    auto* dialog = new ReviewDialog(std::move(job), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Most of the window, within the screen.
    dialog->resize(size().boundedTo(QSize(1200, 760)) - QSize(80, 60));
    connect(dialog, &ReviewDialog::sig_open, adjustments, &PhotoAdjustments::edit_photo);
    connect(dialog, &ReviewDialog::sig_start, this, &MainWindow::start_processing);
    dialog->open();
}

QPushButton* MainWindow::_build_presets_button(QWidget* bar) {
    btn_presets = new QPushButton(i18n::tr("tb_presets"), bar);
    btn_presets->setProperty("cssClass", "flat");
    auto* menu = new QMenu(btn_presets);
    menu->addAction(i18n::tr("preset_save"), this, &MainWindow::save_preset);
    menu->addAction(i18n::tr("preset_load"), this, &MainWindow::load_preset);
    menu->addSeparator();
    menu->addAction(i18n::tr("preset_reset"), this, &MainWindow::reset_to_defaults);
    btn_presets->setMenu(menu);
    return btn_presets;
}

void MainWindow::save_preset() {
    const QString path = dialogs::seam().save_file(
        this, i18n::tr("dlg_save_preset"),
        QDir(session->preset_dir()).filePath(QStringLiteral("preset.json")),
        i18n::tr("filter_preset"));
    if (!path.isEmpty()) save_preset_file(path);
}

void MainWindow::load_preset() {
    const QString path = dialogs::seam().open_file(
        this, i18n::tr("dlg_load_preset"), session->preset_dir(), i18n::tr("filter_preset"));
    if (!path.isEmpty()) load_preset_file(path);
}

bool MainWindow::save_preset_file(const QString& path) {
    try {
        // Presets are for every photo: never a photo's own settings.
        preset::save(path, adjustments->batch_layers(), output->options());
    } catch (const preset::PresetError& e) {
        dialogs::critical(this, i18n::tr("dlg_preset_save_fail"), QString::fromUtf8(e.what()));
        return false;
    }
    session->set_preset_dir(QFileInfo(path).absolutePath());
    log(i18n::tr("log_preset_saved", path));
    return true;
}

bool MainWindow::load_preset_file(const QString& path) {
    preset::Preset loaded;
    try {
        loaded = preset::load(path);
    } catch (const params_json::ParamsError& e) {
        dialogs::warning(this, i18n::tr("dlg_preset_invalid"), i18n::tr("msg_preset_invalid", e));
        return false;
    }
    session->set_preset_dir(QFileInfo(path).absolutePath());
    set_adjust_mode(PhotoAdjustments::Mode::AllPhotos); // a preset is for every photo
    for (const preset::Unknown& u : loaded.unknown)
        log(i18n::tr(u.layer_kind ? "log_preset_unknown_kind" : "log_preset_unknown_key", u.field));
    for (const preset::Adjustment& a : loaded.adjustments)
        log(a.cut ? i18n::tr("log_preset_cut", a.field, a.used)
                  : i18n::tr("log_preset_clamped", a.field, a.given, a.used));
    // What the file leaves out means what it means to a run, not the panels' starting values.
    layers->apply(run_settings::spelled_out(loaded.layers));
    output->apply(loaded.output);
    log(i18n::tr("log_preset_loaded", path));
    // The panels stayed silent while they were set: one refresh for the whole preset.
    previews->schedule();
    return true;
}

void MainWindow::restore_session() {
    session->enable();
    const std::optional<session::Session> last = session->load();
    if (!last) return;
    // Written by a later version, or edited by hand: what is left out is said, as for a preset.
    for (const preset::Unknown& u : last->preset.unknown)
        log(i18n::tr("log_session_unknown", u.field));
    layers->apply(last->preset.layers);
    adjustments->restore({layers->collect(), last->adjustments});
    output->apply(last->preset.output);
    if (!last->out_dir.isEmpty()) output->edt_outdir->setText(last->out_dir);
    if (!last->geometry.isEmpty()) restoreGeometry(last->geometry);
    strip->chk_subfolders->setChecked(last->include_subfolders);
    // Undo starts from the restored settings, not from the defaults behind them.
    history->rebase();
    layers->refresh_marks();
    previews->schedule();
}

void MainWindow::_save_session() {
    const PhotoAdjustments::State state = adjustments->state();
    session->save(state.batch, output->options(), saveGeometry(),
                  strip->chk_subfolders->isChecked(), state.adjustments);
}

void MainWindow::reset_to_defaults() {
    if (!dialogs::question(this, i18n::tr("dlg_reset_title"), i18n::tr("dlg_reset_msg"),
                           QMessageBox::No))
        return;
    set_adjust_mode(PhotoAdjustments::Mode::AllPhotos);
    history->record_step(); // a change still waiting is a step of its own
    const output_options::OutputOptions output_before = output->options();
    layers->apply({}, false);
    adjustments->restore({layers->collect(), {}}); // the photos' own settings go too
    output_options::OutputOptions defaults = preset::default_output();
    defaults.out_dir = OutputSettingsBox::default_outdir();
    output->set_options(defaults);
    history->push_with_layers([this, output_before, defaults](bool undo) {
        output->set_options(undo ? output_before : defaults);
    });
    session->forget();
    log(i18n::tr("log_reset_defaults"));
    layers->refresh_marks();
    previews->schedule();
}
