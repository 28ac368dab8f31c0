/*
 * Keeps a map from identity to view in step with the visible part of the document. A geometry
 * change, a layout pass and a reload all end in `buildVisibleRows`, which makes or refreshes the
 * rows in range and drops the others. Positions are computed from the index, so a row that has no
 * view yet can still be located. Identities must be unique, because two rows with the same one
 * would share a view.
 */
#include "settingsui/lazy_row_list.h"

#include <QSet>
#include <algorithm>
#include <cmath>

LazyRowList::LazyRowList(double rowHeight, double spacing, double topPadding, double endSpacer)
    : rowHeight_(rowHeight), spacing_(spacing), topPadding_(topPadding), document_(std::make_shared<kit::View>()) {
  setDocumentView(document_);
  setBottomPadding(endSpacer);
  onGeometryChange = [this] { buildVisibleRows(); };
  locateIdentity = [this](const QString& identity) -> std::optional<QRectF> {
    const std::optional<int> index = indexOf(identity);
    if (!index) return std::nullopt;
    return QRectF(0, topPadding_ + *index * stride(), bounds().width(), rowHeight_);
  };
}

void LazyRowList::setSource(Source source) {
  source_ = std::move(source);
  reload();
}

std::optional<int> LazyRowList::indexOf(const QString& identity) const {
  const int n = source_.count ? source_.count() : 0;
  for (int i = 0; i < n; ++i) {
    // A linear search that asks the source for one identity after another; the first match wins.
    if (source_.identity(i) == identity) return i;
  }
  return std::nullopt;
}

void LazyRowList::reload() {
  const int n = source_.count ? source_.count() : 0;
  QSet<QString> present;
  for (int i = 0; i < n; ++i) present.insert(source_.identity(i));
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (!present.contains(it->first)) {
      it->second->removeFromSuperview();
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  // The last row has no gap after it: with rows of 20, spacing 4 and top padding 10, three rows
  // give 10 + 3 * 24 - 4 = 78.
  setDocumentHeight(n == 0 ? topPadding_ : topPadding_ + n * stride() - spacing_);
  // Kept rows may sit at other indexes now: buildVisibleRows places and refreshes them.
  buildVisibleRows();
}

void LazyRowList::layout() {
  SettingsScrollView::layout();
  buildVisibleRows();
}

void LazyRowList::buildVisibleRows() {
  const int n = source_.count ? source_.count() : 0;
  const QRectF visible = scrollView().documentVisibleRect();
  const double width = bounds().width();
  QSet<QString> keep;
  // With no rows or no visible height `keep` stays empty, and the loop at the end drops every
  // built row.
  if (n > 0 && visible.height() > 0) {
    // With stride 24 and top padding 10, a view from 58 to 106 gives floor(48 / 24) = 2 and
    // ceil(96 / 24) = 4. Rounding up can include a row that starts just at the lower edge.
    const int first = std::max(0, static_cast<int>(std::floor((visible.top() - topPadding_) / stride())));
    const int last = std::min(n - 1, static_cast<int>(std::ceil((visible.bottom() - topPadding_) / stride())));
    for (int i = first; i <= last; ++i) {
      const QString id = source_.identity(i);
      keep.insert(id);
      auto it = rows_.find(id);
      if (it == rows_.end()) {
        kit::ViewPtr row = source_.makeRow(i);
        document_->addSubview(row);
        it = rows_.emplace(id, row).first;
      } else if (source_.refreshRow) {
        source_.refreshRow(*it->second, i);
      }
      it->second->setFrame(QRectF(0, topPadding_ + i * stride(), width, rowHeight_));
      it->second->layoutSubtreeIfNeeded();
    }
  }
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (!keep.contains(it->first)) {
      it->second->removeFromSuperview();
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::pair<QString, kit::View*>> LazyRowList::builtRows() const {
  std::vector<std::pair<QString, kit::View*>> out;
  for (const auto& [id, row] : rows_) out.emplace_back(id, row.get());
  // The map is ordered by identity, so the order on screen has to come from the frames.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second->frame().top() < b.second->frame().top(); });
  return out;
}
