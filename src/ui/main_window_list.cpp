// SPDX-License-Identifier: MIT
// The image list: adding by dialog, folder, drop and command line; sorting; removal; clearing.
#include "ui/main_window.h"

#include "app/i18n.h"
#include "app/startup.h"
#include "base/code_points.h"
#include "base/file_names.h"
#include "base/folder_tree.h"
#include "model/output_options.h"
#include "preview/preview_engine.h"
#include "ui/dialogs.h"
#include "ui/preview_widget.h"
#include "ui/thumb_strip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// One spelling per file, so that the duplicate check and the strip (which keys its cards by
// path) see "a/../a/x.jpg" and "a/x.jpg" as the same image. Links are not resolved: two links
// are two entries, as the user named them.
QString clean_path(const QFileInfo& info) {
    return QDir::cleanPath(info.absoluteFilePath());
}

// A longer addition is checked in slices this long, so the window keeps answering meanwhile.
constexpr qint64 ADD_SLICE_MS = 4;

// The supported files of a folder, one level deep, in code-point order of their names.
// A folder that cannot be listed gives nothing. A name that is not valid UTF-8 is kept under its
// readable spelling: it cannot be opened, so it is listed as unreadable and fails the run by name
// instead of vanishing.
QStringList images_in(const QString& folder) {
    QStringList names = file_names::entries(folder);
    std::sort(names.begin(), names.end(), code_point_less);
    const QDir dir(folder);
    QStringList out;
    for (const QString& name : names)
        if (output_options::has_supported_ext(name)) out << dir.filePath(name);
    return out;
}

// Paths to add with the subfolder each was found in (empty for a loose file).
struct Found {
    QStringList paths;
    QStringList subfolders;
    void loose(const QString& path) {
        paths << path;
        subfolders << QString();
    }
};

// A folder's images, with "Include subfolders" those of its whole tree (folder_tree::list:
// hidden names and the output folder left out, each folder once).
void add_folder(Found& found, const QString& folder, bool subfolders, const QString& out_dir) {
    if (!subfolders) {
        for (const QString& path : images_in(folder))
            found.loose(path);
        return;
    }
    for (const folder_tree::Listed& f :
         folder_tree::list(folder, output_options::has_supported_ext, out_dir)) {
        found.paths << f.path;
        found.subfolders << f.subfolder;
    }
}

} // namespace

void MainWindow::add_images_dialog() {
    const QStringList files = dialogs::seam().open_files(this, i18n::tr("dlg_open_images"), {},
                                                         i18n::tr("filter_input_images"));
    if (!files.isEmpty()) _add_files(files);
}

void MainWindow::add_folder_dialog() {
    const QString folder = dialogs::seam().existing_dir(this, i18n::tr("dlg_open_folder"), {});
    if (folder.isEmpty()) return;
    Found found;
    add_folder(found, folder, strip->chk_subfolders->isChecked(), edt_outdir->text());
    if (found.paths.isEmpty()) {
        dialogs::information(this, i18n::tr("dlg_no_images"), i18n::tr("dlg_no_images_msg"));
        return;
    }
    _add_files(found.paths, Listing::Read, found.subfolders);
}

void MainWindow::add_command_line(const QStringList& args) {
    if (!strip->chk_subfolders->isChecked()) {
        _add_files(startup::expand_command_line(args), Listing::Read);
        return;
    }
    Found found;
    for (const QString& arg : args) {
        const QFileInfo info(arg);
        if (info.isDir())
            add_folder(found, arg, true, edt_outdir->text());
        else if (info.exists())
            found.loose(arg);
    }
    _add_files(found.paths, Listing::Read, found.subfolders);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    Found found;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        if (QFileInfo(path).isDir())
            add_folder(found, path, strip->chk_subfolders->isChecked(), edt_outdir->text());
        else
            found.loose(path);
    }
    _add_files(found.paths, Listing::Read, found.subfolders);
}

void MainWindow::_add_files(const QStringList& paths, Listing listing,
                            const QStringList& subfolders) {
    _additions.push_back({paths, subfolders, listing});
    // A call while others still wait only queues: the slices keep the calls' order.
    if (_additions.size() == 1) _check_additions(main_window::ADD_AT_ONCE);
}

qsizetype MainWindow::_adding_count() const {
    qsizetype n = 0;
    for (const Addition& a : _additions)
        n += a.paths.size() - a.next;
    return n;
}

void MainWindow::_check_additions(qsizetype at_least) {
    if (_checking) return; // the question of an addition is open; its caller goes on after it
    _checking = true;
    QElapsedTimer slice;
    slice.start();
    qsizetype done = 0;
    const auto more = [&] { return done < at_least || slice.elapsed() < ADD_SLICE_MS; };
    while (!_additions.empty() && more()) {
        Addition& add = _additions.front();
        while (add.next < add.paths.size() && more()) {
            const QString& p = add.paths[add.next++];
            ++done;
            if (!output_options::has_supported_ext(p)) continue;
            const QFileInfo info(p);
            if (info.isDir() || (add.listing == Listing::Named && !info.isFile())) continue;
            const QString path = clean_path(info);
            if (add.seen.contains(path)) continue; // earlier in this call
            add.seen.insert(path);
            add.checked << path;
            add.checked_subfolders << add.subfolders.value(add.next - 1);
        }
        if (add.next < add.paths.size()) break;
        const QStringList checked = std::move(add.checked);
        const QStringList subfolders = std::move(add.checked_subfolders);
        _additions.pop_front();
        _list_checked(checked, subfolders);
    }
    _checking = false;
    if (!_additions.empty()) _adding_timer->start();
}

void MainWindow::_list_checked(const QStringList& checked, const QStringList& subfolders) {
    QSet<QString> listed;
    listed.reserve(_records.size());
    for (const ImageRecord& r : _records)
        listed.insert(r.path);
    QStringList fresh;
    QStringList fresh_subfolders;
    for (qsizetype i = 0; i < checked.size(); ++i)
        if (!listed.contains(checked[i])) {
            fresh << checked[i];
            fresh_subfolders << subfolders[i];
        }
    if (fresh.isEmpty()) return;

    if (_records.size() + fresh.size() > main_window::MAX_IMPORT &&
        !dialogs::question(this, i18n::tr("dlg_many_title"),
                           i18n::tr("dlg_many_msg", main_window::MAX_IMPORT), QMessageBox::No))
        return;

    const bool was_empty = _records.isEmpty();
    _records.reserve(_records.size() + fresh.size());
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        _records.append({fresh[i], QFileInfo(fresh[i]).fileName()});
        _records.last().subfolder = fresh_subfolders[i];
    }
    _prober->probe(fresh);
    _refresh_strip();
    _update_statusbar();
    log(i18n::tr("log_added", fresh.size()));
    if (!was_empty) return;
    // "By Size" can only choose the first once the sizes are in.
    _select_first_when_probed = strip->cmb_sort->currentIndex() == 2;
    if (!_select_first_when_probed) _select_first();
}

void MainWindow::_select_first() {
    strip->set_selected(_records.first().path);
    schedule_preview();
    _update_statusbar();
}

void MainWindow::_on_probed(const QList<FileProber::Result>& results) {
    QHash<QString, const preview_engine::Probe*> by_path;
    for (const FileProber::Result& r : results)
        by_path.insert(r.first, &r.second);
    QList<ImageRecord> changed;
    for (ImageRecord& record : _records) {
        const preview_engine::Probe* probe = by_path.value(record.path);
        if (!probe) continue;
        record.size = probe->stamp ? probe->stamp->size : 0;
        record.dims = probe->dims;
        record.orientation = probe->orientation;
        record.stamp = probe->stamp;
        record.probed = true;
        changed << record;
    }
    if (changed.isEmpty()) return;
    // Sizes decide the order "By Size".
    if (strip->cmb_sort->currentIndex() == 2) _refresh_strip();
    strip->update_records(changed);
    if (_select_first_when_probed && !_records.isEmpty() &&
        std::all_of(_records.begin(), _records.end(),
                    [](const ImageRecord& r) { return r.probed; })) {
        _select_first_when_probed = false;
        _select_first();
    }
}

void MainWindow::_refresh_strip() {
    switch (strip->cmb_sort->currentIndex()) {
    case 1:
        std::stable_sort(_records.begin(), _records.end(),
                         [](const ImageRecord& a, const ImageRecord& b) {
                             return a.name.toLower() < b.name.toLower();
                         });
        break;
    case 2: {
        const auto pixels = [](const ImageRecord& r) {
            return qint64(r.dims.width()) * r.dims.height();
        };
        // Descending by its own comparison, so equal sizes keep their order.
        std::stable_sort(
            _records.begin(), _records.end(),
            [&](const ImageRecord& a, const ImageRecord& b) { return pixels(a) > pixels(b); });
        break;
    }
    default:
        break;
    }
    strip->set_records(_records);
}

void MainWindow::_on_sort_changed() {
    _refresh_strip();
}

void MainWindow::_on_thumb_selected() {
    _select_first_when_probed = false; // the user has chosen
    schedule_preview();
    _update_statusbar();
}

void MainWindow::remove_path(const QString& path) {
    _record_step(); // a layer change still waiting comes before the removal in the history
    QList<Removed> removed;
    for (qsizetype i = 0; i < _records.size(); ++i)
        if (_records[i].path == path) removed.append({i, _records[i]});
    const QString selected = _current_path();
    _take_out({path});
    _push_removal(removed, selected);
}

void MainWindow::clear_all() {
    if (_records.isEmpty()) {
        _additions.clear(); // nothing listed yet: what is on its way goes
        return;
    }
    if (_records.size() > main_window::CLEAR_ASK_ABOVE &&
        !dialogs::question(this, i18n::tr("dlg_clear_title"),
                           i18n::tr("dlg_clear_msg", _records.size()), QMessageBox::No))
        return;
    _record_step();
    QList<Removed> removed;
    for (qsizetype i = 0; i < _records.size(); ++i)
        removed.append({i, _records[i]});
    const QString selected = _current_path();
    _clear_records();
    _push_removal(removed, selected);
}

void MainWindow::_clear_records() {
    _records.clear();
    _additions.clear(); // what was still being checked goes too
    _preview_cache.clear();
    _prober->drop_waiting();
    _bases->drop_waiting();
    _base_wanted.clear();
    _select_first_when_probed = false;
    strip->clear_all();
    preview->clear();
    _update_statusbar();
    log(i18n::tr("log_cleared"));
}

void MainWindow::_move_selection(int step) {
    if (_records.isEmpty()) return;
    const QString current = _current_path();
    qsizetype i = 0;
    while (i < _records.size() && _records[i].path != current)
        ++i;
    const qsizetype next =
        i == _records.size() ? 0 : std::clamp<qsizetype>(i + step, 0, _records.size() - 1);
    if (_records[next].path == current) return;
    strip->set_selected(_records[next].path);
    _on_thumb_selected();
}
