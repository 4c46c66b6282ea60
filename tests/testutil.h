// SPDX-License-Identifier: MIT
// Shared helpers of the test executables.
#pragma once

#include "engine/context.h"

#include <QString>
#include <QTemporaryDir>

namespace testutil {

// Points APPDATA at a fresh temporary folder for the whole test process, so no test reads or
// writes the user's real settings. Call first thing in main() (see TESSARIN_TEST_MAIN).
QTemporaryDir& isolate_appdata();

// Folder of the committed test fixtures (tests/data).
QString data_path(const QString& name);

} // namespace testutil

// QTEST_MAIN with the settings isolated before the application object exists.
#define TESSARIN_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) {                                                              \
        testutil::isolate_appdata();                                                               \
        QApplication app(argc, argv);                                                              \
        const engine::Context context;                                                             \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
