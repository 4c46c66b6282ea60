// SPDX-License-Identifier: MIT
// The review's cells: one per photo, filled as the worker's names and pictures come in, and the
// painting of a cell. Pictures are kept for the cells near the view only, so a long list costs
// no more memory than a few screens of it.
#pragma once

#include "ui/review/review_worker.h"

#include <QAbstractListModel>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

namespace review {

// Pictures held at most; the farthest from the view go first.
inline constexpr int MAX_PICTURES = 300;
inline constexpr QSize CELL{196, 204};

struct Cell {
    QString path;
    QString name;        // the output name; empty until the names are in
    QString fate;        // what the duplicate policy does; empty for a free name
    bool named = false;
    bool skipped = false;
    QPixmap picture;
    bool rendered = false; // the warnings are known (the picture may have been let go since)
    bool unreadable = false;
    bool adjusted = false; // the photo has settings of its own
    QStringList warnings;
};

} // namespace review

class ReviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    // `adjusted` marks photos with settings of their own (none when empty).
    ReviewModel(const std::vector<SourceFile>& files, const std::vector<char>& adjusted = {},
                QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const review::Cell& cell(int row) const { return _cells[size_t(row)]; }
    void set_names(const std::vector<planned_names::Named>& names);
    // Keeps the picture, letting go of those farthest from `view_row` beyond MAX_PICTURES.
    void set_rendered(const ReviewWorker::Rendered& rendered, int view_row);

    // Photos with a warning, renamed and skipped, and how many are checked so far.
    int warned() const { return _warned; }
    int renamed() const { return _renamed; }
    int skipped() const { return _skipped; }
    int checked() const { return _checked; }
    int pictures() const { return _pictures; }

private:
    std::vector<review::Cell> _cells;
    int _warned = 0, _renamed = 0, _skipped = 0, _checked = 0, _pictures = 0;
};

class ReviewDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return review::CELL;
    }
};
