// SPDX-License-Identifier: MIT
// Entry: application object, identity, icon, theme, splash, main window, event loop.
#include "app/constants.h"
#include "app/i18n.h"
#include "app/startup.h"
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
#include <optional>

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
    std::optional<engine::Context> context; // before any thread that may render
    try {
        context.emplace();
    } catch (const std::exception& e) {
        dialogs::critical(nullptr, constants::APP_NAME, QString::fromUtf8(e.what()));
        return 1;
    }
    set_shell_identity();
    const QString icon = startup::resource_path(QStringLiteral("app.ico"));
    if (QFileInfo::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
    theme::apply_theme(app);

    const auto image = splash::show_startup_image();
    splash::install(image.get());
    splash::_splash_text(i18n::tr("splash_loading"));
    MainWindow window;
    window.restore_session();
    splash::_close_splash();
    window.show();
    // Once the window has appeared, so that it is painted before the list fills and a
    // question about a large import sits over it.
    QTimer::singleShot(0, &window, [&window] {
        const QStringList args = QApplication::arguments().mid(1);
        window.add_command_line(args);
        window.select_image(startup::selected_on_command_line(args));
    });
    return QApplication::exec();
}
