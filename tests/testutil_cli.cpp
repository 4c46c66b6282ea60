// SPDX-License-Identifier: MIT
#include "testutil_cli.h"

#include <QProcess>

namespace testutil {

CliResult run_cli_in(const QStringList& args, const QString& cwd) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(QStringLiteral(TESSARIN_CLI), args);
    CliResult r;
    // On a timeout of 180000 ms, the three minutes, the result keeps code -1 and empty output.
    if (!p.waitForFinished(180000)) return r;
    // A crash also gives -1, whatever exit code the process reported.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace testutil
