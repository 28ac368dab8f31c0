// A development program for the platform layer: one window with a grid of coloured layers on
// pages that slide with the page curve when the arrow keys are pressed, one tile bouncing on a
// spring, one running through key frames, and a native text field. Not the launcher.
//
//   kit_demo [--page N] [--quit-after SECONDS]
//
// --page presses the right arrow N times (0.7 s apart, after a short start); --quit-after ends
// the program. Both are for runs under a virtual display.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/layer.h"
#include "kit/qt_backend.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/view_text_field.h"
#include "kit/window.h"

#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <cmath>

namespace {

constexpr int kPages = 3;
constexpr int kColumns = 5;
constexpr int kRows = 3;
const kit::TimingFunction kPageCurve(0.0, 0.08, 0.39, 1.0);

// Layer tree and paging state of the demo. The pages lie side by side in carrier_, and paging
// moves carrier_'s sublayer transform behind the fixed mask of clip_. The constructor builds the
// layers without frames; layout() derives the geometry from the bounds. page() and kick() share
// one pattern: read the value now shown, set the final value without actions, then add an
// animation from the one to the other.
class DemoView final : public kit::View {
 public:
  DemoView() {
    layer()->setBackgroundColor(QColor(28, 30, 38));
    clip_ = kit::Layer::create(QStringLiteral("clip"));
    clip_->setMasksToBounds(true);
    carrier_ = kit::Layer::create(QStringLiteral("carrier"));
    clip_->addSublayer(carrier_);
    layer()->addSublayer(clip_);
    for (int page = 0; page < kPages; ++page) {
      auto pageLayer = kit::Layer::create(QStringLiteral("page %1").arg(page));
      for (int i = 0; i < kColumns * kRows; ++i) {
        auto tile = kit::Layer::create();
        // The hue advances by 1/40 per tile across all pages and wraps, because fromHsvF() takes
        // hues from 0 to 1: tile 14 of page 2 is number 44, so 1.1 becomes 0.1.
        tile->setBackgroundColor(QColor::fromHsvF(std::fmod((page * kColumns * kRows + i) / 40.0, 1.0), 0.55, 0.95));
        tile->setCornerRadius(18);
        tile->setShadowOpacity(0.35);
        tile->setShadowRadius(8);
        tile->setShadowOffset(QSizeF(0, 4));
        // layout() finds the tiles again by their index among the page's sublayers, so a page must
        // not get another sublayer in front of them.
        pageLayer->addSublayer(tile);
      }
      carrier_->addSublayer(pageLayer);
      pages_.push_back(pageLayer);
    }
    spring_ = makeBall(QColor(255, 214, 10));
    keyframed_ = makeBall(QColor(94, 234, 212));
    for (int i = 0; i < kPages; ++i) {
      auto dot = kit::Layer::create();
      dot->setCornerRadius(4);
      layer()->addSublayer(dot);
      dots_.push_back(dot);
    }
    field_ = std::make_shared<kit::TextField>();
    field_->setPlaceholder(QStringLiteral("Search"));
    QFont font;
    font.setPointSize(14);
    field_->setFont(font);
    addSubview(field_);
  }

  // Places everything from the current bounds, so it can run again after any resize. The changes
  // are made without actions, so the layers take their new places at once.
  void layout() override {
    kit::Transaction::withoutActions([this] {
      const QRectF b = bounds();
      field_->setFrame(QRectF(b.width() / 2 - 150, 16, 300, 32));
      // Keeps 64 points above the pages for the text field, which ends at 48, and 120 below for
      // the balls and dots: a view 720 high leaves 536.
      const QRectF area(0, 64, b.width(), b.height() - 64 - 120);
      clip_->setFrame(area);
      // The smaller of the two fits wins, so the cells stay square and the grid fits both ways.
      // For a 1100 x 720 view that is min(1020 / 5, 536 / 3), about 178.7, with tiles of about
      // 125.
      const double cell = std::min((area.width() - 80) / kColumns, area.height() / kRows);
      const double side = cell * 0.7;
      for (int p = 0; p < kPages; ++p) {
        pages_[p]->setFrame(QRectF(p * area.width(), 0, area.width(), area.height()));
        const double left = (area.width() - cell * kColumns) / 2;
        for (int i = 0; i < kColumns * kRows; ++i) {
          // The index runs along the rows: tile 7 is in column 2 of row 1. Half of what the tile
          // leaves free in its cell goes before it, which centres it there.
          const double x = left + (i % kColumns) * cell + (cell - side) / 2;
          const double y = (i / kColumns) * cell + (cell - side) / 2;
          pages_[p]->sublayers()[static_cast<size_t>(i)]->setFrame(QRectF(x, y, side, side));
        }
      }
      carrier_->setFrame(QRectF(0, 0, area.width() * kPages, area.height()));
      // The offset depends on the width, so it is worked out again here: page 1 needs -1100 at a
      // width of 1100 and -800 at 800. A stale offset would leave the view between two pages.
      carrier_->setSublayerTransform(QTransform::fromTranslate(-page_ * area.width(), 0));
      spring_->setBounds(QRectF(0, 0, 48, 48));
      spring_->setPosition(QPointF(springX(), b.height() - 76));
      keyframed_->setFrame(QRectF(b.width() * 0.75 - 24, b.height() - 100, 48, 48));
      for (int i = 0; i < kPages; ++i) {
        dots_[static_cast<size_t>(i)]->setFrame(QRectF(b.width() / 2 - 28 + i * 20, b.height() - 30, 8, 8));
      }
      updateDots();
    });
  }

  void viewDidMoveToWindow() override {
    // Without a window there is nothing to start yet, and started_ keeps a later move to a window
    // from adding a second timer, which would kick the spring ball twice as often.
    if (!window() || started_) return;
    started_ = true;
    // The key-frame ball runs through colours and heights for ever.
    kit::KeyframeAnimation frames(QStringLiteral("position.y"));
    // Being additive, these are offsets from the position layout() sets, so the bounce follows the
    // ball when the window is resized. The first and last values are equal, so the loop has no
    // jump; the colours below end where they begin for the same reason.
    frames.values = {0.0, -60.0, 10.0, -25.0, 0.0};
    frames.additive = true;
    frames.duration = 2.4;
    frames.repeatCount = kit::Animation::kRepeatForever;
    keyframed_->addAnimation(frames, QStringLiteral("bounce"));
    kit::KeyframeAnimation colours(QStringLiteral("backgroundColor"));
    colours.values = {QColor(94, 234, 212), QColor(167, 139, 250), QColor(251, 113, 133), QColor(94, 234, 212)};
    colours.duration = 3.0;
    colours.repeatCount = kit::Animation::kRepeatForever;
    keyframed_->addAnimation(colours, QStringLiteral("colours"));
    // The spring ball jumps between two places.
    kit::mainQueue().every(1.4, [this] { kick(); });
    // Starts the first jump here rather than leaving it to the timer.
    kick();
  }

  // Slides the carrier one page with the page curve, from wherever it shows now.
  void page(int delta) {
    // Clamping turns a step past either end into no step: on page 2, +1 gives min(3, 2) = 2, and
    // the next line returns without an animation.
    const int target = std::clamp(page_ + delta, 0, kPages - 1);
    if (target == page_) return;
    const double width = clip_->bounds().width();
    // Read before the transform changes below. During a slide this is the position between two
    // pages, so a second key press goes on from there: shown at -400 on the way to page 1, the
    // next slide runs from -400 to -2200 at a width of 1100.
    const double from = kit::animation_value::toDouble(carrier_->presentationValue(QStringLiteral("sublayerTransform.translation.x")));
    page_ = target;
    // The transform itself already holds the end of the slide, so the carrier rests on the new
    // page once the animation is over.
    kit::Transaction::withoutActions([&] { carrier_->setSublayerTransform(QTransform::fromTranslate(-page_ * width, 0)); });
    kit::BasicAnimation slide(QStringLiteral("sublayerTransform.translation.x"));
    slide.from = from;
    slide.to = -page_ * width;
    slide.duration = 0.5;
    slide.timingFunction = kPageCurve;
    carrier_->addAnimation(slide, QStringLiteral("slide"));
    updateDots();
  }

 private:
  kit::LayerPtr makeBall(const QColor& colour) {
    auto ball = kit::Layer::create();
    ball->setBackgroundColor(colour);
    // Half of the 48 points that layout() gives the ball, which makes the square a circle.
    ball->setCornerRadius(24);
    layer()->addSublayer(ball);
    return ball;
  }

  void kick() {
    // Flipped first, so springX() below gives the new side. layout() uses the same function and
    // therefore places the ball at the end of its jump, not at its start.
    springLeft_ = !springLeft_;
    const double x = springX();
    const double from = kit::animation_value::toDouble(spring_->presentationValue(QStringLiteral("position.x")));
    kit::Transaction::withoutActions([&] { spring_->setPosition(QPointF(x, spring_->position().y())); });
    kit::SpringAnimation spring(QStringLiteral("position.x"), kit::SpringParameters{1.0, 170.0, 9.0, 0.0});
    spring.from = from;
    spring.to = x;
    spring_->addAnimation(spring, QStringLiteral("spring"));
  }

  // The ball's x for the current side: at a width of 1100, 275 on the left and 395 on the right.
  double springX() const { return bounds().width() * 0.25 + (springLeft_ ? 0 : 120); }

  void updateDots() {
    for (int i = 0; i < kPages; ++i) {
      dots_[static_cast<size_t>(i)]->setBackgroundColor(i == page_ ? QColor(Qt::white) : QColor(255, 255, 255, 70));
    }
  }

  kit::LayerPtr clip_, carrier_, spring_, keyframed_;
  std::vector<kit::LayerPtr> pages_, dots_;
  std::shared_ptr<kit::TextField> field_;
  // The page being shown or slid to; it changes when a slide starts, not when it ends.
  int page_ = 0;
  bool springLeft_ = false;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const auto qtApp = kit::makeQtApplication(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("kit_demo"));
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("Pages right N times."), QStringLiteral("N"));
  QCommandLineOption quitOption(QStringLiteral("quit-after"), QStringLiteral("Quits after SECONDS."), QStringLiteral("SECONDS"));
  parser.addOption(pageOption);
  parser.addOption(quitOption);
  // Exits the program itself after --help or an unknown option, so nothing below runs then.
  parser.process(*qtApp);

  // Declared outside the inner block, so it outlives the window and view handles made there;
  // installBackend() gets its address.
  kit::QtBackend backend;
  kit::installBackend(&backend);
  {
    kit::Application& app = kit::application();
    // The fallback size serves when the backend reports no main screen. The window is at most 1100
    // x 720 and shrinks to a smaller screen.
    const QRectF screen = backend.screens().mainScreen() ? backend.screens().mainScreen()->visibleFrame : QRectF(0, 0, 1280, 800);
    auto window = kit::Window::create(QRectF(0, 0, std::min(1100.0, screen.width()), std::min(720.0, screen.height())),
                                      kit::WindowStyle::titled | kit::WindowStyle::closable | kit::WindowStyle::resizable);
    window->setTitle(QStringLiteral("kit demo"));
    window->setMinSize(QSizeF(640, 480));
    auto demo = std::make_shared<DemoView>();
    window->setContentView(demo);
    window->center();
    window->makeKeyAndOrderFront();
    app.activate();

    // Arrow keys page wherever the focus is, the text field included: a local monitor sees them first.
    app.addLocalMonitor(kit::EventMasks::keyDown, [demo](const kit::Event& e) -> std::optional<kit::Event> {
      if (e.keyCode == kit::KeyCode::rightArrow) demo->page(+1);
      else if (e.keyCode == kit::KeyCode::leftArrow) demo->page(-1);
      else return e;
      // Reached for the two arrow keys alone. The empty result keeps the press from the text
      // field, whose caret would otherwise move as well; other keys are handed back unchanged
      // above.
      return std::nullopt;
    });
    // Pointer movement outside the program, where the desktop lets the program see it.
    const auto outside = app.addGlobalMonitor(kit::EventMasks::mouseMoved, [](const kit::Event& e) {
      qInfo("pointer outside at %.0f, %.0f", e.locationOnScreen.x(), e.locationOnScreen.y());
    });
    qInfo("global monitors: %s", outside ? "available" : "not available on this desktop");

    struct CloseQuits : kit::WindowDelegate {
      void windowWillClose(kit::Window&) override { kit::application().terminate(); }
    };
    // Static, because the window is given a plain pointer and the object must still exist whenever
    // the window closes.
    static CloseQuits closeQuits;
    window->setDelegate(&closeQuits);

    // A missing or unreadable value converts to 0, so no key presses are scheduled.
    const int pages = parser.value(pageOption).toInt();
    // For N = 3 the presses come at 1.0, 1.7 and 2.4 seconds. The gap of 0.7 is longer than the
    // 0.5 second slide, so each slide can finish first; with three pages the third press changes
    // nothing.
    for (int i = 0; i < pages; ++i) {
      // A real key press for the window that has the focus, which hands it to its focused
      // control (the text field): it goes through the desktop's key path, the field's filter and
      // the local monitor above.
      kit::mainQueue().after(1.0 + 0.7 * i, [] {
        // Looked up when the timer fires, since the focus may have changed since it was set; with
        // no focused window this press is dropped.
        QWindow* target = QGuiApplication::focusWindow();
        if (!target) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::KeypadModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::KeypadModifier);
        // sendEvent() delivers before it returns and does not take ownership, so events on the
        // stack are enough.
        QGuiApplication::sendEvent(target, &press);
        QGuiApplication::sendEvent(target, &release);
      });
    }
    // Tested with isSet(), because a missing value would read as 0 seconds and end the program at
    // once.
    if (parser.isSet(quitOption)) {
      kit::mainQueue().after(parser.value(quitOption).toDouble(), [] { kit::application().terminate(); });
    }
    const int code = QGuiApplication::exec();
    // Cleared before the window goes away, so a close during the teardown cannot call terminate()
    // after the event loop has ended.
    window->setDelegate(nullptr);
    kit::installBackend(nullptr);
    return code;
  }
}
