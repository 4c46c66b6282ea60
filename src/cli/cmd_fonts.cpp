// SPDX-License-Identifier: MIT
// tessarin-cli fonts: the window's font list, so scripts can pick the same fonts.
#include "app/fonts.h"
#include "app/i18n.h"
#include "cli/cli_support.h"
#include "cli/commands.h"

#include <cstdio>

namespace cli {
namespace {

const char* const USAGE =
    "Usage: tessarin-cli fonts [--lang en|zh]\n"
    "Lists the system fonts as the window's font boxes do: one line per font, the display name,\n"
    "a tab, then the file's path. --lang picks the display names' language (default: the\n"
    "interface language).\n";

} // namespace

int cmd_fonts(const QStringList& args) {
    return run_reporting(QString::fromLatin1(USAGE), [&] {
        QCommandLineParser parser;
        parser.addOptions({{"lang", "", "code"}});
        parse_or_throw(parser, "fonts", args, 0);
        // Without --lang, nullopt is passed and list_system_fonts picks the language; the usage
        // names the interface language.
        std::optional<QString> lang;
        if (parser.isSet("lang")) {
            lang = parser.value("lang");
            if (*lang != i18n::LANG_EN && *lang != i18n::LANG_ZH)
                throw UsageError("--lang takes one of en|zh");
        }
        // The whole list is built as UTF-8 "name<TAB>path" lines and written with a single fwrite.
        QByteArray out;
        for (const fonts::FontEntry& f : fonts::list_system_fonts(lang))
            out += (f.name + u'\t' + f.path + u'\n').toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        // A stdout that cannot take the list, for example a full disk, shows as a failed flush and
        // exits with 1.
        return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_FAILED;
    });
}

} // namespace cli
