// SPDX-License-Identifier: MIT
#include "ui/review/review_model.h"

#include "app/i18n.h"
#include "ui/broken_mark.h"
#include "ui/preview_control/preview_controller.h"
#include "ui/theme.h"

#include <QFileInfo>
#include <QPainter>
#include <cstdlib>

namespace {

// A custom role carrying the row, so the delegate can fetch the whole cell.
constexpr int ROLE_CELL = Qt::UserRole + 1;
const QColor WARN{240, 173, 78};
// The picture's area, relative to the cell's top left; 176 wide in a 196 wide cell leaves 10
// pixels on each side.
const QRect PICTURE_BOX{10, 8, 176, 132};

} // namespace

ReviewModel::ReviewModel(const std::vector<SourceFile>& files, const std::vector<char>& adjusted,
                         QObject* parent)
    : QAbstractListModel(parent) {
    _cells.reserve(files.size());
    for (const SourceFile& f : files)
        _cells.push_back({f.path, QFileInfo(f.path).fileName()});
    // `adjusted` may be shorter than the files; cells past its end stay unadjusted, and extra
    // entries are ignored.
    for (size_t i = 0; i < adjusted.size() && i < _cells.size(); ++i)
        _cells[i].adjusted = adjusted[i] != 0;
}

int ReviewModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : int(_cells.size());
}

QVariant ReviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(_cells.size())) return {};
    const review::Cell& c = _cells[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return c.name;
    case Qt::ToolTipRole: {
        // The output name first, then the source file's name, the duplicate note, the adjusted
        // note and each warning on its own line.
        QStringList lines{c.name, QFileInfo(c.path).fileName()};
        if (!c.fate.isEmpty()) lines << c.fate;
        if (c.adjusted) lines << i18n::tr("tip_adjusted");
        lines << c.warnings;
        return lines.join(u'\n');
    }
    case ROLE_CELL:
        return index.row();
    default:
        return {};
    }
}

void ReviewModel::set_names(const std::vector<planned_names::Named>& names) {
    for (const planned_names::Named& n : names) {
        // seq counts from 1; a name for a row outside the list is dropped.
        const int row = n.seq - 1;
        if (row < 0 || row >= int(_cells.size())) continue;
        review::Cell& c = _cells[size_t(row)];
        c.named = true;
        // The output target's file name when the name has one, else the planned name itself.
        c.name = n.target ? QFileInfo(*n.target).fileName() : n.name;
        c.fate = review_notes::fate(n);
        // A failed name counts as skipped too: it is dimmed in the grid and counted in _skipped.
        c.skipped = n.fate == planned_names::Fate::Skipped || n.fate == planned_names::Fate::Failed;
        if (n.fate == planned_names::Fate::Renamed) ++_renamed;
        if (c.skipped) ++_skipped;
    }
    // Names may touch any row, so the whole range is reported changed.
    if (!_cells.empty()) emit dataChanged(index(0), index(int(_cells.size()) - 1));
}

void ReviewModel::set_rendered(const ReviewWorker::Rendered& r, int view_row) {
    if (r.row < 0 || r.row >= int(_cells.size())) return;
    review::Cell& c = _cells[size_t(r.row)];
    // Only the first render of a row counts towards checked and warned, so a picture rendered
    // again after being let go is not counted twice.
    if (!c.rendered) {
        ++_checked;
        if (!r.warnings.isEmpty()) ++_warned;
    }
    c.rendered = true;
    c.unreadable = r.unreadable;
    c.warnings = r.warnings;
    // _pictures counts cells holding a picture: it grows only when an empty cell gets one.
    if (c.picture.isNull() && !r.picture.is_null()) ++_pictures;
    // A result without a picture keeps the cell's current one.
    if (!r.picture.is_null()) c.picture = preview_control::to_qpixmap(r.picture);
    emit dataChanged(index(r.row), index(r.row));
    // Each call adds at most one picture, so dropping one here brings the count back to
    // MAX_PICTURES.
    if (_pictures <= review::MAX_PICTURES) return;
    // Let go of the pictures farthest from the view; they are rendered again when needed.
    int farthest = -1;
    // Distance is |row − view_row|, and ties keep the lower row: with view_row 50 and pictures at
    // rows 0 and 100, row 0 goes. The picture just stored can itself be the one dropped.
    for (int i = 0; i < int(_cells.size()); ++i)
        if (!_cells[size_t(i)].picture.isNull() &&
            (farthest < 0 || std::abs(i - view_row) > std::abs(farthest - view_row)))
            farthest = i;
    _cells[size_t(farthest)].picture = QPixmap();
    --_pictures;
}

void ReviewDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const auto* model = static_cast<const ReviewModel*>(index.model());
    // The cell is found through the row carried in ROLE_CELL.
    const review::Cell& c = model->cell(index.data(ROLE_CELL).toInt());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const bool hover = option.state & QStyle::State_MouseOver;
    p->setPen(QColor(hover ? theme::C_ACCENT : theme::C_BORDER));
    p->setBrush(QColor(theme::C_CARD));
    // The card is inset 2 pixels inside the item's rectangle.
    p->drawRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);

    const QRect box = PICTURE_BOX.translated(r.topLeft());
    if (!c.picture.isNull()) {
        // The picture is scaled on each paint to fit the box, keeping its aspect, and centred in
        // it.
        const QPixmap shown = c.picture.scaled(box.size(), Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation);
        p->drawPixmap(box.x() + (box.width() - shown.width()) / 2,
                      box.y() + (box.height() - shown.height()) / 2, shown);
    } else if (c.unreadable) {
        const QPixmap mark = broken_mark::pixmap(56);
        // The 56 pixel mark is centred by offsetting half its size from the box's centre.
        p->drawPixmap(box.center() - QPoint(28, 28), mark);
    } else {
        p->setPen(QColor(theme::C_TEXT_DIM));
        // A placeholder while the photo is not rendered yet or its picture was let go.
        p->drawText(box, Qt::AlignCenter, QStringLiteral("…"));
    }
    // The warning mark at the picture's top left.
    if (!c.warnings.isEmpty()) {
        const QRect b(box.topLeft() + QPoint(4, 4), QSize(20, 20));
        p->setPen(Qt::NoPen);
        p->setBrush(WARN);
        p->drawEllipse(b);
        p->setPen(QColor(20, 22, 25));
        p->drawText(b, Qt::AlignCenter, QStringLiteral("!"));
    }

    // The strip's mark of a photo with settings of its own, at the picture's top right.
    if (c.adjusted) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x1e, 0x21, 0x24));
        const QRect b(box.topRight() + QPoint(-20, 4), QSize(16, 16));
        p->drawEllipse(b);
        p->setBrush(QColor(0x6a, 0xa3, 0xff));
        p->drawEllipse(b.adjusted(4, 4, -4, -4));
    }

    // Text lines leave a 10 pixel margin on both sides.
    const int w = r.width() - 20;
    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(QColor(c.skipped ? theme::C_TEXT_DIM : theme::C_TEXT));
    const QFontMetrics fm(bold);
    // The name line starts 6 pixels below the picture box, elided in the middle so both ends of
    // the name stay visible.
    int y = box.bottom() + 6;
    p->drawText(QRect(r.x() + 10, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(c.name, Qt::ElideMiddle, w));
    y += fm.height() + 2;
    p->setFont(option.font);
    const QFontMetrics small(option.font);
    // The second line shows the first warning when there is one, else the duplicate note; the note
    // then moves to a third line, drawn only when a warning took the second.
    const QString line = !c.warnings.isEmpty() ? c.warnings.first() : c.fate;
    if (!line.isEmpty()) {
        p->setPen(!c.warnings.isEmpty() ? WARN : QColor(theme::C_TEXT_DIM));
        p->drawText(QRect(r.x() + 10, y, w, small.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    small.elidedText(line, Qt::ElideRight, w));
        y += small.height() + 2;
    }
    if (!c.warnings.isEmpty() && !c.fate.isEmpty()) {
        p->setPen(QColor(theme::C_TEXT_DIM));
        p->drawText(QRect(r.x() + 10, y, w, small.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    small.elidedText(c.fate, Qt::ElideRight, w));
    }
    // The painter's pen, brush, font and hints go back to how the view passed them in.
    p->restore();
}
