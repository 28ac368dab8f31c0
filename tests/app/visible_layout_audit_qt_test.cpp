// What a person sees, looked at everywhere at once: every window the program shows (the
// full-screen and the compact grid, an open folder, the list view, each settings tab and sheet,
// About, each onboarding page), laid out on the Qt backend offscreen at 1280x800, 1440x900 and
// 2560x1600. Every visible view lies inside its window and inside its parent (a scroll view's
// content aside), every view that draws itself has been drawn at its current size, and no label
// or button text needs more room than its frame. The failure lists every offender.
//
// Each screen size and launcher style runs in a process of its own: the offscreen screen is read
// when the process starts, and the program's shared objects live as long as the process.

#include "app/onboarding_wiring.h"
#include "app/onboarding_presentation.h"
#include "app/option_sections_wiring.h"
#include "app/settings_window_host.h"
#include "app/shell_commands.h"
#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/control_style.h"
#include "kit/notification_center.h"
#include "kit/scroll_view.h"
#include "kit/window.h"
#include "onboarding/onboarding_model.h"
#include "settings/settings_manager.h"
#include "settingsui/options_sheets.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_control.h"
#include "settingsui/settings_root_view.h"
#include "support/launcher_program.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Offenders known and left as they are, by a piece of their description, with the reason: shapes
// the layout means (content that pages inside a clip, parts placed beside their box) and faults
// still open. The audit fails when an entry matches nothing at any screen size, so that an entry
// goes once its fault is mended.
struct Known {
  const char* piece;
  const char* reason;
};
const Known kKnown[] = {
    {"PassThroughView (in PassThroughView < PassThroughView < PassThroughView)",
     "the grid's page strip pages like a scroll view's content and sits 3 % of the height up"},
    {"(anonymous namespace)::PassThroughView (in (anonymous namespace)::PassThroughView < FolderPageArea",
     "the open folder's page strip pages inside its clipping pane like a scroll view's content"},
    {"FolderTitleRow (in FolderBoxView", "the open folder's name sits above its box"},
    {"(in LauncherFavoritesRow", "the favourites row's separator overlaps what follows (negative bottom padding)"},
};
constexpr const char* kKnownMark = "[ known    ] ";
constexpr const char* kUndrawn = "draws itself but has not been drawn";

// Points a view may stand out of its window (rounding in layouts), and out of its parent: some
// controls are placed a point or two beyond their row, where their drawing looks aligned.
constexpr double kTolerance = 0.5;
constexpr double kParentTolerance = 2;

QString typeName(const kit::View& view) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
  const QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(view).name());
  std::free(name);
  return out;
}

// The text a view shows and the room it needs for it, for the views that show text.
struct Text {
  QString text;
  QSizeF needs;
};
std::optional<Text> textOf(kit::View& view) {
  const double width = view.frame().width();
  if (auto* text = dynamic_cast<SettingsText*>(&view)) return Text{text->text(), text->sizeThatFits(width)};
  if (auto* label = dynamic_cast<kit::Label*>(&view)) return Text{label->text(), label->sizeThatFits(width)};
  if (auto* button = dynamic_cast<SettingsButton*>(&view)) return Text{button->title(), button->sizeThatFits(width)};
  return std::nullopt;
}

bool inside(const QRectF& outer, const QRectF& inner, double tolerance = kTolerance) {
  return outer.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(inner);
}

QString describe(const QRectF& r) {
  return QStringLiteral("(%1, %2, %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class LayoutAudit {
 public:
  // Looks at every window the program shows now; `what` names the state for the report.
  void look(const QString& what) {
    settle();
    // A loaded machine (the sanitizers, a parallel run) can take longer than the settle to draw
    // a window's next frame: views still waiting for their drawing get up to ten seconds.
    QDeadlineTimer patience(10000);
    for (;;) {
      const qsizetype before = found_.size();
      lookOnce(what);
      bool undrawn = false;
      for (qsizetype i = before; i < found_.size(); ++i) undrawn = undrawn || found_[i].contains(kUndrawn);
      if (!undrawn || patience.hasExpired()) return;
      found_.resize(before);
      settle(200);
    }
  }

  // Every scroll view of the window's tree taken through its document, a clip's height at a time,
  // looking at each stop.
  void lookWhileScrolling(kit::Window& window, const QString& what) {
    std::vector<kit::ScrollView*> scrolls;
    collectScrolls(*window.contentView(), scrolls);
    for (kit::ScrollView* scroll : scrolls) {
      const double clip = scroll->bounds().height();
      const double end = scroll->documentView() ? scroll->documentView()->frame().height() - clip : 0;
      if (clip <= 0 || end <= 0) continue;
      for (double y = clip; y < end + clip; y += clip) {
        scroll->scrollToY(std::min(y, end));
        look(QStringLiteral("%1, scrolled to %2").arg(what).arg(std::min(y, end)));
      }
      scroll->scrollToY(0);
    }
  }

  // The offenders not in kKnown; the known ones go to the output, marked, for the runner to see
  // which entries still match.
  QStringList report() const {
    QStringList out;
    for (const QString& entry : found_) {
      const Known* known = nullptr;
      for (const Known& k : kKnown) {
        if (entry.contains(QLatin1String(k.piece))) known = &k;
      }
      if (known) std::cout << kKnownMark << known->piece << " -- " << entry.toStdString() << '\n';
      else out << entry;
    }
    out.removeDuplicates();
    return out;
  }

  // Runs the event loop long enough for animations and the windows' display passes to end.
  static void settle(int ms = 900) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

 private:
  void lookOnce(const QString& what) {
    for (kit::Window* window : kit::application().windows()) {
      if (!window->isVisible() || !window->contentView()) continue;
      const QString where = QStringLiteral("%1, window \"%2\"").arg(what, window->title());
      const double scale = window->screen() ? window->screen()->backingScale : 1.0;
      kit::View& root = *window->contentView();
      visit(root, root.bounds(), root.bounds(), false, false, scale, where);
    }
  }

  static void collectScrolls(kit::View& view, std::vector<kit::ScrollView*>& out) {
    if (view.isHidden()) return;
    if (auto* scroll = dynamic_cast<kit::ScrollView*>(&view)) out.push_back(scroll);
    for (const kit::ViewPtr& child : view.subviews()) collectScrolls(*child, out);
  }

  // `clip`: the part of the window the view's ancestors let show (window coordinates); `scrolled`:
  // inside a scroll view's content; `moved`: placed by a transform or an animation, so that its
  // frame does not say where it shows.
  void visit(kit::View& view, const QRectF& window, const QRectF& clip, bool scrolled, bool moved, double scale,
             const QString& where) {
    const kit::Layer& layer = *view.layer();
    if (view.isHidden() || layer.opacity() <= 0.01) return;
    moved = moved || !layer.transform().isIdentity() || layer.hasAnimations();
    const QRectF inWindow = view.convertRectTo(view.bounds(), nullptr);
    const bool visible = !view.bounds().isEmpty() && inWindow.intersects(clip);
    const std::optional<Text> text = textOf(view);
    const auto offend = [&](const QString& what) {
      // The view named by its class, its text and the classes of three views above it.
      QStringList above;
      for (const kit::View* v = view.superview(); v && above.size() < 3; v = v->superview()) above << typeName(*v);
      found_ << QStringLiteral("%1: %2%3 (in %4) at %5 %6")
                    .arg(where, typeName(view), text ? QStringLiteral(" '%1'").arg(text->text) : QString(),
                         above.join(QStringLiteral(" < ")), describe(inWindow), what);
    };
    if (visible) {
      kit::View* parent = view.superview();
      if (!moved && !scrolled && !inside(window, inWindow)) offend(QStringLiteral("lies outside its window"));
      if (!moved && parent && !dynamic_cast<kit::ScrollView*>(parent) && !inside(parent->bounds(), view.frame(), kParentTolerance)) {
        offend(QStringLiteral("lies outside its parent %1 at %2")
                   .arg(typeName(*parent), describe(parent->convertRectTo(parent->bounds(), nullptr))));
      }
      if (view.drawsItself()) {
        const QImage& contents = layer.contents();
        const QSize wanted = (view.frame().size() * scale).toSize().expandedTo(QSize(1, 1));
        if (contents.isNull()) {
          offend(QLatin1String(kUndrawn));
        } else if (contents.size() != wanted) {
          offend(QStringLiteral("was drawn at %1x%2 px, is %3x%4 px now")
                     .arg(contents.width()).arg(contents.height()).arg(wanted.width()).arg(wanted.height()));
        }
      }
      if (text && (text->needs.width() > view.frame().width() + kTolerance ||
                   text->needs.height() > view.frame().height() + kTolerance)) {
        offend(QStringLiteral("cuts its text: it needs %1x%2").arg(text->needs.width()).arg(text->needs.height()));
      }
    }
    QRectF inner = clip;
    if (layer.masksToBounds()) inner = inner.intersected(inWindow);
    const bool childrenScrolled = scrolled || dynamic_cast<kit::ScrollView*>(&view);
    const bool childrenMoved = moved || !layer.sublayerTransform().isIdentity();
    const auto children = view.subviews();
    for (const kit::ViewPtr& child : children) visit(*child, window, inner, childrenScrolled, childrenMoved, scale, where);
  }

  QStringList found_;
};

// The offscreen platform with one screen of the given size, as its configuration file says.
class OffscreenScreen {
 public:
  explicit OffscreenScreen(QSize size) {
    path_ = dir_.path() + QStringLiteral("/screens.json");
    QFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(QStringLiteral(R"({"screens": [{"name": "audit", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(size.width())
                     .arg(size.height())
                     .toUtf8());
    }
  }
  QByteArray platform() const { return "offscreen:configfile=" + QFile::encodeName(path_); }

 private:
  QTemporaryDir dir_;
  QString path_;
};

// The size this process's screen was asked to have ("1280x800").
QSize askedScreen() {
  const QStringList parts = qEnvironmentVariable("TILEFOLD_AUDIT_SCREEN").split(QLatin1Char('x'));
  return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

TEST(VisibleLayoutAuditQtTest, EveryWindowFitsAndIsDrawnAtThreeScreenSizes) {
  std::string outputs;
  for (const QSize size : {QSize(1280, 800), QSize(1440, 900), QSize(2560, 1600)}) {
    const OffscreenScreen screen(size);
    const ScopedEnv platform("QT_QPA_PLATFORM", screen.platform());
    const ScopedEnv asked("TILEFOLD_AUDIT_SCREEN", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toUtf8());
    for (const char* style : {"FullScreenAudit", "CompactAudit", "ListAudit"}) {
      std::string output;
      SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(QLatin1String(style)).arg(size.width()).arg(size.height()).toStdString());
      runCaseInOwnProcess(QStringLiteral("%1.DISABLED_Look").arg(QLatin1String(style)), &output);
      outputs += output;
    }
  }
  for (const Known& known : kKnown) {
    EXPECT_NE(outputs.find(std::string(kKnownMark) + known.piece), std::string::npos)
        << "no longer offends, take it off the known list: " << known.piece;
  }
}

// The program's windows, with the settings the launcher starts with.
class AuditedProgram : public LauncherProgram {
 protected:
  explicit AuditedProgram(const std::function<void(SettingsManager&)>& prepare = nullptr) : LauncherProgram(prepare) {}

  void SetUp() override {
    ASSERT_TRUE(lock);
    const QSize asked = askedScreen();
    ASSERT_TRUE(asked.isValid()) << "run by VisibleLayoutAuditQtTest";
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), asked);
    screen = QStringLiteral("%1x%2").arg(asked.width()).arg(asked.height());
    launcher = launcherWindow();
    ASSERT_TRUE(launcher);
  }

  void TearDown() override {
    const QStringList offenders = audit.report();
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " offenders at " << screen.toStdString() << ":\n"
                                     << offenders.join(QLatin1Char('\n')).toStdString();
  }

  QString screen;
  kit::Window* launcher = nullptr;
  LayoutAudit audit;
};

class FullScreenAudit : public AuditedProgram {};

class CompactAudit : public AuditedProgram {
 protected:
  CompactAudit() : AuditedProgram([](SettingsManager& s) { s.setCompactMode(true); }) {}
};

class ListAudit : public AuditedProgram {
 protected:
  ListAudit()
      : AuditedProgram([](SettingsManager& s) {
          s.setCompactMode(true);
          s.setMacOSLauncherStyle(true);
          s.setLauncherContentLayout(LauncherContentLayout::list);
        }) {}
};

kit::Window* windowTitled(const QString& title) {
  for (kit::Window* w : kit::application().windows()) {
    if (w->isVisible() && w->title() == title) return w;
  }
  return nullptr;
}

TEST_F(FullScreenAudit, DISABLED_Look) {
  // A folder opened as soon as the grid shows (as the rename case does), then the grid itself.
  AppManager& catalogue = AppManager::shared();
  const QList<AppInfo> first = catalogue.pages().front();
  const Folder folder = catalogue.createFolder(QStringLiteral("Grove"), {first.at(0), first.at(1)}, true);
  QWindow* qtWindow = qtWindowOf(*launcher);
  ASSERT_TRUE(qtWindow);
  EXPECT_TRUE(openFolderByClick(*launcher, qtWindow, folder)) << "the folder did not open";
  audit.look(QStringLiteral("an open folder"));
  press(qtWindow, Qt::Key_Escape);
  audit.look(QStringLiteral("the full-screen grid"));

  // The settings window with every section of the Options tab open, each tab through its length.
  ShellCommands commands(SettingsManager::shared(), &AppManager::shared(), *relaunch, settingsWindow);
  SettingsManager::shared().setCollapsedOtherSettingsSections({});
  commands.delegateSettings().openSettingsWindow();
  kit::Window* settings = nullptr;
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return (settings = windowTitled(QStringLiteral("Tilefold Settings"))); }));
  auto* root = findViewOf<SettingsRootView>(settings->contentView());
  ASSERT_TRUE(root);
  const char* tabs[] = {"Apps", "Folders", "Options"};
  for (int tab = 0; tab < 3; ++tab) {
    root->selectTab(tab);
    const QString what = QStringLiteral("the settings' %1 tab").arg(QLatin1String(tabs[tab]));
    audit.look(what);
    audit.lookWhileScrolling(*settings, what);
  }

  // Its sheets.
  const auto sheet = [&](const QString& what, const std::function<void()>& present) {
    present();
    audit.look(what);
    if (kit::Window* attached = settings->attachedSheet()) settings->endSheet(attached);
    LayoutAudit::settle();
  };
  ProgramOptionSectionShell optionsShell(*relaunch);
  sheet(QStringLiteral("the advanced layout sheet"),
        [&optionsShell] { presentAdvancedLayoutSheet(optionsShell, SettingsManager::shared()); });
  sheet(QStringLiteral("the custom folders sheet"),
        [&optionsShell] { presentCustomFoldersSheet(optionsShell, AppManager::shared()); });
  sheet(QStringLiteral("the folder's edit sheet"), [&] {
    kit::notificationCenter().post(QStringLiteral("openSettingsWithFolderEdit"), {},
                                   {{QStringLiteral("folder"), QVariant::fromValue(folder)}});
  });
  sheet(QStringLiteral("the new folder sheet"), [&] {
    kit::notificationCenter().post(QStringLiteral("openSettingsWithNewFolder"), {},
                                   {{QStringLiteral("app"), QVariant::fromValue(first.at(2))}});
  });

  showAboutWindow(SettingsManager::shared());
  audit.look(QStringLiteral("About"));
  if (kit::Window* about = windowTitled(QStringLiteral("About Tilefold"))) about->close();

  ASSERT_TRUE(OnboardingPresentation::shared());
  OnboardingPresentation::shared()->presentInitialOnboarding(true);
  OnboardingModel& model = OnboardingPresentation::shared()->model();
  for (int page = 0; page < model.pageCount(); ++page) {
    model.setCurrentPage(page);
    audit.look(QStringLiteral("onboarding page %1").arg(page + 1));
  }
}

TEST_F(CompactAudit, DISABLED_Look) { audit.look(QStringLiteral("the compact grid")); }

TEST_F(ListAudit, DISABLED_Look) { audit.look(QStringLiteral("the list view")); }

}  // namespace
