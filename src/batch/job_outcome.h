// SPDX-License-Identifier: MIT
// What became of one file of a batch run, as a value the window and the command-line tool both
// turn into their own words.
#pragma once

#include <QMetaType>
#include <QString>

// Cancelled: the run was stopped before the job started; nothing was read or written.
enum class JobStatus { Written, Skipped, Failed, Cancelled };

// The step that failed, told by where the failure happened, never by its message: reading the
// source, drawing the layers, encoding the output, or putting the file into the output folder.
enum class FailureKind { None, Decode, Render, Encode, Write };

struct JobOutcome {
    int seq = 0; // the file's 1-based position in the run
    QString source;
    JobStatus status = JobStatus::Failed;
    QString target;                       // Written: the output file
    FailureKind kind = FailureKind::None; // Failed
    QString detail;                       // Failed: one line, the cause, without the source path
};

Q_DECLARE_METATYPE(JobOutcome)
