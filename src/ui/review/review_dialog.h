// SPDX-License-Identifier: MIT
// "Review…": every photo as the run will write it, in a grid that fills in the background.
// A click opens a photo on the canvas; Start runs the batch from here.
#pragma once

#include "ui/review/review_worker.h"

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;
class QTimer;
class ReviewModel;

class ReviewDialog : public QDialog {
    Q_OBJECT
public:
    ReviewDialog(ReviewWorker::Job job, QWidget* parent = nullptr);

    ReviewModel* model() const { return _model; }
    ReviewWorker* worker() const { return _worker; }

    QLabel* lbl_summary = nullptr;
    QListView* grid = nullptr;
    QPushButton* btn_close = nullptr;
    QPushButton* btn_start = nullptr;

signals:
    // The user clicked this photo; the dialog closes.
    void sig_open(const QString& path);
    // Start was pressed; the dialog closes.
    void sig_start();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Tells the worker which rows are in view, and asks again for pictures let go there.
    void _follow_view();
    void _show_summary();

    ReviewModel* _model;
    ReviewWorker* _worker;
    QTimer* _view_timer;
};
