// SPDX-License-Identifier: MIT
// The image list: the records in the order the strip shows them, additions checked in slices,
// the headers probed off the GUI thread, the sort order, removal and putting back. The strip is
// its view: it gets the whole list after every change, and its selection is the list's.
#pragma once

#include "ui/image_list/file_prober.h"
#include "ui/image_record.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <deque>
#include <optional>

class QTimer;
class QWidget;
class ThumbStrip;

namespace image_list {

inline constexpr int MAX_IMPORT = 500;
// Paths an addition checks before it returns: as many as the list takes without asking.
inline constexpr qsizetype ADD_AT_ONCE = MAX_IMPORT;
// Clear All asks first when the list holds more images than this.
inline constexpr int CLEAR_ASK_ABOVE = 20;

// The supported files of a folder, one level deep, in code-point order of their names.
QStringList images_in(const QString& folder);

// Paths to add, each with the folder it was found in relative to the folder the user added
// (ImageRecord::subfolder; empty for a loose file and for a folder taken one level deep).
struct Found {
    QStringList paths;
    QStringList subfolders; // parallel to paths
    void loose(const QString& path);
};

// A folder's images: one level deep, or with `subfolders` those of its whole tree
// (folder_tree::list: hidden names and the folder `out_dir` left out, each folder once).
void add_folder(Found& found, const QString& folder, bool subfolders, const QString& out_dir);

// The window's command-line arguments (startup::expand_command_line) with each folder taken as
// add_folder takes it; a file named with "--subfolder" keeps that subfolder (a restart).
Found command_line(const QStringList& args, bool subfolders, const QString& out_dir);

} // namespace image_list

class ImageList : public QObject {
    Q_OBJECT
public:
    // Named: paths the user typed or picked, dropped when missing. Read: paths just read from a
    // folder (or checked on the command line), kept even when they cannot be opened.
    enum class Listing { Named, Read };
    // The strip's sort box, in its order. Date: when taken, as the {date} token tells it,
    // oldest first; photos whose date is not read yet or unknown go last.
    enum class SortOrder { Added, Name, Size, Date };
    struct Removed {
        qsizetype index; // position in the list before the removal
        ImageRecord record;
    };

    // Questions open over `window`.
    ImageList(ThumbStrip* strip, QWidget* window);

    const QList<ImageRecord>& records() const { return _records; }
    QStringList paths() const;
    // Position in the list, -1 when not listed.
    qsizetype index_of(const QString& path) const;
    // The selected image; empty for none.
    QString current() const;

    // Records keep one clean absolute spelling of each path. The first ADD_AT_ONCE paths are
    // checked before the call returns, so a usual addition is listed at once; a longer one goes
    // on in short slices of the event loop, and a second call waits behind it.
    // `subfolders`, when given, is parallel to `paths` (image_list::Found).
    void add(const QStringList& paths, Listing listing = Listing::Named,
             const QStringList& subfolders = {});
    void add(const image_list::Found& found) { add(found.paths, Listing::Read, found.subfolders); }
    // Paths of additions not yet listed.
    qsizetype adding_count() const;
    // Probes a listed file again (it changed on disk).
    void reprobe(const QString& path);

    SortOrder sort_order() const { return _sort; }
    void set_sort_order(SortOrder order);

    // Takes the paths out, keeping a selection; returns what went, in list order.
    QList<Removed> remove(const QStringList& paths);
    // Everything goes, additions on their way too; returns what was listed.
    QList<Removed> clear();
    // Puts removed records back at their former places and reselects `selected`.
    void put_back(const QList<Removed>& removed, const QString& selected);
    // The selection `step` places on, within the list's ends.
    void move_selection(int step);
    // The user chose in the strip: the first import no longer selects for them.
    void user_selected();

signals:
    void sig_log(const QString& line);
    // Records came in; the selection stayed.
    void sig_listed();
    // The selection or the list around it changed: the preview follows.
    void sig_changed();
    // These paths left the list.
    void sig_removed(const QStringList& paths);
    // The list was emptied.
    void sig_cleared();
    // The list was shown again in its order, which may have changed (sorting, a record that
    // came or went): the places of the records, and so their sequence numbers.
    void sig_reordered();

private:
    struct Addition {
        QStringList paths;
        QStringList subfolders; // parallel to paths, or empty
        Listing listing;
        qsizetype next = 0;    // the first path not checked yet
        QStringList checked{}; // clean spellings of the files to list, each once
        QStringList checked_subfolders{};
        QSet<QString> seen{};
    };
    // Checks waiting paths for a slice (at least `at_least` of them) and lists each addition
    // whose paths are all checked.
    void _check_additions(qsizetype at_least);
    void _list_checked(const QStringList& checked, const QStringList& subfolders);
    // The first import selects the first image; sorted by size or date, once those are in.
    void _select_first();
    void _on_probed(const QList<FileProber::Result>& results);
    void _on_dated(const QList<FileProber::Dated>& results);
    // Asks for the dates of the records that have none yet.
    void _date_undated();
    // The first import waited for what its sort order needs, and it is all in.
    void _select_first_when_ready();
    // Sorts and hands the whole list to the strip.
    void _show();
    // Position by path, from an index built on first use after the order changed: probe
    // results and the duplicate check then cost no pass over the whole list.
    qsizetype _position(const QString& path);
    void _forget_positions() { _positions.reset(); }

    ThumbStrip* _strip;
    QWidget* _window;
    QList<ImageRecord> _records;
    FileProber* _prober;
    std::deque<Addition> _additions; // in the order of the calls
    bool _checking = false;
    QTimer* _adding_timer;
    SortOrder _sort = SortOrder::Added;
    bool _select_first_when_probed = false;
    std::optional<QHash<QString, qsizetype>> _positions;
};
