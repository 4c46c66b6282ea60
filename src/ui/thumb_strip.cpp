// SPDX-License-Identifier: MIT
#include "ui/thumb_strip.h"

#include "app/i18n.h"
#include "preview/thumbs.h"
#include "ui/broken_mark.h"
#include "ui/thumb_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

using thumbs::CARD_SIZE;

namespace {

// Cards beside the view are made in slices of about this long.
constexpr qint64 CARD_SLICE_MS = 3;

} // namespace

// The fixed height is the card height plus 24 pixels, which leaves room beyond the cards for the
// row's padding and the horizontal scroll bar; the vertical bar is off, so the row never scrolls
// up or down.
HScrollArea::HScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(CARD_SIZE + 24);
}

// Only the vertical delta is used. A wheel turned away from the user gives a positive y, which
// moves the bar left; one usual notch of 120 moves it 120 pixels.
void HScrollArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() - event->angleDelta().y());
    // Accepted so the wheel never reaches a scrolled parent as well.
    event->accept();
}

ThumbStrip::ThumbStrip(QWidget* parent, ThumbLoader::Maker make) : QFrame(parent) {
    setObjectName("ThumbArea");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 6, 10, 8);
    outer->setSpacing(4);
    outer->addWidget(_build_header());

    // The scroll area is added after the header, so the header sits above the row.
    scroll = new HScrollArea(this);
    // Cards are placed by hand, not by a layout: only those in view exist.
    _container = new QWidget(scroll);
    _container->setStyleSheet("background: transparent;");
    scroll->setWidget(_container);
    outer->addWidget(scroll);
    // Scrolling makes only the cards in view at once (margin 0); the timer makes the margin cards
    // afterwards.
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { _sync_cards(); });
    // Watched for resizes: a wider viewport brings more cards into view (see eventFilter).
    scroll->viewport()->installEventFilter(this);
    _card_timer = new QTimer(this);
    _card_timer->setSingleShot(true);
    // Each timeout makes margin cards for about CARD_SLICE_MS; _sync_cards restarts the timer
    // while any are still missing.
    connect(_card_timer, &QTimer::timeout, this, [this] { _sync_cards(CARD_SLICE_MS); });

    _loader = new ThumbLoader(this, std::move(make));
    connect(_loader, &ThumbLoader::thumb_ready, this, &ThumbStrip::_on_thumb_ready);
    connect(_loader, &ThumbLoader::thumb_failed, this, &ThumbStrip::_on_thumb_failed);
    // The loader starts only after its signals are connected, so no early result goes unheard; the
    // first generation is then taken for the requests to come.
    _loader->start();
    _gen = _loader->bump_gen();
}

QWidget* ThumbStrip::_build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Captures `header` and `row` by reference, so it is only used while this method runs.
    const auto flat_button = [&](const char* key) {
        auto* button = new QPushButton(i18n::tr(key), header);
        button->setProperty("cssClass", "flat");
        row->addWidget(button);
        return button;
    };
    btn_open = flat_button("btn_open_images");
    btn_open_folder = flat_button("btn_open_folder");
    chk_subfolders = new QCheckBox(i18n::tr("lbl_include_subfolders"), header);
    chk_subfolders->setToolTip(i18n::tr("tip_include_subfolders"));
    row->addWidget(chk_subfolders);
    row->addSpacing(10);
    auto* lbl_sort = new QLabel(i18n::tr("lbl_sort"), header);
    lbl_sort->setProperty("cssClass", "dim");
    row->addWidget(lbl_sort);
    cmb_sort = new QComboBox(header);
    cmb_sort->addItems({i18n::tr("sort_added"), i18n::tr("sort_name"), i18n::tr("sort_size"),
                        i18n::tr("sort_date")});
    // 100 pixels, or as wide as the longest entry needs with the theme's padding and arrow,
    // whenever the style or the language changes.
    cmb_sort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Fixed, so the stretch takes the spare room and the box keeps the width its contents need,
    // never under 100 pixels.
    cmb_sort->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cmb_sort->setMinimumWidth(100);
    row->addWidget(cmb_sort);
    row->addStretch(1);
    lbl_count = new QLabel(header);
    lbl_count->setProperty("cssClass", "dim");
    // Runs after lbl_count is assigned, since _set_count writes to it.
    _set_count(0);
    row->addWidget(lbl_count);
    btn_clear = flat_button("btn_clear_all");

    connect(btn_open, &QPushButton::clicked, this, &ThumbStrip::sig_open_images);
    connect(btn_open_folder, &QPushButton::clicked, this, &ThumbStrip::sig_open_folder);
    connect(btn_clear, &QPushButton::clicked, this, &ThumbStrip::sig_clear);
    // After the items: building the box emits no sig_sort.
    connect(cmb_sort, &QComboBox::currentIndexChanged, this, &ThumbStrip::sig_sort);
    return header;
}

namespace {

constexpr int PAD = 2;     // around the row
constexpr int SPACING = 8; // between cards
constexpr int STEP = CARD_SIZE + SPACING;

// The left edge of card `index`: card 0 at x = 2 and card 3 at 2 + 3 * STEP. Each step is a card
// and one gap.
int card_x(qsizetype index) {
    return PAD + int(index) * STEP;
}

// The size is shown in KB with one decimal: 1536 bytes gives "1.5 KB".
QString tooltip_of(const ImageRecord& r) {
    // One call: chained calls would read a "%1" in the path as the next placeholder.
    return QStringLiteral("%1\n%2x%3  %4 KB")
        .arg(r.path, QString::number(r.dims.width()), QString::number(r.dims.height()),
             QString::number(double(r.size) / 1024.0, 'f', 1));
}

} // namespace

// Builds the new index first, then drops cards, thumbnails and failures of unlisted paths, then
// swaps the lists in and re-syncs. A path listed twice gets its last position in the index and a
// single card.
void ThumbStrip::set_records(const QList<ImageRecord>& records) {
    QStringList paths;
    paths.reserve(records.size());
    QHash<QString, qsizetype> index;
    index.reserve(records.size());
    bool any_new = false;
    for (const ImageRecord& r : records) {
        // Compared with the old _index before it is replaced: only a path not listed before counts
        // as new.
        any_new = any_new || !_index.contains(r.path);
        index.insert(r.path, paths.size());
        paths << r.path;
    }

    for (auto it = _cards.begin(); it != _cards.end();) {
        if (index.contains(it.key())) {
            ++it;
            continue;
        }
        ThumbCard* card = it.value();
        it = _cards.erase(it);
        // Taken off the container at once, so it neither shows nor counts as a child while its
        // deletion waits.
        card->setParent(nullptr);
        // The removal may come from this card's own "✕" signal.
        card->deleteLater();
    }
    // Thumbnails and failures of paths still listed survive any reordering, so re-sorting asks the
    // loader for nothing.
    for (auto it = _pm_cache.begin(); it != _pm_cache.end();)
        it = index.contains(it.key()) ? std::next(it) : _pm_cache.erase(it);
    for (auto it = _failed.begin(); it != _failed.end();)
        it = index.contains(it.key()) ? std::next(it) : _failed.erase(it);

    _records = records;
    _order = paths;
    _index = std::move(index);
    // Wide enough to end PAD past the last card. For 3 cards that is PAD + 3 * STEP - SPACING +
    // PAD, i.e. the third card's right edge plus 2. It stays card height plus padding when empty.
    _container->setMinimumSize(paths.isEmpty() ? 0 : card_x(paths.size()) - SPACING + PAD,
                               CARD_SIZE + 2 * PAD);
    _set_count(int(paths.size()));
    // A list that only removed or reordered paths keeps the current generation and its requests.
    if (any_new && _loader) {
        // The bump also makes stale what earlier lists still had queued, so every card still
        // waiting for its thumbnail is asked for again, not only the new ones.
        _gen = _loader->bump_gen();
        _requested.clear();
    }
    // Runs after _index and _order are replaced, since it reads positions from them.
    _sync_cards();

    // set_selected emits nothing, so the drop is silent.
    if (!_selected.isEmpty() && !_index.contains(_selected)) set_selected({});
}

void ThumbStrip::update_records(const QList<ImageRecord>& records) {
    for (const ImageRecord& r : records) {
        const qsizetype i = _index.value(r.path, -1);
        // Paths not in the current list are skipped.
        if (i < 0) continue;
        // Kept in _records so a card made later gets the new tooltip from _make_card.
        _records[i] = r;
        if (ThumbCard* card = _cards.value(r.path)) {
            QString tip = tooltip_of(r);
            if (const auto failed = _failed.constFind(r.path); failed != _failed.constEnd())
                tip += QLatin1Char('\n') + *failed;
            card->setToolTip(tip);
        }
    }
}

ThumbCard* ThumbStrip::_make_card(const ImageRecord& record) {
    ThumbCard* card = nullptr;
    // A spare card already has its signals connected, so only a new card is connected below.
    if (!_spare.isEmpty()) {
        card = _spare.takeLast();
        card->reuse(record.path, tooltip_of(record));
    } else {
        card = new ThumbCard(record.path, tooltip_of(record), _container);
        connect(card, &ThumbCard::sig_clicked, this, &ThumbStrip::_on_card_clicked);
        connect(card, &ThumbCard::sig_remove, this, &ThumbStrip::sig_remove);
    }
    // A cached thumbnail wins over a recorded failure. With neither, the card stays as reuse()
    // left it until the loader answers.
    if (const auto cached = _pm_cache.constFind(record.path); cached != _pm_cache.constEnd())
        card->set_pixmaps(cached->first, cached->second);
    else if (const auto failed = _failed.constFind(record.path); failed != _failed.constEnd())
        card->set_unreadable(*failed);
    // Set every time, since a spare card carries the state of the image it showed before.
    card->set_selected(record.path == _selected);
    card->set_adjusted(_adjusted.contains(record.path));
    return card;
}

// Only existing cards are updated here; cards made later read _adjusted in _make_card.
void ThumbStrip::set_adjusted(const QSet<QString>& paths) {
    _adjusted = paths;
    for (ThumbCard* card : std::as_const(_cards))
        card->set_adjusted(_adjusted.contains(card->path()));
}

// With the bar at left = 20 * STEP + PAD, the view starts at card 20 and `first` is 20 - 12 = 8.
// `last` is the card at the viewport's right edge plus 12, clamped to the list.
void ThumbStrip::_sync_cards(qint64 margin_ms) {
    // An empty list leaves nothing to place; set_records and clear_all have already removed the
    // cards.
    if (_order.isEmpty()) return;
    const int left = scroll->horizontalScrollBar()->value();
    const int width = std::max(1, scroll->viewport()->width());
    const qsizetype count = _order.size();
    const qsizetype first = std::max<qsizetype>(0, (left - PAD) / STEP - CARD_MARGIN);
    const qsizetype last = std::min<qsizetype>(count - 1, (left + width) / STEP + CARD_MARGIN);

    for (auto it = _cards.begin(); it != _cards.end();) {
        // Every key of _cards is listed, since set_records removes the cards of unlisted paths, so
        // the lookup finds a real position.
        const qsizetype i = _index.value(it.key());
        if (i >= first && i <= last) {
            ++it;
            continue;
        }
        ThumbCard* card = it.value();
        it = _cards.erase(it);
        card->hide();
        // Cleared and kept as a hidden child of _container for _make_card to take again.
        card->reuse({}, {});
        _spare << card;
    }
    // The cards in view at once; those of the margins cost their styling too, so on screen
    // they come a short slice at a time in the next turns of the event loop.
    if (!isVisible()) margin_ms = std::numeric_limits<qint64>::max();
    // The range without the margins: only these cards are always made in this call.
    const qsizetype shown = std::max<qsizetype>(0, (left - PAD) / STEP);
    const qsizetype shown_last = std::min<qsizetype>(last, (left + width) / STEP);
    QElapsedTimer slice;
    slice.start();
    bool cards_left = false;
    QSet<QString> in_range;
    QStringList waiting;
    QStringList margin_waiting;
    // With margin_ms 0, as on a scroll, elapsed() < 0 is never true, so no margin card is made
    // here and cards_left starts the timer.
    const auto place = [&](qsizetype i, bool in_view) {
        const QString& path = _order[i];
        ThumbCard* card = _cards.value(path);
        if (!card && (in_view || slice.elapsed() < margin_ms)) {
            card = _make_card(_records[i]);
            _cards.insert(path, card);
            card->show();
        }
        // Existing cards are moved too, since a reordered list may have changed their positions.
        if (card)
            card->move(card_x(i), PAD);
        else
            cards_left = true;
        in_range.insert(path);
        // A thumbnail is asked for even when its card is not made yet; the card takes it from the
        // cache later.
        if (!_pm_cache.contains(path) && !_failed.contains(path))
            (in_view ? waiting : margin_waiting) << path;
    };
    // The order decides which margin cards a slice makes first and the order of requests: the
    // view, then the cards after it, then those before it.
    for (qsizetype i = shown; i <= shown_last; ++i)
        place(i, true);
    for (qsizetype i = shown_last + 1; i <= last; ++i)
        place(i, false);
    for (qsizetype i = first; i < shown; ++i)
        place(i, false);
    // In-view requests go ahead of the margin ones.
    waiting << margin_waiting;
    // The timer is single-shot with no interval set (0), so it fires on a coming turn of the event
    // loop.
    if (cards_left) _card_timer->start();
    // A row scrolled past cards still waiting makes their requests stale: the loader then
    // serves what is in view now rather than everything the row went by.
    const bool passed = std::any_of(_requested.begin(), _requested.end(), [&](const QString& p) {
        return !in_range.contains(p) && !_pm_cache.contains(p) && !_failed.contains(p);
    });
    if (passed && _loader) {
        _gen = _loader->bump_gen();
        _requested.clear();
    }
    QStringList wanted;
    for (const QString& path : waiting)
        if (!_requested.contains(path)) wanted << path;
    // Only paths not asked for under the current generation are sent.
    _request(wanted);
    _trim_thumbs(first, last);
}

// Each path is noted under the current generation before the request is sent with that generation.
void ThumbStrip::_request(const QStringList& paths) {
    if (paths.isEmpty() || !_loader) return;
    for (const QString& path : paths)
        _requested.insert(path);
    _loader->request(paths, _gen);
}

// Nothing is trimmed until the cache holds more than 600 entries. Then it keeps 300 positions on
// each side: with first = 1000 and last = 1040, indices 700 to 1340 stay.
void ThumbStrip::_trim_thumbs(qsizetype first, qsizetype last) {
    if (_pm_cache.size() <= KEEP_THUMBS) return;
    // Memory stays bounded however long the list: thumbnails far from the view go, and are
    // made again when the row comes back to them.
    const qsizetype keep = KEEP_THUMBS / 2;
    for (auto it = _pm_cache.begin(); it != _pm_cache.end();) {
        const qsizetype i = _index.value(it.key());
        if (i < first - keep || i > last + keep) {
            // Forgotten as requested too, so the path is asked for again when the row comes back
            // to it.
            _requested.remove(it.key());
            it = _pm_cache.erase(it);
        } else {
            ++it;
        }
    }
}

bool ThumbStrip::eventFilter(QObject* obj, QEvent* event) {
    // Only resizes of the viewport matter; the base filter still sees every event.
    if (obj == scroll->viewport() && event->type() == QEvent::Resize) _sync_cards();
    return QFrame::eventFilter(obj, event);
}

void ThumbStrip::set_selected(const QString& path) {
    // Reselecting the same path does nothing, neither scrolling nor syncing.
    if (path == _selected) return;
    if (ThumbCard* old = _cards.value(_selected)) old->set_selected(false);
    _selected = path;
    const qsizetype i = _index.value(path, -1);
    // An unlisted path is kept as _selected but is neither scrolled to nor marked.
    if (i < 0) return;
    // As ensureWidgetVisible(card, 80, 0) would, whether or not the card exists yet.
    scroll->ensureVisible(card_x(i) + CARD_SIZE / 2, PAD + CARD_SIZE / 2, CARD_SIZE / 2 + 80, 0);
    // Synced first, so a card scrolled to is made before it is marked.
    _sync_cards();
    if (ThumbCard* card = _cards.value(path)) card->set_selected(true);
}

void ThumbStrip::_on_card_clicked(const QString& path) {
    // Selects before emitting, since set_selected emits nothing itself.
    set_selected(path);
    emit sig_selected(path);
}

void ThumbStrip::_on_thumb_ready(const QString& path, const QByteArray& sharp,
                                 const QByteArray& blurred) {
    if (!_index.contains(path)) return; // left the list meanwhile
    QPixmap clear, blur;
    // Without a readable sharp image nothing is cached and no card changes. The blurred one may
    // fail and stay a null pixmap.
    if (!clear.loadFromData(sharp, "PNG")) return;
    blur.loadFromData(blurred, "PNG");
    _pm_cache.insert(path, {clear, blur});
    // A card beside the view may not be made yet; it takes the picture from the cache.
    if (ThumbCard* card = _cards.value(path)) card->set_pixmaps(clear, blur);
}

void ThumbStrip::_on_thumb_failed(const QString& path, const QString& error) {
    if (!_index.contains(path)) return;
    // The shown reason is derived from the path and the loader's error by broken_mark.
    const QString reason = broken_mark::reason(path, error);
    _failed.insert(path, reason);
    if (ThumbCard* card = _cards.value(path)) card->set_unreadable(reason);
}

void ThumbStrip::clear_all() {
    // Spare cards and _adjusted are kept; spares stay hidden children of the container for reuse.
    for (ThumbCard* card : std::as_const(_cards)) {
        card->setParent(nullptr);
        card->deleteLater();
    }
    _cards.clear();
    _pm_cache.clear();
    _failed.clear();
    _requested.clear();
    _order.clear();
    _records.clear();
    _index.clear();
    _selected.clear();
    // The row keeps its height when empty.
    _container->setMinimumSize(0, CARD_SIZE + 2 * PAD);
    // The new generation makes earlier requests stale; late results are dropped anyway, since
    // _index is empty.
    if (_loader) _gen = _loader->bump_gen();
    _set_count(0);
}

void ThumbStrip::set_inputs_enabled(bool enabled) {
    // chk_subfolders is not in this list and stays enabled.
    for (QWidget* w :
         std::initializer_list<QWidget*>{btn_open, btn_open_folder, btn_clear, cmb_sort})
        w->setEnabled(enabled);
    // Disabled inputs mean a batch runs, so thumbnails then use one thread.
    if (_loader) _loader->set_threads(enabled ? ThumbLoader::max_threads() : 1);
}

ThumbStrip::~ThumbStrip() {
    // The loader's destructor waits for its thread; no request is left after stop().
    delete _loader.data();
}

void ThumbStrip::shutdown() {
    if (_loader) _loader->stop();
}

void ThumbStrip::_set_count(int n) {
    // The text comes from the translated "count_images" entry for `n`.
    lbl_count->setText(i18n::tr_shown("count_images", n));
}
