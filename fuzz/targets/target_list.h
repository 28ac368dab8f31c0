/*
 * Declares two functions for each target name, one that takes an input and one that returns the
 * seeds. The registry takes the addresses of both, so a name entered there needs both defined in
 * some target source, or the program doesn't link.
 */
#pragma once
// The entry points and seeds of each target, gathered into the table of fuzz_targets.h.

#include <QByteArray>
#include <QList>

namespace fuzzing {

// `lzfse` declares run_lzfse and seeds_lzfse. The macro is undefined again after the list, so
// files that include this header don't see it.
#define TILEFOLD_FUZZ_TARGET(name)          \
  void run_##name(const QByteArray& input); \
  QList<QByteArray> seeds_##name();

TILEFOLD_FUZZ_TARGET(plist)
TILEFOLD_FUZZ_TARGET(settings)
TILEFOLD_FUZZ_TARGET(info_plist)
TILEFOLD_FUZZ_TARGET(layout_backup)
TILEFOLD_FUZZ_TARGET(launch_stats)
TILEFOLD_FUZZ_TARGET(saved_records)
TILEFOLD_FUZZ_TARGET(favorites)
TILEFOLD_FUZZ_TARGET(bookmark)
TILEFOLD_FUZZ_TARGET(launchpad_db)
TILEFOLD_FUZZ_TARGET(strings)
TILEFOLD_FUZZ_TARGET(localized_name)
TILEFOLD_FUZZ_TARGET(icon)
TILEFOLD_FUZZ_TARGET(plain_png)
TILEFOLD_FUZZ_TARGET(ai_reply)
TILEFOLD_FUZZ_TARGET(ai_prompt)
TILEFOLD_FUZZ_TARGET(desktop_entry)
TILEFOLD_FUZZ_TARGET(desktop_exec)
TILEFOLD_FUZZ_TARGET(desktop_entry_values)
TILEFOLD_FUZZ_TARGET(lzfse)
TILEFOLD_FUZZ_TARGET(calendar_cache)
TILEFOLD_FUZZ_TARGET(xar)
TILEFOLD_FUZZ_TARGET(file_progress)
TILEFOLD_FUZZ_TARGET(page_layouts)
TILEFOLD_FUZZ_TARGET(desktop_picture)
TILEFOLD_FUZZ_TARGET(wallpaper_picture)
TILEFOLD_FUZZ_TARGET(url_handlers)
TILEFOLD_FUZZ_TARGET(autostart_entry)
TILEFOLD_FUZZ_TARGET(stored_values)

#undef TILEFOLD_FUZZ_TARGET

}  // namespace fuzzing
