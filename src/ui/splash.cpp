// SPDX-License-Identifier: MIT
#include "ui/splash.h"

#include "app/constants.h"
#include "app/i18n.h"
#include "ui/theme.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <atomic>

namespace splash {
namespace {

// Not owned; install() replaces it, and nullptr turns both calls off.
Service* g_service = nullptr;
// Once set, _splash_text does nothing and _close_splash returns at once.
std::atomic_bool g_closed{false};

class ScreenService final : public Service {
public:
    // The screen is shown as soon as it is built.
    explicit ScreenService(const QPixmap& pix) : _screen(pix) { _screen.show(); }
    bool is_showing() const override { return _screen.isVisible(); }
    void set_text(const QString& msg) override {
        _screen.showMessage(msg, Qt::AlignLeft | Qt::AlignBottom, QColor(theme::C_TEXT_DIM));
    }
    void close() override { _screen.close(); }

private:
    QSplashScreen _screen;
};

// A 480 by 200 picture holds the application name at 28 px bold, the subtitle at 15 px below it,
// and a short accent bar under both.
QPixmap draw_image() {
    QPixmap pix(480, 200);
    pix.fill(QColor(theme::C_BG_TOP));
    QPainter p(&pix);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont title = p.font();
    title.setPixelSize(28);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(theme::C_TEXT));
    p.drawText(QRect(24, 48, 432, 40), Qt::AlignLeft | Qt::AlignVCenter, constants::APP_NAME);
    QFont sub = p.font();
    sub.setPixelSize(15);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(theme::C_TEXT_DIM));
    p.drawText(QRect(24, 92, 432, 24), Qt::AlignLeft | Qt::AlignVCenter, i18n::tr("app_subtitle"));
    p.fillRect(QRect(24, 128, 48, 3), QColor(theme::C_ACCENT));
    return pix;
}

} // namespace

void install(Service* service) {
    g_service = service;
}

void _splash_text(const QString& msg) {
    try {
        // Any exception is swallowed, so a failing service cannot stop start-up.
        if (g_service && !g_closed && g_service->is_showing()) g_service->set_text(msg);
    } catch (...) {
    }
}

void _close_splash() {
    // The flag is set before close() is tried, so a close that throws still counts and is never
    // retried.
    if (g_closed.exchange(true)) return;
    try {
        if (g_service) g_service->close();
    } catch (...) {
    }
}

std::unique_ptr<Service> show_startup_image() {
    // The caller owns the result. It is not installed here, and it must outlive any install() that
    // hands it over.
    return std::make_unique<ScreenService>(draw_image());
}

} // namespace splash
