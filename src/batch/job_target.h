// SPDX-License-Identifier: MIT
// Where a job's output goes: a name claimed among the jobs of this run, or one a plan fixed.
#pragma once

#include "model/output_options.h"

#include <QString>
#include <optional>

class NameClaims;
class StagedFile;

// The name a job holds from before it reads its source until its file is placed or released.
struct Reservation {
    QString path;
    QString ext; // lower case with its dot: decides the encoder
    bool replace = false;
};

class JobTarget {
public:
    virtual ~JobTarget() = default;
    // The name to write, decided before anything is decoded; nullopt: the job is skipped.
    virtual std::optional<Reservation> reserve() = 0;
    // Moves the finished file into place; returns the final path, or nullopt when the policy now
    // skips (a file appeared at every name it may take). Throws std::runtime_error.
    virtual std::optional<QString> place(StagedFile& staged, const Reservation& r) = 0;
    // Gives back a name that was reserved and never placed.
    virtual void release(const Reservation& r) noexcept = 0;
};

// A name resolved now by the run's naming rule and duplicate policy, against the disk and the
// names the other jobs of the run hold (see resolve_output_path), in the source's output folder
// (output_folder), which is created first: a name is then always claimed under its folder's
// identity, never once under its spelling and once under that identity.
class ClaimedTarget final : public JobTarget {
public:
    ClaimedTarget(QString source, const output_options::OutputOptions& opts, int seq,
                  NameClaims& claims, QString subfolder = {});
    std::optional<Reservation> reserve() override;
    std::optional<QString> place(StagedFile& staged, const Reservation& r) override;
    void release(const Reservation& r) noexcept override;

private:
    const QString _source;
    const output_options::OutputOptions& _opts;
    const int _seq;
    NameClaims& _claims;
    const QString _subfolder;
};

// The name a plan resolved beforehand, nullopt for a file the plan skips; a subfolder of the
// output folder it lies in is created when missing. Under "overwrite" the
// target is replaced; under "rename" and "skip" anything found there (written by an earlier
// attempt of the same shard, or by someone else since the plan was made, a dangling link
// included) is never replaced and the job is skipped, so a shard run again finishes what is left.
class PlannedTarget final : public JobTarget {
public:
    PlannedTarget(std::optional<QString> target, const output_options::OutputOptions& opts);
    std::optional<Reservation> reserve() override;
    std::optional<QString> place(StagedFile& staged, const Reservation& r) override;
    void release(const Reservation&) noexcept override {}

private:
    const std::optional<QString> _target;
    const QString _out_dir;
    const bool _replace;
};
