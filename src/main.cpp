// SPDX-License-Identifier: MIT
#include "core/constants.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(constants::APP_NAME);
    QMainWindow window;
    window.setWindowTitle(constants::APP_NAME);
    window.show();
    return QApplication::exec();
}
