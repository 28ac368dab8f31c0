// A folder renamed in place on the Qt backend, through the program's own start-up: the title
// clicked, a name typed into the hosted line edit and Return pressed, as the desktop delivers the
// keys. The edit ends inside the line edit's own key handler; the program goes on, the line edit
// goes once the event loop turns, and the new name is in the stored folders. Each case runs in a
// process of its own, as the shared objects live as long as the process.

#include "catalogue/app_info.h"
#include "catalogue/app_manager.h"
#include "folders/folder_name_field.h"
#include "folders/folder_title.h"
#include "grid/draggable_app_button.h"
#include "grid/grid_notifications.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "support/launcher_program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(FolderRenameQtTest, ReturnKeepsTheTypedNameAndTheProgramGoesOn) {
  runCaseInOwnProcess(QStringLiteral("FolderRenameProcess.DISABLED_ReturnRenames"));
}

class FolderRenameProcess : public LauncherProgram {
 protected:
  // The folder's name in the stored "savedFolders" value.
  static QString savedName(const QUuid& id) {
    const std::optional<QByteArray> stored = kit::standardUserDefaults().data(QStringLiteral("savedFolders"));
    if (!stored) return {};
    for (const Folder& f : decodeFolders(*stored).value_or(QList<Folder>())) {
      if (f.id == id) return f.name;
    }
    return {};
  }
};

TEST_F(FolderRenameProcess, DISABLED_ReturnRenames) {
  ASSERT_TRUE(lock);
  kit::Window* window = launcherWindow();
  ASSERT_TRUE(window);
  AppManager& catalogue = AppManager::shared();
  const QList<AppInfo> first = catalogue.pages().front();
  const Folder folder = catalogue.createFolder(QStringLiteral("Grove"), {first.at(0), first.at(1)}, true);
  QWindow* qtWindow = qtWindowOf(*window);
  ASSERT_TRUE(qtWindow);
  ASSERT_TRUE(openFolderByClick(*window, qtWindow, folder));

  // A click on the title opens the field over it, which takes the keyboard with its text selected.
  FolderTitleRow* title = nullptr;
  ASSERT_TRUE(QtBackendScope::waitFor([&] {
    title = findViewOf<FolderTitleRow>(window->contentView());
    return title && !title->bounds().isEmpty();
  }));
  click(qtWindow, title->convertRectTo(title->bounds(), nullptr).center());
  // The hosted line edit, seen as the desktop's focus holds it.
  QPointer<QObject> edit;
  ASSERT_TRUE(QtBackendScope::waitFor([&] {
    QObject* focused = QGuiApplication::focusObject();
    edit = focused && focused->inherits("QLineEdit") ? focused : nullptr;
    return title->field() && edit && edit->property("selectedText").toString() == QStringLiteral("Grove");
  }));

  for (const QChar c : QStringLiteral("Pines")) {
    press(qtWindow, Qt::Key(Qt::Key_A + (c.toUpper().unicode() - u'A')), QString(c));
  }
  EXPECT_EQ(edit->property("text").toString(), QStringLiteral("Pines"));
  EXPECT_EQ(title->field()->text(), QStringLiteral("Pines"));
  press(qtWindow, Qt::Key_Return, QStringLiteral("\r"));

  EXPECT_TRUE(QtBackendScope::waitFor([&] { return edit.isNull(); })) << "the line edit goes on a later turn";
  // The folder stays open, its title without the field.
  title = findViewOf<FolderTitleRow>(window->contentView());
  ASSERT_TRUE(title);
  EXPECT_FALSE(title->field());
  EXPECT_EQ(savedName(folder.id), QStringLiteral("Pines"));
  const std::optional<Folder> stored = AppManager::findFolder(folder.id, catalogue.folders());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, QStringLiteral("Pines"));
}

}  // namespace
