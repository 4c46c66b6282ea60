// SPDX-License-Identifier: MIT
// The band under the preview: the image list's header controls and one horizontal row of cards.
// It mirrors the list it is handed and turns user actions into signals; it never changes the
// list itself.
#pragma once

#include "ui/image_record.h"
#include "ui/thumb_loader.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class ThumbCard;

// The row's scroll area: the vertical wheel scrolls sideways.
class HScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit HScrollArea(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class ThumbStrip : public QFrame {
    Q_OBJECT
public:
    // Starts the loader. `make` replaces how one thumbnail pair is made (see ThumbLoader).
    explicit ThumbStrip(QWidget* parent = nullptr, ThumbLoader::Maker make = {});
    // Waits for a loader that shutdown() left making its last pair: the window is destroyed as
    // the process ends, and the thread must not run on into the teardown of Qt and the image
    // library.
    ~ThumbStrip() override;

    // Shows exactly these images, in this order. Cards exist only for the images in view and a
    // margin beside it, made as the row scrolls; listed paths keep their thumbnails. A
    // selection that is no longer listed is dropped without a signal.
    void set_records(const QList<ImageRecord>& records);
    // The same images, probed since: their cards' tooltips follow.
    void update_records(const QList<ImageRecord>& records);
    // Selects the card of `path` (nothing when empty) and scrolls it into view. Emits nothing.
    // The path is kept even while it has no card.
    void set_selected(const QString& path);
    QString selected_path() const { return _selected; }
    // Marks the cards of these photos as having settings of their own.
    void set_adjusted(const QSet<QString>& paths);
    bool is_adjusted(const QString& path) const { return _adjusted.contains(path); }
    int count() const { return int(_order.size()); }
    // Removes every card and forgets every thumbnail. Emits nothing.
    void clear_all();
    // The header's buttons and sort box only; cards stay usable. Disabled while a batch runs,
    // when the thumbnails keep to one thread and leave the other cores to the batch.
    void set_inputs_enabled(bool enabled);
    // Stops the loader; called once, when the window closes.
    void shutdown();

    QPushButton* btn_open = nullptr;
    QPushButton* btn_open_folder = nullptr;
    // Whether Add Folder, folder drops and the window's command line take subfolders too.
    QCheckBox* chk_subfolders = nullptr;
    QComboBox* cmb_sort = nullptr;
    QLabel* lbl_count = nullptr;
    QPushButton* btn_clear = nullptr;
    HScrollArea* scroll = nullptr;

    // Cards are made for this many images on either side of the view.
    static constexpr int CARD_MARGIN = 12;
    // Thumbnails kept beyond this many are dropped when far from the view.
    static constexpr int KEEP_THUMBS = 600;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

signals:
    void sig_open_images();
    void sig_open_folder();
    void sig_clear();
    void sig_sort(int index);
    void sig_selected(const QString& path);
    void sig_remove(const QString& path);

private:
    QWidget* _build_header();
    // Makes the cards in view, and those of the margins for up to `margin_ms` (all of them while
    // the strip is not shown), drops the others and asks for missing thumbnails; cards still
    // missing are made in a later turn.
    void _sync_cards(qint64 margin_ms = 0);
    // A spare card given this image, or a new one.
    ThumbCard* _make_card(const ImageRecord& record);
    void _request(const QStringList& paths);
    void _trim_thumbs(qsizetype first, qsizetype last);
    void _on_card_clicked(const QString& path);
    void _on_thumb_ready(const QString& path, const QByteArray& sharp, const QByteArray& blurred);
    void _on_thumb_failed(const QString& path, const QString& error);
    void _set_count(int n);

    QHash<QString, ThumbCard*> _cards; // only those in and near the view
    // Cards that left the view, hidden, for the next ones to come into it: scrolling never
    // waits on deferred deletions, which a nested or hand-driven event loop may hold back.
    QList<ThumbCard*> _spare;
    QStringList _order;
    QList<ImageRecord> _records;
    QHash<QString, qsizetype> _index; // path -> position in _order
    QSet<QString> _requested;         // asked of the loader under the current generation
    QHash<QString, QString> _failed;  // path -> why no thumbnail could be made
    QString _selected;
    QSet<QString> _adjusted;
    QHash<QString, QPair<QPixmap, QPixmap>> _pm_cache; // sharp, blurred
    // Null once a loader still busy at shutdown has deleted itself.
    QPointer<ThumbLoader> _loader;
    int _gen = 0;
    QWidget* _container = nullptr;
    QTimer* _card_timer = nullptr; // makes the cards a slice left for later
};
