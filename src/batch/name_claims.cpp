// SPDX-License-Identifier: MIT
#include "batch/name_claims.h"

#include "base/file_names.h"

NameClaims::NameClaims(const QStringList& inputs) {
    for (const QString& input : inputs)
        if (const std::optional<file_id::FileId> id = file_id::of(input)) _inputs.insert(*id);
}

// A name in a folder that does not exist (yet) is known by its cleaned absolute spelling.
file_id::EntryKey NameClaims::_key(const QString& path) {
    return file_id::entry(path).value_or(file_id::EntryKey{{}, file_names::absolute(path)});
}

// A name with nothing behind it cannot be an input.
bool NameClaims::_is_input(const QString& path) const {
    if (_inputs.isEmpty()) return false;
    const std::optional<file_id::FileId> id = file_id::of(path);
    return id && _inputs.contains(*id);
}
