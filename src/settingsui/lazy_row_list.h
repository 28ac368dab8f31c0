#pragma once
// A vertically scrolling list of rows of one height that builds only the rows in view, keyed by
// an identity: rows that stay in the list are kept and refreshed, others are made as they scroll
// in and dropped as they scroll out. The list scrolls to a row by its identity. Main thread only.

#include "settingsui/settings_scroll_view.h"

#include <QStringList>
#include <map>

class LazyRowList : public SettingsScrollView {
 public:
  LazyRowList(double rowHeight, double spacing, double topPadding, double endSpacer);

  struct Source {
    std::function<int()> count;
    std::function<QString(int index)> identity;
    std::function<kit::ViewPtr(int index)> makeRow;
    // A kept row whose content may have changed (its index may be another one now).
    std::function<void(kit::View& row, int index)> refreshRow;
  };
  void setSource(Source source);
  // The rows changed: new height, rows that left dropped, kept ones refreshed and placed again.
  void reload();
  double stride() const { return rowHeight_ + spacing_; }
  // The built rows, top to bottom, with their identities.
  std::vector<std::pair<QString, kit::View*>> builtRows() const;

  void layout() override;

 private:
  void buildVisibleRows();
  std::optional<int> indexOf(const QString& identity) const;

  double rowHeight_, spacing_, topPadding_;
  Source source_;
  std::shared_ptr<kit::View> document_;
  std::map<QString, kit::ViewPtr> rows_;
};
