// SPDX-License-Identifier: MIT
// Entry: application object, identity, icon, theme, splash, main window, event loop.
#include "app/constants.h"
#include "app/i18n.h"
#include "app/startup.h"
#include "base/thread_priority.h"
#include "engine/context.h"
#include "ui/dialogs.h"
#include "ui/image_list/image_list.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/splash.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#endif

namespace {

void set_shell_identity() {
#ifdef Q_OS_WIN
    SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(constants::APP_ID.utf16()));
#else
    // Lets the desktop match the window with the installed entry and its icon.
    QGuiApplication::setDesktopFileName(constants::desktop_id());
#endif
}

// Calls `then` once, from the event loop, after the window's first paint event; or after a
// second if none comes (a window shown minimised is not painted).
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> then)
        : _window(window), _then(std::move(then)) {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { _fire(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { _fire(); });
        return false;
    }

private:
    void _fire() {
        if (!_then) return;
        _window->removeEventFilter(this);
        std::exchange(_then, nullptr)();
    }
    QWidget* _window;
    std::function<void()> _then;
};

} // namespace

int main(int argc, char** argv) {
    // Answered before the application object exists, which would need a display.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QString> text = startup::info_text(args)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(constants::APP_NAME);
    qt_translations::install(i18n::get_language());
    // A run's workers then leave the GUI thread its turn.
    thread_priority::set_workers_give_way(true);
    // Made once the window has been painted (libvips and its modules take a good part of the
    // start-up), before anything can render: nothing is listed until then.
    std::optional<engine::Context> context;
    set_shell_identity();
    const QString icon = startup::resource_path(QStringLiteral("app.ico"));
    if (QFileInfo::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
    theme::apply_font(app);

    const auto image = splash::show_startup_image();
    splash::install(image.get());
    splash::_splash_text(i18n::tr("splash_loading"));
    MainWindow window;
    window.restore_session();
    theme::apply_style_sheet(app); // once over the built window, not at every reparenting
    splash::_close_splash();
    // Once the window has appeared, so that it is painted before the list fills and a
    // question about a large import sits over it.
    AfterFirstPaint started(&window, [&window, &context] {
        try {
            context.emplace();
        } catch (const std::exception& e) {
            dialogs::critical(&window, constants::APP_NAME, QString::fromUtf8(e.what()));
            QApplication::exit(1);
            return;
        }
        const QStringList args = QApplication::arguments().mid(1);
        window.add_command_line(args);
        window.select_image(startup::selected_on_command_line(args));
    });
    window.show();
    return QApplication::exec();
}
