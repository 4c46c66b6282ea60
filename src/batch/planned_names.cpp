// SPDX-License-Identifier: MIT
#include "batch/planned_names.h"

#include "base/file_names.h"
#include "batch/name_claims.h"
#include "batch/output_path.h"
#include "imageio/photo_facts.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace planned_names {

// Mirrors a run: claims are built from the same inputs and every name goes through the same
// resolver. The predicted targets therefore match what the run writes, as long as the output
// folder does not change in between.
std::vector<Named> name_all(const std::vector<SourceFile>& files,
                            const output_options::OutputOptions& opts,
                            const std::function<bool()>& cancelled) {
    using namespace output_options;
    std::vector<Named> out;
    out.reserve(files.size());
    QStringList inputs;
    for (const SourceFile& f : files)
        inputs << f.path;
    // As the run builds them, so its inputs are held back here too.
    NameClaims claims(inputs);
    const bool pattern = opts.naming.startsWith(NAMING_PATTERN);
    for (size_t i = 0; i < files.size(); ++i) {
        // Checked before each file, so a cancelled call still returns every entry finished so far.
        if (cancelled && cancelled()) break;
        Named n;
        n.seq = int(i) + 1;
        n.source = files[i].path;
        QString folder;
        // Read once for both the name and the resolver.
        const tokens::PhotoFacts facts = pattern ? photo_facts::read(n.source) : tokens::PhotoFacts{};
        // Any runtime_error from the folder, the name or the resolver marks only this file Failed
        // with its message; the files after it are still named. A pattern that leaves an empty
        // name is one such error.
        try {
            folder = output_path::output_folder(opts, files[i].subfolder);
            n.name = output_path::output_name(n.source, opts.naming, opts.format, n.seq, facts);
            n.target = output_path::build_output_path(n.source, folder, opts.naming,
                                                      opts.format, n.seq, opts.dup_policy,
                                                      &claims, &facts);
        } catch (const std::runtime_error& e) {
            n.fate = Fate::Failed;
            n.error = QString::fromUtf8(e.what());
            out.push_back(std::move(n));
            continue;
        }
        // The name before the duplicate policy, in the chosen folder. A target equal to it kept
        // its name; any other target was renumbered by the policy.
        const QString planned = QDir(folder).filePath(n.name);
        const bool on_disk = file_names::exists_or_link(planned);
        if (!n.target)
            n.fate = Fate::Skipped;
        else if (*n.target != planned)
            n.fate = Fate::Renamed;
        else if (on_disk)
            n.fate = Fate::Replaces;
        // A Renamed or Skipped file with nothing on disk at its planned name was blocked by the
        // claims: another job of the run, or one of its inputs.
        n.taken_in_run = n.fate != Fate::New && n.fate != Fate::Replaces && !on_disk;
        out.push_back(std::move(n));
    }
    return out;
}

} // namespace planned_names
