// SPDX-License-Identifier: MIT
#include "ui/image_list/image_list.h"

#include "app/i18n.h"
#include "app/startup.h"
#include "base/code_points.h"
#include "base/file_names.h"
#include "base/folder_tree.h"
#include "model/output_options.h"
#include "ui/dialogs.h"
#include "ui/thumb_strip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// One spelling per file, so that the duplicate check and the strip (which keys its cards by
// path) see "a/../a/x.jpg" and "a/x.jpg" as the same image. Links are not resolved: two links
// are two entries, as the user named them.
QString clean_path(const QFileInfo& info) {
    // absoluteFilePath resolves a relative path against the working directory. cleanPath then
    // folds ".", ".." and doubled separators as text, without touching the disk.
    return QDir::cleanPath(info.absoluteFilePath());
}

// A longer addition is checked in slices this long, so the window keeps answering meanwhile.
constexpr qint64 ADD_SLICE_MS = 4;

} // namespace

// A folder that cannot be listed gives nothing. A name that is not valid UTF-8 is kept under its
// readable spelling: it cannot be opened, so it is listed as unreadable and fails the run by name
// instead of vanishing.
QStringList image_list::images_in(const QString& folder) {
    QStringList names = file_names::entries(folder);
    // Sorted before filtering, so the result follows code_point_less whatever order the folder was
    // listed in.
    std::sort(names.begin(), names.end(), code_point_less);
    const QDir dir(folder);
    QStringList out;
    for (const QString& name : names)
        if (output_options::has_supported_ext(name)) out << dir.filePath(name);
    return out;
}

// Appends an empty subfolder beside the path, so paths and subfolders stay the same length, index
// for index.
void image_list::Found::loose(const QString& path) {
    paths << path;
    subfolders << QString();
}

// Without subfolders only the folder's own images are added, each loose. With them,
// folder_tree::list walks the tree with the same extension test and the given out_dir.
void image_list::add_folder(Found& found, const QString& folder, bool subfolders,
                            const QString& out_dir) {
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

image_list::Found image_list::command_line(const QStringList& args, bool subfolders,
                                           const QString& out_dir) {
    const QStringList paths = startup::path_arguments(args);
    // Subfolders are keyed by the index of the path in `paths`, which the loop below reads with
    // the same i.
    const QHash<qsizetype, QString> kept = startup::subfolders_on_command_line(args);
    Found found;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const file_names::Kind kind = file_names::kind(paths[i]);
        // A path that does not exist is dropped without a word.
        if (kind == file_names::Kind::Missing) continue;
        if (kind != file_names::Kind::Folder) {
            found.paths << paths[i];
            // QHash::value gives an empty string where the command line kept no subfolder for this
            // index.
            found.subfolders << kept.value(i);
        } else if (subfolders) {
            add_folder(found, paths[i], true, out_dir);
        } else {
            // Without subfolders, the folder's expansion from startup::expand_command_line is
            // listed loose, with no subfolder.
            for (const QString& path : startup::expand_command_line({QStringLiteral("--"), paths[i]}))
                found.loose(path);
        }
    }
    return found;
}

ImageList::ImageList(ThumbStrip* strip, QWidget* window)
    : QObject(window), _strip(strip), _window(window), _prober(new FileProber(this)),
      _adding_timer(new QTimer(this)) {
    connect(_prober, &FileProber::sig_probed, this, &ImageList::_on_probed);
    connect(_prober, &FileProber::sig_dated, this, &ImageList::_on_dated);
    // The timer has the default interval of 0, so a slice that leaves work restarts it and the
    // next slice runs once pending events are handled. Timer slices pass 0 as at_least, so only
    // time bounds them.
    _adding_timer->setSingleShot(true);
    connect(_adding_timer, &QTimer::timeout, this, [this] { _check_additions(0); });
}

QStringList ImageList::paths() const {
    QStringList out;
    out.reserve(_records.size());
    for (const ImageRecord& r : _records)
        out << r.path;
    return out;
}

// A linear scan over the records, unlike _position's hash. It is used once per move_selection
// call.
qsizetype ImageList::index_of(const QString& path) const {
    for (qsizetype i = 0; i < _records.size(); ++i)
        if (_records[i].path == path) return i;
    return -1;
}

// The strip holds the selection; this list keeps none of its own.
QString ImageList::current() const {
    return _strip->selected_path();
}

void ImageList::add(const QStringList& paths, Listing listing, const QStringList& subfolders) {
    // Only the first waiting call starts checking, for at least ADD_AT_ONCE paths whatever time
    // that takes.
    _additions.push_back({paths, subfolders, listing});
    // A call while others still wait only queues: the slices keep the calls' order.
    if (_additions.size() == 1) _check_additions(image_list::ADD_AT_ONCE);
}

// Counts paths not yet checked. Paths already checked but waiting for the rest of their call to
// finish are not counted.
qsizetype ImageList::adding_count() const {
    qsizetype n = 0;
    for (const Addition& a : _additions)
        n += a.paths.size() - a.next;
    return n;
}

void ImageList::reprobe(const QString& path) {
    _prober->probe({path});
    // The date is read again only when dates decide the order; otherwise it is read when that sort
    // is chosen.
    if (_sort == SortOrder::Date) _prober->probe_dates({path});
}

void ImageList::_check_additions(qsizetype at_least) {
    if (_checking) return; // the question of an addition is open; its caller goes on after it
    _checking = true;
    QElapsedTimer slice;
    slice.start();
    qsizetype done = 0;
    // True while fewer than at_least paths were done or the slice is under ADD_SLICE_MS old. For
    // example, from the timer (at_least 0) a slice stops after 4 ms; from add it first finishes
    // ADD_AT_ONCE paths.
    const auto more = [&] { return done < at_least || slice.elapsed() < ADD_SLICE_MS; };
    while (!_additions.empty() && more()) {
        Addition& add = _additions.front();
        while (add.next < add.paths.size() && more()) {
            const QString& p = add.paths[add.next++];
            ++done;
            if (!output_options::has_supported_ext(p)) continue;
            const QFileInfo info(p);
            // Folders are always skipped. Listing::Named also requires an existing regular file,
            // while other listings skip only folders.
            if (info.isDir() || (add.listing == Listing::Named && !info.isFile())) continue;
            const QString path = clean_path(info);
            if (add.seen.contains(path)) continue; // earlier in this call
            add.seen.insert(path);
            add.checked << path;
            // add.next - 1 is the index just taken, so each checked path keeps its own subfolder.
            // value() gives an empty one when subfolders is shorter than paths.
            add.checked_subfolders << add.subfolders.value(add.next - 1);
        }
        // An unfinished call stays at the front with its progress, and the next slice resumes at
        // add.next.
        if (add.next < add.paths.size()) break;
        // The lists are moved out before pop_front, which destroys `add`.
        const QStringList checked = std::move(add.checked);
        const QStringList subfolders = std::move(add.checked_subfolders);
        _additions.pop_front();
        // Listing may open a modal question, during which add() can run. That add() sees a queue
        // of one and calls in, the _checking guard returns it at once, and this loop picks the
        // call up.
        _list_checked(checked, subfolders);
    }
    _checking = false;
    // Leftover work, including calls queued during a question, resumes on the next timer expiry.
    if (!_additions.empty()) _adding_timer->start();
}

qsizetype ImageList::_position(const QString& path) {
    // The path-to-index hash is built on the first lookup from the current order. It is dropped
    // whenever records move, and appends update it in place.
    if (!_positions) {
        _positions.emplace();
        _positions->reserve(_records.size());
        for (qsizetype i = 0; i < _records.size(); ++i)
            _positions->insert(_records[i].path, i);
    }
    return _positions->value(path, -1);
}

void ImageList::_list_checked(const QStringList& checked, const QStringList& subfolders) {
    QStringList fresh;
    QStringList fresh_subfolders;
    for (qsizetype i = 0; i < checked.size(); ++i)
        if (_records.isEmpty() || _position(checked[i]) < 0) {
            fresh << checked[i];
            fresh_subfolders << subfolders[i];
        }
    if (fresh.isEmpty()) return;

    // When the total would pass MAX_IMPORT, the user is asked with No as the default, and a No
    // drops the whole batch, not just the excess.
    if (_records.size() + fresh.size() > image_list::MAX_IMPORT &&
        !dialogs::question(_window, i18n::tr("dlg_many_title"),
                           i18n::tr("dlg_many_msg", image_list::MAX_IMPORT), QMessageBox::No))
        return;

    // Read before appending: only a batch into an empty list selects an entry; later additions
    // leave the selection alone.
    const bool was_empty = _records.isEmpty();
    _records.reserve(_records.size() + fresh.size());
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        // Clean absolute paths: the name is all after the last separator.
        _records.append({fresh[i], fresh[i].sliced(fresh[i].lastIndexOf(QLatin1Char('/')) + 1)});
        _records.last().subfolder = fresh_subfolders[i];
        // The new record is always last, so its index is size - 1 and the hash stays correct
        // without a rebuild.
        if (_positions) _positions->insert(fresh[i], _records.size() - 1);
    }
    // Probing is queued before the records are shown. Results arrive later through _on_probed and
    // _on_dated.
    _prober->probe(fresh);
    if (_sort == SortOrder::Date) _prober->probe_dates(fresh);
    _show();
    emit sig_listed();
    emit sig_log(i18n::tr("log_added", fresh.size()));
    if (!was_empty) return;
    // "By Size" and "By Date Taken" can only choose the first once the sizes or dates are in.
    _select_first_when_probed = _sort == SortOrder::Size || _sort == SortOrder::Date;
    if (!_select_first_when_probed) _select_first();
}

void ImageList::_select_first_when_ready() {
    if (!_select_first_when_probed || _records.isEmpty()) return;
    const bool date = _sort == SortOrder::Date;
    // Waits until every record is probed, or dated under By Date Taken, so one slow file holds the
    // first selection back. A user's choice meanwhile clears the flag through user_selected.
    if (!std::all_of(_records.begin(), _records.end(),
                     [&](const ImageRecord& r) { return date ? r.dated : r.probed; }))
        return;
    _select_first_when_probed = false;
    _select_first();
}

void ImageList::_select_first() {
    _strip->set_selected(_records.first().path);
    emit sig_changed();
}

void ImageList::_on_probed(const QList<FileProber::Result>& results) {
    QList<ImageRecord> changed;
    for (const auto& [path, result] : results) {
        // A result for a path removed meanwhile gives -1 and is skipped.
        const qsizetype at = _position(path);
        if (at < 0) continue;
        ImageRecord& record = _records[at];
        const preview_engine::Probe* probe = &result;
        // Size comes from the stamp when the probe has one, otherwise 0.
        record.size = probe->stamp ? probe->stamp->size : 0;
        record.dims = probe->dims;
        record.orientation = probe->orientation;
        record.stamp = probe->stamp;
        record.probed = true;
        changed << record;
    }
    if (changed.isEmpty()) return;
    // Sizes decide the order "By Size".
    if (_sort == SortOrder::Size) _show();
    _strip->update_records(changed);
    // Under By Size each batch reorders the list before the strip is told. Other orders only
    // refresh the changed cards.
    if (_sort == SortOrder::Size) _select_first_when_ready();
}

void ImageList::_on_dated(const QList<FileProber::Dated>& results) {
    bool any = false;
    for (const auto& [path, taken] : results) {
        const qsizetype at = _position(path);
        if (at < 0) continue;
        // A missing date is still recorded as dated: the read finished, and the record then sorts
        // after every dated one.
        _records[at].taken = taken;
        _records[at].dated = true;
        any = true;
    }
    // Dates arriving under another order are only stored, so a later switch to By Date Taken finds
    // them ready.
    if (!any || _sort != SortOrder::Date) return;
    _show();
    _select_first_when_ready();
}

void ImageList::_date_undated() {
    QStringList undated;
    // Each record's date is read once; a second switch to By Date Taken asks only for those still
    // missing.
    for (const ImageRecord& r : _records)
        if (!r.dated) undated << r.path;
    _prober->probe_dates(undated);
}

void ImageList::set_sort_order(SortOrder order) {
    _sort = order;
    if (_sort == SortOrder::Date) _date_undated();
    _show();
}

void ImageList::_show() {
    // Every order but Added may move records, so the position hash is dropped. Under Added nothing
    // moves and the hash stays.
    if (_sort != SortOrder::Added) _forget_positions();
    switch (_sort) {
    case SortOrder::Name: {
        // Each name lowered once, not twice per comparison: the same stable order.
        std::vector<std::pair<QString, qsizetype>> keys;
        keys.reserve(size_t(_records.size()));
        for (qsizetype i = 0; i < _records.size(); ++i)
            keys.emplace_back(_records[i].name.toLower(), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<ImageRecord> sorted;
        sorted.reserve(_records.size());
        for (const auto& key : keys)
            sorted.append(std::as_const(_records)[key.second]);
        _records = std::move(sorted);
        break;
    }
    case SortOrder::Size: {
        const auto pixels = [](const ImageRecord& r) {
            // The product is taken in 64 bits: 50000 by 50000 is 2,500,000,000, past the int
            // range.
            return qint64(r.dims.width()) * r.dims.height();
        };
        // Descending by its own comparison, so equal sizes keep their order.
        std::stable_sort(
            _records.begin(), _records.end(),
            [&](const ImageRecord& a, const ImageRecord& b) { return pixels(a) > pixels(b); });
        break;
    }
    case SortOrder::Date:
        // Oldest first; what has no date yet, or none at all, after everything dated.
        std::stable_sort(_records.begin(), _records.end(),
                         [](const ImageRecord& a, const ImageRecord& b) {
                             const bool ka = a.taken.isValid(), kb = b.taken.isValid();
                             // A dated record sorts before an undated one. Two undated records
                             // compare false both ways and keep their order, as do equal dates.
                             if (ka != kb) return ka;
                             return ka && a.taken < b.taken;
                         });
        break;
    case SortOrder::Added:
        break;
    }
    // The strip gets the whole list in its new order each time, and sig_reordered follows.
    _strip->set_records(_records);
    emit sig_reordered();
}

// A user's choice cancels the pending selection of the first entry, so later probe results do not
// move it.
void ImageList::user_selected() {
    _select_first_when_probed = false;
    emit sig_changed();
}

QList<ImageList::Removed> ImageList::remove(const QStringList& paths) {
    const QSet<QString> gone(paths.begin(), paths.end());
    QList<Removed> removed;
    // Indices are taken before removal and in rising order, which put_back relies on.
    for (qsizetype i = 0; i < _records.size(); ++i)
        if (gone.contains(_records[i].path)) removed.append({i, _records[i]});
    _records.removeIf([&](const ImageRecord& r) { return gone.contains(r.path); });
    _forget_positions();
    emit sig_removed(paths);
    _show();
    // When the strip no longer has a selection, the first remaining record takes it.
    if (current().isEmpty() && !_records.isEmpty()) _strip->set_selected(_records.first().path);
    emit sig_changed();
    return removed;
}

QList<ImageList::Removed> ImageList::clear() {
    QList<Removed> removed;
    for (qsizetype i = 0; i < _records.size(); ++i)
        removed.append({i, _records[i]});
    const bool listed = !_records.isEmpty();
    // Pending checks stop even when nothing was listed yet. Signals and the log entry come only
    // when records existed.
    _additions.clear(); // what was still being checked goes too
    if (!listed) return removed;
    _records.clear();
    _forget_positions();
    // A file already being probed still reports, but its path is no longer found and its result is
    // skipped.
    _prober->drop_waiting();
    _select_first_when_probed = false;
    _strip->clear_all();
    emit sig_cleared();
    emit sig_log(i18n::tr("log_cleared"));
    return removed;
}

void ImageList::put_back(const QList<Removed>& removed, const QString& selected) {
    QSet<QString> listed;
    for (const ImageRecord& r : _records)
        listed.insert(r.path);
    // In rising index order, so each one lands where it stood.
    for (const Removed& r : removed) {
        // A path listed again since its removal is not inserted twice.
        if (listed.contains(r.record.path)) continue;
        // Clamped to the current size. Removed indices 1 and 3 of five records come back at 1 and
        // then at 3, because index 1 is already back; if the list has shrunk, a record lands at
        // the end.
        _records.insert(std::min<qsizetype>(r.index, _records.size()), r.record);
        listed.insert(r.record.path);
    }
    _forget_positions();
    // _show re-sorts, so under any order but Added the stored index only decides the order among
    // ties.
    _show();
    if (listed.contains(selected))
        _strip->set_selected(selected);
    else if (current().isEmpty() && !_records.isEmpty())
        _strip->set_selected(_records.first().path);
    emit sig_changed();
}

void ImageList::move_selection(int step) {
    if (_records.isEmpty()) return;
    const QString now = current();
    const qsizetype i = index_of(now);
    // With nothing selected the first record is chosen. Otherwise the step is clamped, so moving
    // past either end stays at that end.
    const qsizetype next =
        i < 0 ? 0 : std::clamp<qsizetype>(i + step, 0, _records.size() - 1);
    // At an end the selection does not change and no signal is sent.
    if (_records[next].path == now) return;
    _strip->set_selected(_records[next].path);
    // A keyboard move counts as the user's choice and cancels a pending first selection.
    user_selected();
}
