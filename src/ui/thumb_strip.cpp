// SPDX-License-Identifier: MIT
#include "ui/thumb_strip.h"

#include "app/i18n.h"
#include "preview/thumbs.h"
#include "ui/broken_mark.h"
#include "ui/thumb_card.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

using thumbs::CARD_SIZE;

HScrollArea::HScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(CARD_SIZE + 24);
}

void HScrollArea::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() - event->angleDelta().y());
    event->accept();
}

ThumbStrip::ThumbStrip(QWidget* parent, ThumbLoader::Maker make) : QFrame(parent) {
    setObjectName("ThumbArea");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 6, 10, 8);
    outer->setSpacing(4);
    outer->addWidget(_build_header());

    scroll = new HScrollArea(this);
    _container = new QWidget(scroll);
    _container->setStyleSheet("background: transparent;");
    _box = new QHBoxLayout(_container);
    _box->setContentsMargins(2, 2, 2, 2);
    _box->setSpacing(8);
    _box->addStretch(1);
    scroll->setWidget(_container);
    outer->addWidget(scroll);

    _loader = new ThumbLoader(this, std::move(make));
    connect(_loader, &ThumbLoader::thumb_ready, this, &ThumbStrip::_on_thumb_ready);
    connect(_loader, &ThumbLoader::thumb_failed, this, &ThumbStrip::_on_thumb_failed);
    _loader->start();
    _gen = _loader->bump_gen();
}

QWidget* ThumbStrip::_build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const auto flat_button = [&](const char* key) {
        auto* button = new QPushButton(i18n::tr(key), header);
        button->setProperty("cssClass", "flat");
        row->addWidget(button);
        return button;
    };
    btn_open = flat_button("btn_open_images");
    btn_open_folder = flat_button("btn_open_folder");
    row->addSpacing(10);
    auto* lbl_sort = new QLabel(i18n::tr("lbl_sort"), header);
    lbl_sort->setProperty("cssClass", "dim");
    row->addWidget(lbl_sort);
    cmb_sort = new QComboBox(header);
    cmb_sort->addItems({i18n::tr("sort_added"), i18n::tr("sort_name"), i18n::tr("sort_size")});
    // 100 pixels, or as wide as the longest entry needs with the theme's padding and arrow.
    cmb_sort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmb_sort->ensurePolished();
    cmb_sort->setFixedWidth(std::max(100, cmb_sort->sizeHint().width()));
    row->addWidget(cmb_sort);
    row->addStretch(1);
    lbl_count = new QLabel(header);
    lbl_count->setProperty("cssClass", "dim");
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

void ThumbStrip::set_records(const QList<ImageRecord>& records) {
    QStringList paths;
    paths.reserve(records.size());
    for (const ImageRecord& r : records)
        paths << r.path;
    const QSet<QString> listed(paths.begin(), paths.end());

    for (auto it = _cards.begin(); it != _cards.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        ThumbCard* card = it.value();
        _pm_cache.remove(it.key());
        it = _cards.erase(it);
        _box->removeWidget(card);
        card->setParent(nullptr);
        // The removal may come from this card's own "✕" signal.
        card->deleteLater();
    }

    // New cards are built on a hidden row that is shown once at the end: shown one by one, as
    // a visible row would, hundreds of cards take the window most of a second.
    const bool adding = std::any_of(paths.begin(), paths.end(),
                                    [this](const QString& p) { return !_cards.contains(p); });
    if (adding) _container->hide();
    bool any_new = false;
    for (const ImageRecord& r : records) {
        ThumbCard* card = _cards.value(r.path);
        if (!card) {
            // One call: chained calls would read a "%1" in the path as the next placeholder.
            const QString tooltip =
                QStringLiteral("%1\n%2x%3  %4 KB")
                    .arg(r.path, QString::number(r.dims.width()), QString::number(r.dims.height()),
                         QString::number(double(r.size) / 1024.0, 'f', 1));
            card = new ThumbCard(r.path, tooltip, _container);
            connect(card, &ThumbCard::sig_clicked, this, &ThumbStrip::_on_card_clicked);
            connect(card, &ThumbCard::sig_remove, this, &ThumbStrip::sig_remove);
            _cards.insert(r.path, card);
            any_new = any_new || !_pm_cache.contains(r.path);
        }
        _box->removeWidget(card);
        _box->insertWidget(_box->count() - 1, card);
        const auto cached = _pm_cache.constFind(r.path);
        if (cached != _pm_cache.constEnd()) {
            card->set_pixmaps(cached->first, cached->second);
            card->set_selected(r.path == _selected);
        }
    }

    if (adding) _container->show();
    _order = paths;
    _set_count(int(paths.size()));

    if (any_new && _loader) {
        _gen = _loader->bump_gen();
        // The bump also made stale what earlier lists still had queued, so every listed card
        // still waiting for its thumbnail is asked for again, not only the new ones.
        QStringList waiting;
        for (const QString& path : paths)
            if (!_pm_cache.contains(path)) waiting << path;
        _loader->request(waiting, _gen);
    }

    if (!_selected.isEmpty() && !listed.contains(_selected)) set_selected({});
}

void ThumbStrip::set_selected(const QString& path) {
    if (path == _selected) return;
    if (ThumbCard* old = _cards.value(_selected)) old->set_selected(false);
    _selected = path;
    if (ThumbCard* card = _cards.value(path)) {
        card->set_selected(true);
        scroll->ensureWidgetVisible(card, 80, 0);
    }
}

void ThumbStrip::_on_card_clicked(const QString& path) {
    set_selected(path);
    emit sig_selected(path);
}

void ThumbStrip::_on_thumb_ready(const QString& path, const QByteArray& sharp,
                                 const QByteArray& blurred) {
    ThumbCard* card = _cards.value(path);
    if (!card) return;
    QPixmap clear, blur;
    if (!clear.loadFromData(sharp, "PNG")) return;
    blur.loadFromData(blurred, "PNG");
    _pm_cache.insert(path, {clear, blur});
    card->set_pixmaps(clear, blur);
    card->set_selected(path == _selected);
}

void ThumbStrip::_on_thumb_failed(const QString& path, const QString& error) {
    if (ThumbCard* card = _cards.value(path))
        card->set_unreadable(broken_mark::reason(path, error));
}

void ThumbStrip::clear_all() {
    _cards.clear();
    _pm_cache.clear();
    _order.clear();
    _selected.clear();
    if (_loader) _gen = _loader->bump_gen();
    while (_box->count() > 1) {
        QLayoutItem* item = _box->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    _set_count(0);
}

void ThumbStrip::set_inputs_enabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{btn_open, btn_open_folder, btn_clear, cmb_sort})
        w->setEnabled(enabled);
}

ThumbStrip::~ThumbStrip() {
    // The loader's destructor waits for its thread; no request is left after stop().
    delete _loader.data();
}

void ThumbStrip::shutdown() {
    if (_loader) _loader->stop();
}

void ThumbStrip::_set_count(int n) {
    lbl_count->setText(i18n::tr("count_images", n));
}
