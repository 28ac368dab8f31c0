#include "grid/context_menu_symbols.h"

#include "kit/backend.h"
#include "kit/system_info.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>

namespace {

constexpr int kMenuImageSide = 16;

const QHash<QString, QStringList>& symbolTable() {
  static const QHash<QString, QStringList> table = {
      {QStringLiteral("square.and.pencil"), {QStringLiteral("document-edit")}},
      {QStringLiteral("arrow.right"), {QStringLiteral("go-next")}},
      {QStringLiteral("arrow.left"), {QStringLiteral("go-previous")}},
      {QStringLiteral("xmark.circle"), {QStringLiteral("list-remove")}},
      {QStringLiteral("folder.badge.plus"), {QStringLiteral("folder-new")}},
      {QStringLiteral("plus.circle"), {QStringLiteral("list-add")}},
      {QStringLiteral("eye.slash"), {QStringLiteral("view-hidden"), QStringLiteral("view-conceal")}},
      {QStringLiteral("character.cursor.ibeam"), {QStringLiteral("edit-rename")}},
      {QStringLiteral("trash"), {QStringLiteral("user-trash"), QStringLiteral("edit-delete")}},
      {QStringLiteral("pin"), {QStringLiteral("window-pin")}},
      {QStringLiteral("pin.slash"), {QStringLiteral("window-unpin")}},
      {QStringLiteral("star"), {QStringLiteral("starred")}},
      {QStringLiteral("star.slash"), {QStringLiteral("non-starred")}},
      {QStringLiteral("finder"), {QStringLiteral("system-file-manager")}},
      {QStringLiteral("info.circle"), {QStringLiteral("dialog-information")}},
      {QStringLiteral("eye"), {QStringLiteral("view-preview"), QStringLiteral("view-reveal")}},
      // "arrow.forward.folder" (move to another folder) has no icon of that meaning in the
      // freedesktop icon names or the common themes.
  };
  return table;
}

}  // namespace

QStringList themeIconNamesForSymbol(const QString& symbolName) { return symbolTable().value(symbolName); }

bool contextMenusShowSymbols() {
  if (!kit::hasBackend()) return false;
  return kit::backend().systemInfo().compatibilityVersion.major >= 26;
}

QImage contextMenuSymbolImage(const QString& symbolName) {
  if (!contextMenusShowSymbols() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  for (const QString& name : themeIconNamesForSymbol(symbolName)) {
    if (!QIcon::hasThemeIcon(name)) continue;
    const QIcon icon = QIcon::fromTheme(name);
    const QImage image = icon.pixmap(kMenuImageSide, kMenuImageSide).toImage();
    if (!image.isNull()) return image;
  }
  return {};
}
