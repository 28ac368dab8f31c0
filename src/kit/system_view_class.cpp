/*
 * Keeps a process-wide table of view factories by class name, filled and emptied by
 * offerSystemViewClass. Lookups of an absent name return an empty function, which
 * glassEffectViewAvailable reads as false.
 */
#include "kit/system_view_class.h"

#include <QHash>

namespace kit {
namespace {

// The table is built on first use, so static initialisers elsewhere may call in.
QHash<QString, SystemViewClass>& offered() {
  static QHash<QString, SystemViewClass> classes;
  return classes;
}

}  // namespace

SystemViewClass lookupSystemViewClass(const QString& className) { return offered().value(className); }

bool glassEffectViewAvailable() { return static_cast<bool>(lookupSystemViewClass(QStringLiteral("NSGlassEffectView"))); }

void offerSystemViewClass(const QString& className, SystemViewClass viewClass) {
  if (viewClass) {
    offered().insert(className, std::move(viewClass));
  } else {
    offered().remove(className);
  }
}

QList<QVariant> RecordingSystemView::callsOf(const QString& selector) const {
  QList<QVariant> out;
  for (const auto& [name, value] : calls_) {
    if (name == selector) out << value;
  }
  return out;
}

}  // namespace kit
