/*
 * Builds a menu item for a set of apps and, when the item is chosen, adds those apps to the store.
 * The item holds only paths, so add() looks them up again through apps() and asks the store again
 * which can be added; the choice therefore acts on the apps as they are then. A missing
 * availability callback means no item, and a missing store means a disabled one.
 */
#include "bars/add_to_favorites_action.h"

#include "bars/favorite_apps_store.h"
#include "kit/localized.h"
#include "kit/menu.h"

#include <limits>

std::shared_ptr<AddToFavoritesAction> AddToFavoritesAction::make(Environment environment) {
  return std::shared_ptr<AddToFavoritesAction>(new AddToFavoritesAction(std::move(environment)));
}

bool AddToFavoritesAction::isAvailable() const { return env_.isAvailable && env_.isAvailable(); }

QList<AppInfo> AddToFavoritesAction::apps(const QStringList& paths) const {
  const QList<AppInfo> all = env_.allAvailableApps ? env_.allAvailableApps() : QList<AppInfo>();
  QList<AppInfo> found;
  for (const QString& path : paths) {
    // The comparison is exact, and a path given twice yields its app twice.
    const auto it = std::find_if(all.cbegin(), all.cend(), [&](const AppInfo& a) { return a.path == path; });
    if (it != all.cend()) found.append(*it);
  }
  return found;
}

std::shared_ptr<kit::MenuItem> AddToFavoritesAction::menuItems(const QList<AppInfo>& apps, const QString& title) {
  if (!isAvailable()) return nullptr;
  auto item = kit::MenuItem::create(
      title,
      [weak = weak_from_this()](kit::MenuItem& sender) {
        // The item can outlive this object; choosing it then does nothing.
        if (const auto self = weak.lock()) self->add(sender);
      },
      QString(), QStringLiteral("add:"));
  QStringList paths;
  for (const AppInfo& app : apps) paths << app.path;
  item->setRepresentedObject(paths);
  if (const QImage star = kit::symbolImage(QStringLiteral("star"), 32); !star.isNull()) item->setImage(star);
  FavoriteAppsStore* store = env_.store;
  // The state is worked out once, when the item is built, and the validator below repeats that
  // captured answer instead of asking the store again.
  const bool enabled = store && !store->addableApps(apps).isEmpty();
  item->setEnabled(enabled);
  item->setValidator([enabled](const kit::MenuItem&) { return enabled; });
  return item;
}

std::shared_ptr<kit::MenuItem> AddToFavoritesAction::menuItem(const QString& path) {
  if (!isAvailable()) return nullptr;
  return menuItems(apps({path}), kit::localized("AddToFavoritesAction", "Add to Favorites",
                                                "Context menu item: put the app in the favorite apps row"));
}

void AddToFavoritesAction::add(const kit::MenuItem& sender) {
  const QVariant represented = sender.representedObject();
  // An item carrying anything but a path list is ignored.
  if (represented.typeId() != QMetaType::QStringList) return;
  FavoriteAppsStore* store = env_.store;
  if (!store) return;
  const QList<AppInfo> addable = store->addableApps(apps(represented.toStringList()));
  // The largest index stands for the end of the row.
  if (!addable.isEmpty()) store->add(addable, std::numeric_limits<qsizetype>::max());
}
