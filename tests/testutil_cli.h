// SPDX-License-Identifier: MIT
// tessarin-cli run as a user runs it, for the tests that compare its results with the window's.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testutil {

struct CliResult {
    int code = -1; // -1 when it crashed or did not finish
    QByteArray out;
    QString err;
};

// Runs tessarin-cli with `args` in `cwd`, waiting at most three minutes.
CliResult run_cli_in(const QStringList& args, const QString& cwd);

} // namespace testutil
