// The box inside the whole folder view, as the running program shows it: the title's click, the
// typing and Return rename the folder; a click on an application closes the box.

#include "folders/folder_box_view.h"
#include "folders/folder_name_field.h"
#include "folders/folder_life_fixture.h"
#include "folders/folder_title.h"

#include "kit/application.h"
#include "kit/key_codes.h"
#include "kit/window_server_testing.h"

namespace {

using namespace folder_life_test;

class FolderBoxInViewTest : public FolderLifeTest {
 protected:
  FolderBoxPresentation& presentation() {
    auto* p = dynamic_cast<FolderBoxPresentation*>(view->boxPresentation());
    EXPECT_NE(p, nullptr);
    return *p;
  }
  void settle() {
    for (int i = 0; i < 20; ++i) {
      window->displayIfNeeded();
      advance(0.05);
    }
  }
  kit::TestWindowServer& server = backend.testWindowServer();
};

TEST_F(FolderBoxInViewTest, TheTitlesClickTypingAndReturnRenameTheFolder) {
  settings->setShowFolderNamesInNormalMode(true);
  settings->setFolderNamePositionPercent(100);
  // The launcher's window takes the keyboard, as the shell's key policy lets it.
  window->setKeyStatusPolicy([](const kit::Window&) { return true; });
  show(ViewOptions().atOnce());
  window->makeKeyAndOrderFront();
  settle();
  FolderBoxView& box = *presentation().box();
  ASSERT_TRUE(box.title());
  const QPointF title = box.title()->convertPointTo(box.title()->bounds().center(), nullptr);
  server.click(title, window.get());
  ASSERT_TRUE(view->isEditingFolderName);
  settle();
  ASSERT_TRUE(box.title()->field());
  ASSERT_TRUE(box.title()->field()->isFirstResponder());
  ASSERT_EQ(kit::application().keyWindow(), window.get());
  for (quint16 k : {kit::KeyCode::x, kit::KeyCode::returnKey}) server.typeKey(k);
  EXPECT_FALSE(view->isEditingFolderName);
  EXPECT_EQ(catalogue->folders().first().name, QStringLiteral("Workx"));
  settle();
  EXPECT_FALSE(box.title()->field());
}

TEST_F(FolderBoxInViewTest, ABoxGoneWithItsViewLeavesNoObserverBehind) {
  show(ViewOptions().atOnce(), 40);
  settle();
  view->renderFolderGridContent = true;
  view->update();
  settle();
  ASSERT_FALSE(presentation().box()->pageArea()->pages().isEmpty());
  view->removeFromSuperview();
  view.reset();
  // Nothing of the box answers these any more.
  backend.notificationCenter().post(GridNotification::triggerLaunchAnimation);
  backend.notificationCenter().post(GridNotification::folderPageSwitch, {}, {{QStringLiteral("page"), 1}});
  backend.notificationCenter().post(kit::WindowNotification::didResignKey);
  SUCCEED();
}

}  // namespace
