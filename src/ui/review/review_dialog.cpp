// SPDX-License-Identifier: MIT
#include "ui/review/review_dialog.h"

#include "app/i18n.h"
#include "ui/review/review_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// The model reads job.files and job.adjusted before job is moved into the worker; this holds only
// because _model is declared before _worker, and members initialise in declaration order.
ReviewDialog::ReviewDialog(ReviewWorker::Job job, QWidget* parent)
    : QDialog(parent), _model(new ReviewModel(job.files, job.adjusted, this)),
      _worker(new ReviewWorker(std::move(job), this)), _view_timer(new QTimer(this)) {
    setWindowTitle(i18n::tr("rv_title"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(8);
    lbl_summary = new QLabel(this);
    v->addWidget(lbl_summary);

    grid = new QListView(this);
    grid->setViewMode(QListView::IconMode);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setUniformItemSizes(true);
    // Each grid slot is the cell plus 6 pixels of spacing, 202 by 210 for the 196 by 204 cell.
    grid->setGridSize(review::CELL + QSize(6, 6));
    // No selection: a click opens the photo instead of marking it.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    // Tracking the mouse lets the delegate see State_MouseOver, so the hovered cell gets the
    // accent border.
    grid->setMouseTracking(true);
    grid->setModel(_model);
    grid->setItemDelegate(new ReviewDelegate(grid));
    grid->verticalScrollBar()->setSingleStep(40);
    v->addWidget(grid, 1);

    auto* foot = new QHBoxLayout;
    auto* hint = new QLabel(i18n::tr("rv_hint"), this);
    hint->setProperty("cssClass", "dim");
    foot->addWidget(hint, 1);
    btn_close = new QPushButton(i18n::tr("rv_close"), this);
    btn_close->setProperty("cssClass", "flat");
    foot->addWidget(btn_close);
    btn_start = new QPushButton(i18n::tr("btn_start"), this);
    btn_start->setProperty("cssClass", "primary");
    foot->addWidget(btn_start);
    v->addLayout(foot);

    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is accepted before the signal, so it is already closed when a handler runs.
    connect(btn_start, &QPushButton::clicked, this, [this] {
        accept();
        emit sig_start();
    });
    connect(grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The path is copied before accept(), which closes the dialog.
        const QString path = _model->cell(index.row()).path;
        accept();
        emit sig_open(path);
    });
    connect(_worker, &ReviewWorker::sig_named, this,
            [this](const std::vector<planned_names::Named>& names) {
        _model->set_names(names);
        _show_summary();
    });
    connect(_worker, &ReviewWorker::sig_rendered, this, [this](const ReviewWorker::Rendered& r) {
        // The row of the item at the view's top left is the view row that set_rendered keeps
        // pictures near; it is 0 when no item sits there.
        const QModelIndex top = grid->indexAt(QPoint(8, 8));
        _model->set_rendered(r, top.isValid() ? top.row() : 0);
        _show_summary();
    });
    // Scrolling asks for the rows in view once it rests a moment.
    _view_timer->setSingleShot(true);
    _view_timer->setInterval(30);
    connect(_view_timer, &QTimer::timeout, this, &ReviewDialog::_follow_view);
    // Every scroll restarts the 30 ms single-shot timer, so _follow_view runs only once scrolling
    // pauses.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, _view_timer,
            qOverload<>(&QTimer::start));

    _show_summary();
    _worker->start();
    // The first screen is requested right away, without waiting for a scroll.
    _view_timer->start();
}

void ReviewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize changes how many columns and rows are in view.
    _view_timer->start();
}

void ReviewDialog::_follow_view() {
    const int count = _model->rowCount();
    if (count == 0) return;
    const QModelIndex top = grid->indexAt(QPoint(8, 8));
    const int first = top.isValid() ? top.row() : 0;
    const QSize cell = grid->gridSize();
    // Example: a viewport 650 wide and 430 high with 202 by 210 slots gives 3 columns and 2 + 2 =
    // 4 rows, so rows first to first + 11; the two extra rows cover partly shown ones.
    const int columns = std::max(1, grid->viewport()->width() / cell.width());
    const int rows = grid->viewport()->height() / cell.height() + 2;
    const int last = std::min(count - 1, first + columns * rows - 1);
    for (int row = first; row <= last; ++row) {
        const review::Cell& c = _model->cell(row);
        // A cell rendered earlier whose picture was let go, and that is not unreadable, is
        // rendered again.
        if (c.rendered && c.picture.isNull() && !c.unreadable) _worker->again(row);
    }
    _worker->focus(first, last);
}

void ReviewDialog::_show_summary() {
    const int total = _model->rowCount();
    const QString dot = QStringLiteral("  ·  ");
    QString text = i18n::tr("rv_summary", total, _model->warned()) + dot +
                   i18n::tr("rv_summary_names", _model->renamed(), _model->skipped());
    // The progress part shows only until every photo is checked.
    if (_model->checked() < total)
        text += dot + i18n::tr("rv_progress", _model->checked(), total);
    lbl_summary->setText(text);
}
