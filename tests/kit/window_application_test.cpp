// The application object: termination with a delayed reply, activation, other programs,
// alerts, panels, pasteboards and the tray.

#include "kit/alert.h"
#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/panel.h"
#include "kit/pasteboard.h"
#include "kit/pasteboard_drag.h"
#include "kit/view.h"
#include "kit/status_item.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Runs the application object and the services around it against a simulated window server. A test
// first scripts what the user or the desktop would do, such as an alert answer, a panel's choice
// or a drag's result, then calls the application code and reads the outcome from return values,
// callbacks and the server's records. The delegate logs the calls it receives, so their order can
// be compared, and its reply field decides how a request to quit is answered. Scripted answers
// must be queued before the call that uses them, and an unscripted panel counts as cancelled.
class Delegate : public kit::ApplicationDelegate {
 public:
  kit::TerminateReply reply = kit::TerminateReply::now;
  QStringList log;
  kit::TerminateReply applicationShouldTerminate() override {
    log << "should terminate";
    return reply;
  }
  void applicationWillTerminate() override { log << "will terminate"; }
  void applicationDidBecomeActive() override { log << "active"; }
  void applicationDidResignActive() override { log << "inactive"; }
};

class ApplicationTest : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so the delegate declared last can already be
  // handed over.
  ApplicationTest() { app.setDelegate(&delegate); }
  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  // This and the server are references into backend, which therefore has to be declared before
  // them.
  kit::Application& app = backend.application();
  Delegate delegate;
};

TEST_F(ApplicationTest, TerminationWaitsForTheDelegatesLaterReply) {
  delegate.reply = kit::TerminateReply::later;
  app.terminate();
  // With a delayed reply, terminate returns while the question is still open: the program is
  // terminating but has not ended until the answer comes.
  EXPECT_FALSE(server.terminated());
  EXPECT_TRUE(app.isTerminating());
  app.replyToApplicationShouldTerminate(true);
  EXPECT_TRUE(server.terminated());
  EXPECT_EQ(delegate.log, (QStringList{"should terminate", "will terminate"}));
}

TEST_F(ApplicationTest, CancelledTerminationLeavesTheProgramRunning) {
  delegate.reply = kit::TerminateReply::later;
  app.terminate();
  // Refusing the delayed reply must also end the terminating state, so that the next request is
  // asked afresh. The second request below is refused at once instead.
  app.replyToApplicationShouldTerminate(false);
  delegate.reply = kit::TerminateReply::cancel;
  app.terminate();
  EXPECT_FALSE(server.terminated());
  EXPECT_FALSE(app.isTerminating());
}

TEST_F(ApplicationTest, AQuitAfterACancelledOneAsksAgainAndTerminates) {
  for (const auto cancelled : {kit::TerminateReply::cancel, kit::TerminateReply::later}) {
    // Each round ends with a terminated server, so each needs a backend of its own.
    kit::TestBackend fresh;
    kit::Application& application = fresh.application();
    Delegate d;
    application.setDelegate(&d);
    d.reply = cancelled;
    application.terminate();
    // Only the delayed case is still waiting for an answer; an immediate cancel has already closed
    // the request.
    if (cancelled == kit::TerminateReply::later) application.replyToApplicationShouldTerminate(false);
    d.reply = kit::TerminateReply::now;
    application.terminate();
    EXPECT_TRUE(fresh.testWindowServer().terminated());
    // Both requests ask the delegate, but the call announcing the end comes just once, for the
    // second.
    EXPECT_EQ(d.log, (QStringList{"should terminate", "should terminate", "will terminate"}));
  }
}

TEST_F(ApplicationTest, AnotherProgramTakingTheFocusDeactivatesAndActivationRestoresTheKeyWindow) {
  auto w = kit::Window::create(QRectF(0, 0, 100, 100));
  app.activate();
  w->makeKeyAndOrderFront();
  QVariantMap info;
  // The notification's details are copied out, since they are checked after the observer has
  // returned.
  backend.notificationCenter().addObserver(kit::AppNotification::workspaceDidActivateApplication,
                                           [&](const kit::Notification& n) { info = n.userInfo; });

  server.activateOtherApplication({"Finder", "com.example.finder", 77});
  EXPECT_FALSE(app.isActive());
  // Losing the focus leaves the application without a key window, yet it has to remember which one
  // it was: activating again gives the same window back without the test naming it.
  EXPECT_EQ(app.keyWindow(), nullptr);
  EXPECT_EQ(app.frontmostApplication()->bundleIdentifier, "com.example.finder");
  EXPECT_EQ(info.value("pid").toLongLong(), 77);

  app.activate();
  EXPECT_EQ(app.keyWindow(), w.get());
  EXPECT_EQ(app.frontmostApplication()->processIdentifier, 4242);
  EXPECT_EQ(delegate.log, (QStringList{"active", "inactive", "active"}));
}

// A window the platform gives the focus to makes the program active; the platform is not asked to
// raise it again (a round trip that waits for the display server's pending drawing).
TEST_F(ApplicationTest, AWindowTakingTheFocusActivatesWithoutAskingThePlatformAgain) {
  auto w = kit::Window::create(QRectF(0, 0, 100, 100));
  w->orderFront();
  ASSERT_FALSE(app.isActive());
  // Taken as a starting point, so the checks below measure the change and not an absolute count.
  const int requests = server.activationRequests();
  // Reports a focus change that has already happened on the platform's side. The application
  // becomes active and the window key, while the request count stays where it was.
  w->platformFocusChanged(true);
  EXPECT_TRUE(app.isActive());
  EXPECT_EQ(app.keyWindow(), w.get());
  EXPECT_EQ(server.activationRequests(), requests);
  EXPECT_EQ(delegate.log, (QStringList{"active"}));
  // Activation the program asks for still goes to the platform.
  server.activateOtherApplication({"Finder", "com.example.finder", 77});
  app.activate();
  EXPECT_EQ(server.activationRequests(), requests + 1);
}

TEST_F(ApplicationTest, HideOrdersOutTheWindowsThatMayHide) {
  auto hides = kit::Window::create(QRectF(0, 0, 100, 100));
  auto stays = kit::Window::create(QRectF(0, 0, 100, 100));
  stays->setCanHide(false);
  hides->orderFront();
  stays->orderFront();
  // Visibility is changed for windows that allow hiding, so the one that opted out stays on screen
  // although the application counts as hidden.
  app.hide();
  EXPECT_TRUE(app.isHidden());
  EXPECT_FALSE(hides->isVisible());
  EXPECT_TRUE(stays->isVisible());
}

TEST_F(ApplicationTest, AlertsAnswerFromTheScriptModallyOrAsSheets) {
  kit::Alert alert;
  alert.messageText = "Delete “Mail”?";
  alert.addButton("Delete");
  alert.addButton("Cancel");
  server.queueAlertResponse(kit::Alert::secondButtonReturn);
  EXPECT_EQ(alert.runModal(), kit::Alert::secondButtonReturn);
  // The single queued answer was used up by the first run, so this one falls back to the first
  // button.
  EXPECT_EQ(alert.runModal(), kit::Alert::firstButtonReturn);

  auto w = kit::Window::create(QRectF(0, 0, 300, 300));
  int response = 0;
  alert.beginSheetModal(*w, [&](int r) { response = r; });
  EXPECT_TRUE(w->hasAttachedSheet());
  // A sheet does not block: the callback runs when the server answers, and the window drops the
  // sheet.
  EXPECT_TRUE(server.answerAlertSheet(*w, kit::Alert::secondButtonReturn));
  EXPECT_EQ(response, kit::Alert::secondButtonReturn);
  EXPECT_FALSE(w->hasAttachedSheet());
  // Two modal runs and the sheet make three, all recorded by the server in order.
  ASSERT_EQ(server.shownAlerts().size(), 3);
  EXPECT_TRUE(server.shownAlerts().last().asSheet);
  EXPECT_EQ(server.shownAlerts().first().buttons, (QStringList{"Delete", "Cancel"}));
}

TEST_F(ApplicationTest, PanelsGiveTheScriptedChoice) {
  kit::OpenPanel open;
  open.canChooseDirectories = true;
  open.canChooseFiles = false;
  server.queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile("/tmp/db")});
  EXPECT_EQ(open.runModal(), kit::ModalResponse::ok);
  EXPECT_EQ(open.url(), QUrl::fromLocalFile("/tmp/db"));
  // One queued result serves one run, so the second run finds nothing and is cancelled.
  EXPECT_EQ(open.runModal(), kit::ModalResponse::cancel);

  kit::SavePanel save;
  server.queueSavePanelResult(QUrl::fromLocalFile("/tmp/layout.json"));
  auto w = kit::Window::create(QRectF(0, 0, 300, 300));
  // Starts as cancel so that the check right after opening the sheet can tell that no answer has
  // arrived yet; the answer replaces it once the queue has run.
  kit::ModalResponse response = kit::ModalResponse::cancel;
  save.beginSheetModal(*w, [&](kit::ModalResponse r) { response = r; });
  EXPECT_EQ(response, kit::ModalResponse::cancel);  // answers on a later turn
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(response, kit::ModalResponse::ok);
  EXPECT_EQ(save.url().fileName(), "layout.json");
}

TEST_F(ApplicationTest, OpenPanelAccessoryCheckBoxAndColourPanelGiveTheScriptedChoice) {
  kit::OpenPanel open;
  open.accessoryCheckBoxTitle = QStringLiteral("Search apps recursively");
  // The second argument is the state the check box is left in when the panel closes.
  server.queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile("/tmp/apps")}, true);
  EXPECT_EQ(open.runModal(), kit::ModalResponse::ok);
  EXPECT_TRUE(open.accessoryCheckBoxChecked);
  server.queueOpenPanelResult(std::nullopt, false);  // unticked, then cancelled: the choice is still read
  EXPECT_EQ(open.runModal(), kit::ModalResponse::cancel);
  EXPECT_FALSE(open.accessoryCheckBoxChecked);
  ASSERT_EQ(server.shownOpenPanels().size(), 2);
  EXPECT_EQ(server.shownOpenPanels().first().accessoryCheckBoxTitle, "Search apps recursively");

  kit::ColorPanel colour;
  colour.color = QColor(10, 20, 30);
  server.queueColorPanelResult(QColor(255, 0, 0, 128));
  EXPECT_EQ(colour.runModal(), kit::ModalResponse::ok);
  EXPECT_EQ(colour.color, QColor(255, 0, 0, 128));
  EXPECT_EQ(colour.runModal(), kit::ModalResponse::cancel);  // nothing scripted: cancelled
  // Cancelling keeps the colour chosen earlier instead of resetting it.
  EXPECT_EQ(colour.color, QColor(255, 0, 0, 128));
  EXPECT_EQ(server.colorPanelsShown(), 2);
}

TEST_F(ApplicationTest, PasteboardsKeepTextAndFileURLsAndCountChanges) {
  kit::Pasteboard& info = kit::Pasteboard::named("TilefoldFinderShowInfo");
  // The same name must lead to the same object, not to a copy, and never to the general
  // pasteboard.
  EXPECT_EQ(&info, &kit::Pasteboard::named("TilefoldFinderShowInfo"));
  EXPECT_NE(&info, &kit::Pasteboard::general());
  const qint64 cleared = info.clearContents();
  info.writeFileURLs({QUrl::fromLocalFile("/Applications/Mail.app")});
  // Clearing returns the new change count, and one write raises it by exactly one.
  EXPECT_EQ(info.changeCount(), cleared + 1);
  EXPECT_EQ(info.fileURLs().size(), 1);
  // Writing file URLs leaves no text behind. The string is null, which tells missing text from
  // empty text.
  EXPECT_TRUE(info.string().isNull());
  kit::Pasteboard::general().writeString("hello");
  EXPECT_EQ(kit::Pasteboard::general().string(), "hello");
}

TEST_F(ApplicationTest, StatusItemSaysWhetherATrayShowsIt) {
  auto item = kit::StatusItem::create();
  EXPECT_TRUE(item->isShown());
  item->setVisible(false);
  EXPECT_FALSE(item->isShown());
  item->setVisible(true);
  // The item is still set visible here. Being shown needs both that setting and a tray to show it,
  // so losing the tray is enough.
  server.setStatusItemsAvailable(false);
  EXPECT_FALSE(item->isShown());
  EXPECT_FALSE(kit::StatusItem::isAvailable());
}

TEST_F(ApplicationTest, RevealOpensTheFoldersOfTheFiles) {
  EXPECT_TRUE(app.revealInFileManager({QUrl::fromLocalFile("/Applications/Mail.app"),
                                       QUrl::fromLocalFile("/Applications/Notes.app")}));
  // Both files sit in the same folder, which is opened once, not once per file.
  EXPECT_EQ(server.openedURLs(), QList<QUrl>{QUrl::fromLocalFile("/Applications")});
}

}  // namespace

namespace {

// Runs two drags from a view in a window, the first with no result set on the server and the
// second with a drop that would take more than the source allows.
TEST_F(ApplicationTest, DragSessionsCarryTextAndFilesAndReportTheOperation) {
  auto w = kit::Window::create(QRectF(0, 0, 300, 300));
  auto source = std::make_shared<kit::View>(QRectF(0, 0, 50, 50));
  w->contentView()->addSubview(source);
  kit::DragItem item;
  item.fileURLs = {QUrl::fromLocalFile("/Applications/Mail.app")};
  item.text = "Mail";
  const kit::Event down = kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(10, 10));

  // Without a scripted result the drop is refused.
  EXPECT_EQ(kit::DragSession::run(*source, item, down), kit::DragOperation::none);
  server.setDragResult(kit::DragOperation::copy | kit::DragOperation::move);
  // The target would copy or move, but the source allows only copying, so the outcome is what both
  // have in common.
  EXPECT_EQ(kit::DragSession::run(*source, item, down, kit::DragOperation::copy), kit::DragOperation::copy);
  // The refused drag is recorded too, which makes two.
  ASSERT_EQ(server.draggedItems().size(), 2);
  EXPECT_EQ(server.draggedItems().first().fileURLs, item.fileURLs);
}

}  // namespace
