// SPDX-License-Identifier: MIT
#include "model/output_options.h"

namespace output_options {

// Leading dots are skipped, so a name like ".png" has no extension. "a.B.JPG" gives ".jpg", and
// "..x" gives an empty string because its last dot is not past the leading ones.
QString lower_ext(const QFileInfo& info) {
    const QString name = info.fileName();
    qsizetype first = 0;
    while (first < name.size() && name[first] == u'.')
        ++first;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > first ? name.mid(dot).toLower() : QString();
}

bool has_supported_ext(const QString& path) {
    return SUPPORTED_INPUT_EXT.contains(lower_ext(QFileInfo(path)));
}

// An empty result means the text is acceptable.
QString credit_problem(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("holds a control character");
    return {};
}

// Returns an empty string when valid; otherwise returns a message naming the first problem found.
// A pattern must not be blank and may hold no slash, backslash or control character.
QString naming_problem(const QString& naming) {
    if (naming == NAMING_SUFFIX || naming == NAMING_PREFIX || naming == NAMING_SEQUENCE) return {};
    if (!naming.startsWith(NAMING_PATTERN))
        return QStringLiteral("expected suffix, prefix, sequence or pattern:PATTERN, not \"%1\"")
            .arg(naming);
    const QString pattern = naming.mid(NAMING_PATTERN.size());
    if (pattern.trimmed().isEmpty()) return QStringLiteral("the naming pattern is empty");
    for (const QChar c : pattern) {
        if (c == u'/' || c == u'\\')
            return QStringLiteral("the naming pattern holds a path separator (%1)").arg(c);
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("the naming pattern holds a control character");
    }
    return {};
}

} // namespace output_options
