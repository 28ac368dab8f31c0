/*
 * Builds the one table that links a target's name to the function that runs an input and the
 * function that makes its seeds. The function pairs are declared in targets/target_list.h, so an
 * entry compiles only if that list has the same name, while a target listed there but not entered
 * here is simply missing from targets().
 */
#include "fuzz_targets.h"
#include "targets/target_list.h"

namespace fuzzing {

// `plist` becomes Target{"plist", &run_plist, &seeds_plist}, so the name and its two functions
// can't drift apart.
#define TILEFOLD_FUZZ_ENTRY(name) Target{#name, &run_##name, &seeds_##name}

std::span<const Target> targets() {
  // Static because the returned span only points at the array.
  static const Target all[] = {
      TILEFOLD_FUZZ_ENTRY(plist),
      TILEFOLD_FUZZ_ENTRY(settings),
      TILEFOLD_FUZZ_ENTRY(info_plist),
      TILEFOLD_FUZZ_ENTRY(layout_backup),
      TILEFOLD_FUZZ_ENTRY(launch_stats),
      TILEFOLD_FUZZ_ENTRY(saved_records),
      TILEFOLD_FUZZ_ENTRY(favorites),
      TILEFOLD_FUZZ_ENTRY(bookmark),
      TILEFOLD_FUZZ_ENTRY(launchpad_db),
      TILEFOLD_FUZZ_ENTRY(strings),
      TILEFOLD_FUZZ_ENTRY(localized_name),
      TILEFOLD_FUZZ_ENTRY(icon),
      TILEFOLD_FUZZ_ENTRY(plain_png),
      TILEFOLD_FUZZ_ENTRY(ai_reply),
      TILEFOLD_FUZZ_ENTRY(ai_prompt),
      TILEFOLD_FUZZ_ENTRY(desktop_entry),
      TILEFOLD_FUZZ_ENTRY(desktop_exec),
      TILEFOLD_FUZZ_ENTRY(desktop_entry_values),
      TILEFOLD_FUZZ_ENTRY(lzfse),
      TILEFOLD_FUZZ_ENTRY(calendar_cache),
      TILEFOLD_FUZZ_ENTRY(xar),
      TILEFOLD_FUZZ_ENTRY(file_progress),
      TILEFOLD_FUZZ_ENTRY(page_layouts),
      TILEFOLD_FUZZ_ENTRY(desktop_picture),
      TILEFOLD_FUZZ_ENTRY(wallpaper_picture),
      TILEFOLD_FUZZ_ENTRY(url_handlers),
      TILEFOLD_FUZZ_ENTRY(autostart_entry),
      TILEFOLD_FUZZ_ENTRY(stored_values),
  };
  return all;
}

}  // namespace fuzzing
