#pragma once
// The Apps tab: every installed application, hidden ones included, with its icon, shown name and
// a check box that is on while it is visible; a click on a row or its box hides or shows it at
// once. A search field and a filter (all, hidden, visible) narrow the list, "Hide all" (after a
// confirmation) and "Show all" act on every application, a caption counts the hidden ones, and
// the option "Show hidden apps in search results" sits above. Every change of the hidden set
// empties the grid's undo history and goes to the catalogue. Only the rows in view are built.
// Main thread only.

#include "catalogue/app_info.h"
#include "settingsui/settings_control.h"
#include "settingsui/settings_tab_context.h"

#include <QSet>

class SettingsButton;
class SettingsLeadingCheckboxRow;
class SettingsSearchBox;
class LazyRowList;
class Spinner;

enum class AppsListFilter { all, hidden, visible };
QString label(AppsListFilter filter);

class AppsTabView : public kit::View {
 public:
  static constexpr double rowHeight = 28;  // a 20-point icon with 4 points above and below
  static constexpr double rowSpacing = 8;
  static constexpr double listEndSpacer = 40;

  explicit AppsTabView(SettingsTabContext context);
  ~AppsTabView() override;

  // --- State
  const QList<AppInfo>& allApps() const { return allApps_; }
  const QSet<QString>& hiddenApps() const { return hiddenApps_; }
  bool isLoading() const { return isLoading_; }
  const QString& searchText() const { return searchText_; }
  AppsListFilter listFilter() const { return listFilter_; }
  bool showHideAllConfirmation() const { return showHideAllConfirmation_; }
  double listTopFeather() const;
  double listBottomFeather() const;

  // --- Actions
  void loadApps();
  void hideAllApps();
  void showAllApps();
  void toggleHidden(const AppInfo& app);
  bool isVisible(const AppInfo& app) const;
  void setVisible(const AppInfo& app, bool visible);
  void setSearchText(const QString& text);
  void setListFilter(AppsListFilter filter);
  // "Hide all": asks for the confirmation, whose "Continue" hides everything.
  void requestHideAll();

  // --- Derived
  QList<AppInfo> filteredApps() const;
  static QList<AppInfo> filterApps(const QList<AppInfo>& apps, const QSet<QString>& hidden, AppsListFilter filter,
                                   const QString& searchText);
  QString hiddenCountText() const;
  bool isHideAllEnabled() const;

  // --- Parts (for the window's owner and tests)
  SettingsSearchBox& searchBox() const { return *searchBox_; }
  LazyRowList& list() const { return *list_; }
  SettingsButton& hideAllButton() const { return *hideAll_; }
  SettingsButton& showAllButton() const { return *showAll_; }
  SettingsButton& filterButton() const { return *filterButton_; }
  // The rows built now, by path, in the document's coordinates.
  std::vector<std::pair<QString, kit::View*>> builtRows() const;

  void layout() override;
  void viewDidMoveToWindow() override;
  bool mouseDown(const kit::Event& event) override;

 private:
  void commitHidden();
  void refreshList();
  void updateHeader();

  SettingsTabContext context_;
  QList<AppInfo> allApps_;
  QSet<QString> hiddenApps_;
  bool isLoading_ = true;
  QString searchText_;
  AppsListFilter listFilter_ = AppsListFilter::all;
  bool showHideAllConfirmation_ = false;
  QList<AppInfo> shown_;

  std::shared_ptr<SettingsStack> top_;
  std::shared_ptr<SettingsLeadingCheckboxRow> searchOption_;
  std::shared_ptr<SettingsButton> hideAll_;
  std::shared_ptr<SettingsButton> showAll_;
  std::shared_ptr<SettingsSearchBox> searchBox_;
  std::shared_ptr<SettingsButton> filterButton_;
  std::shared_ptr<SettingsText> hiddenCount_;
  std::shared_ptr<SettingsRow> loadingRow_;
  std::shared_ptr<LazyRowList> list_;
};
