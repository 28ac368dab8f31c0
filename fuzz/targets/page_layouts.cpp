// The stored page layouts ("AppGridPageLayouts" in the user defaults), which the user may have
// edited or damaged: read as the store's start reads them, cleaned, and normalised against an order
// of tiles as the first sync does.

#include "fuzz_targets.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"
#include "targets/target_list.h"

#include <QSet>
#include <QUuid>

namespace fuzzing {

namespace {

using Mode = AppGridPageStore::Mode;

// What the load promises of every layout it keeps: a capacity of at least 1, no page over it, no
// empty page and each key once, in the order of its first place in the stored pages.
void checkCleaned(const AppGridPageStore::StoredModeLayouts& stored) {
  const AppGridPageStore::ModeLayouts layouts = AppGridPageStore::layoutsFromStored(stored);
  mustHold(layouts.size() == stored.size(), "every stored mode is read");
  for (auto it = layouts.cbegin(); it != layouts.cend(); ++it) {
    const GridPageLayout& layout = it.value();
    mustHold(layout.capacity >= 1, "a layout read back has a capacity of at least 1");
    for (const QStringList& page : layout.pages) {
      mustHold(!page.isEmpty(), "a layout read back has no empty page");
      mustHold(page.size() <= layout.capacity, "a layout read back has no page over its capacity");
    }
    QStringList firsts;
    QSet<QString> seen;
    for (const QStringList& page : stored.value(it.key()).pages) {
      for (const QString& key : page) {
        if (!seen.contains(key)) firsts.append(key);
        seen.insert(key);
      }
    }
    mustHold(layout.flattened() == firsts, "a layout read back keeps each key once, at its first place");

    // The first sync: an order that keeps every other key, backwards, and brings a new one.
    QStringList order;
    for (qsizetype i = firsts.size() - 1; i >= 0; i -= 2) order.append(firsts[i]);
    const QString added = QStringLiteral("/Applications/New tile.app");
    if (!seen.contains(added)) order.append(added);
    GridPageLayout normalized = layout;
    AppGridPageStore::normalize(order, {}, {}, normalized);
    mustHold(normalized.flattened() == order, "a normalised layout holds the order's keys in its order");
    for (const QStringList& page : normalized.pages) {
      mustHold(!page.isEmpty() && page.size() <= normalized.capacity, "a normalised page is within its capacity");
    }
  }
}

}  // namespace

void run_page_layouts(const QByteArray& input) {
  const auto storage = AppGridPageStore::Storage::decode(input);
  if (!storage) return;
  checkCleaned(storage->main);
  for (const AppGridPageStore::StoredModeLayouts& folder : storage->folders) checkCleaned(folder);
  // What was read is what a save writes back.
  const auto again = AppGridPageStore::Storage::decode(storage->encoded());
  mustHold(again.has_value(), "stored layouts read encode and read again");
  mustHold(again->main == storage->main && again->folders == storage->folders, "stored layouts survive a write");
}

QList<QByteArray> seeds_page_layouts() {
  const QUuid folder = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
  AppGridPageStore::Storage written;
  written.main.insert(Mode::fullScreen, {35, {{"/Applications/Mail.app", "folder_6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                                              {"/Applications/Safari.app", "/Applications/Safari.app#2"}}});
  written.main.insert(Mode::compact, {21, {{"/Applications/Mail.app", "/Applications/Safari.app"}}});
  written.folders.insert(folder, {{Mode::fullScreen, {35, {{"/Applications/Notes.app"}, {"empty_icon_1"}}}}});
  written.migratedMain = true;
  written.migratedFolders = QList<QUuid>{folder};

  // What the program never writes: a capacity below 1, a crowded page, repeated keys, an empty page.
  AppGridPageStore::Storage damaged;
  damaged.main.insert(Mode::fullScreen, {1, {{"a", "b", "c", "d", "a"}, {}, {"b", "e"}}});
  damaged.main.insert(Mode::compact, {-4, {{"x", "y"}, {"x"}}});
  return {written.encoded(), damaged.encoded()};
}

}  // namespace fuzzing
