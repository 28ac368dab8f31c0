/*
 * Builds the welcome page and the three video pages, and runs the entrance of the parts that
 * appear late. The constructors create the views and button rows once; layout() measures and
 * places them, and pageDidAppear() starts whatever enters over time. Shown or hidden is kept in
 * member flags as well as on the views, because layout() has to apply that state again after
 * moving frames, and because the delayed steps read the flags when they fire. The small views at
 * the top draw symbols and a bundled picture, and stack() arranges the children inside a block.
 */
#include "onboarding/onboarding_intro_pages.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/localized.h"
#include "kit/transaction.h"
#include "onboarding/looping_video_view.h"
#include "onboarding/onboarding_text.h"
#include "settingsui/settings_buttons.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

// The bullets' symbols (a book with a wrench, a pointer with rays, a grid of tiles), drawn in the
// accent colour: the desktop's icon themes have no pictures of these meanings.
class AccentSymbolView : public kit::View {
 public:
  enum class Kind { guide, pointer, grid };
  AccentSymbolView(Kind kind, double side) : kind_(kind) {
    setFrame(QRectF(0, 0, side, side));
    setNeedsDisplay();
  }
  // Every coordinate is a fraction of the width and the height is never read, so the frame must be
  // square. At side 44 the book's left half starts at x 5.28 and is 15.84 wide. The shapes are
  // filled with no pen; the cases that need strokes set their own pen afterwards.
  void draw(QPainter& p) override {
    const QColor accent = OnboardingColors::current().accent();
    const double s = bounds().width();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    switch (kind_) {
      case Kind::guide: {
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.14, s * 0.36, s * 0.72), s * 0.05, s * 0.05);
        p.drawRoundedRect(QRectF(s * 0.52, s * 0.14, s * 0.36, s * 0.72), s * 0.05, s * 0.05);
        p.setPen(QPen(Qt::white, s * 0.04, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
          // Three text lines per half, at 0.32, 0.46 and 0.60 of the side, drawn after the halves
          // so that the white shows on the accent colour.
          const double y = s * (0.32 + 0.14 * i);
          p.drawLine(QPointF(s * 0.2, y), QPointF(s * 0.4, y));
          p.drawLine(QPointF(s * 0.6, y), QPointF(s * 0.8, y));
        }
        break;
      }
      case Kind::pointer: {
        QPainterPath arrow;
        arrow.moveTo(s * 0.38, s * 0.3);
        arrow.lineTo(s * 0.38, s * 0.86);
        arrow.lineTo(s * 0.52, s * 0.72);
        arrow.lineTo(s * 0.62, s * 0.92);
        arrow.lineTo(s * 0.7, s * 0.88);
        arrow.lineTo(s * 0.6, s * 0.68);
        arrow.lineTo(s * 0.8, s * 0.68);
        arrow.closeSubpath();
        p.drawPath(arrow);
        // The path is filled without an outline, so the pen is set only now, for the four rays
        // around the tip.
        p.setPen(QPen(accent, s * 0.05, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.38, s * 0.08), QPointF(s * 0.38, s * 0.2));
        p.drawLine(QPointF(s * 0.14, s * 0.3), QPointF(s * 0.26, s * 0.34));
        p.drawLine(QPointF(s * 0.2, s * 0.12), QPointF(s * 0.28, s * 0.22));
        p.drawLine(QPointF(s * 0.56, s * 0.12), QPointF(s * 0.48, s * 0.22));
        break;
      }
      case Kind::grid:
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 4; ++c) {
            // Tiles of 0.17 repeat every 0.22, which leaves gaps of 0.05. The last column ends at
            // 0.08 + 0.66 + 0.17 = 0.91 and the last row at 0.18 + 0.44 + 0.17 = 0.79, both inside
            // the square.
            p.drawRoundedRect(QRectF(s * (0.08 + 0.22 * c), s * (0.18 + 0.22 * r), s * 0.17, s * 0.17), s * 0.04, s * 0.04);
          }
        }
        break;
    }
  }
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  Kind kind_;
};

// A picture of the program's resources drawn to fit its frame; nothing when it is missing.
class ResourceImageView : public kit::View {
 public:
  ResourceImageView(const QString& name, const QString& type) {
    const QString path = kit::pathForResource(kit::backend().mainBundle(), name, type);
    // Without a path the image stays null, which sizeAtHeight() must then handle.
    if (!path.isEmpty()) image_.load(path);
    layer()->setContentsGravity(kit::ContentsGravity::ResizeAspect);
    layer()->setContents(image_);
  }
  QSizeF sizeAtHeight(double height) const {
    // A missing picture counts as a square, which also avoids dividing by a height of zero. A
    // loaded picture of 200 x 100 asked for height 80 gives 160 x 80.
    if (image_.isNull()) return QSizeF(height, height);
    return QSizeF(height * image_.width() / image_.height(), height);
  }
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  QImage image_;
};

// Children stacked top to bottom, centred (or leading), `spacing` apart; the block's size is theirs.
QSizeF stack(const std::vector<std::pair<kit::View*, QSizeF>>& children, double spacing, bool centred) {
  // The widest child has to be known before the first one is placed, since centring is measured
  // against it; hence two passes.
  double w = 0;
  for (const auto& [view, size] : children) w = std::max(w, size.width());
  double y = 0;
  for (const auto& [view, size] : children) {
    view->setFrame(QRectF(centred ? (w - size.width()) / 2 : 0, y, size.width(), size.height()));
    y += size.height() + spacing;
  }
  // The loop leaves one spacing too many below the last child. Heights 30 and 20 with spacing 16
  // end at y = 82, so the block is 66 high. With no children y - spacing is negative and the
  // height becomes 0.
  return QSizeF(w, std::max(0.0, y - spacing));
}

}  // namespace

void OnboardingPage1View::openBundledGuide() {
  const QString path =
      kit::pathForResource(kit::backend().mainBundle(), QStringLiteral("Tilefold | Docs"), QStringLiteral("pdf"));
  if (path.isEmpty()) return;
  // The path is made absolute because a file URL built from a relative path would not locate the
  // file by itself.
  kit::application().openURL(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

OnboardingPage1View::OnboardingPage1View(std::function<bool()> hasPlayedIntroAnimation,
                                         std::function<void(bool)> setHasPlayed, std::function<void()> onNext,
                                         std::function<void()> onRequestAutomaticImport,
                                         std::function<void()> onRequestManualImport,
                                         std::function<void()> onOpenGuide)
    : hasPlayed_(std::move(hasPlayedIntroAnimation)), setHasPlayed_(std::move(setHasPlayed)) {
  const OnboardingColors c = colors();
  titleBlock_ = kit::View::make<kit::View>();
  auto title = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "Welcome to Tilefold", "Onboarding screen 1 title"), QFont::Bold}},
      OnboardingFonts::titleSize);
  auto subtitle = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "The most sophisticated Apple Launchpad alternative for macOS.",
                                     "Onboarding screen 1 subtitle")}},
      15);
  for (auto* t : {title.get(), subtitle.get()}) t->setColor(c.primary());
  // layout() fetches these two by index and casts them without a check: the title must stay
  // subview 0 and the subtitle subview 1.
  titleBlock_->addSubview(title);
  titleBlock_->addSubview(subtitle);

  bulletBlock_ = kit::View::make<kit::View>();
  guideText_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "Learn ", "Onboarding bullet 1 prefix")},
                     {kit::localized("Onboarding", "how it works", "Onboarding bullet 1 link text"), QFont::Normal,
                      c.link()}},
      22, false);
  // The caller's action is tested before it is moved into the closure. The fallback is a static
  // function, so the closure holds no pointer to the page either way.
  guideText_->onClick = [open = onOpenGuide ? std::move(onOpenGuide) : std::function<void()>(&openBundledGuide)] {
    open();
  };
  auto openIt = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "Open it the way you want", "Onboarding bullet 2")}}, 22, false);
  auto feel = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "Make it feel like Launchpad", "Onboarding bullet 3")}}, 22, false);
  const AccentSymbolView::Kind symbols[] = {AccentSymbolView::Kind::guide, AccentSymbolView::Kind::pointer,
                                            AccentSymbolView::Kind::grid};
  std::shared_ptr<OnboardingTextView> texts[] = {guideText_, openIt, feel};
  double y = 0;
  double widest = 0;
  for (int i = 0; i < 3; ++i) {
    // The third row stands 5 lower than the regular gap. With rows 44 high the tops are 0, 56 and
    // 117.
    if (i == 2) y += 5;
    auto symbol = kit::View::make<AccentSymbolView>(symbols[i], 44);
    texts[i]->setColor(c.primary());
    const QSizeF textSize = texts[i]->sizeThatFits(0);
    // A row is as high as the taller of symbol and text, and both are centred in it. A text 60
    // high puts its symbol 8 below the row's top.
    const double rowHeight = std::max(44.0, textSize.height());
    symbol->setFrame(QRectF(0, y + (rowHeight - 44) / 2, 44, 44));
    // The text starts at 56: the symbol's 44 and a gap of 12.
    texts[i]->setFrame(QRectF(56, y + (rowHeight - textSize.height()) / 2, textSize.width(), textSize.height()));
    widest = std::max(widest, 56 + textSize.width());
    bulletBlock_->addSubview(symbol);
    bulletBlock_->addSubview(texts[i]);
    y += rowHeight + 12;
  }
  // Takes off the gap added after the last row, so rows of 44 give a height of 161. The bullets
  // are measured only here; layout() takes its size for this block from this frame.
  bulletBlock_->setFrame(QRectF(0, 0, widest, y - 12));

  importBlock_ = kit::View::make<kit::View>();
  auto importButton = kit::View::make<SettingsButton>(
      SettingsButton::Kind::prominent,
      kit::localized("Onboarding", "Import from Launchpad", "Onboarding screen 1 import button"),
      std::move(onRequestAutomaticImport));
  hint_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding",
                                     "You can do this later in settings. If automatic import is not working, you can try",
                                     "Onboarding screen 1 import hint prefix")},
                     {kit::localized("Onboarding", " ")},
                     {kit::localized("Onboarding", "manual import", "Onboarding screen 1 manual import link"),
                      QFont::Normal, c.link()}},
      15);
  hint_->setColor(c.primary());
  hint_->onClick = std::move(onRequestManualImport);
  // layout() casts subview 0 of this block to a SettingsButton, so the button has to be added
  // before the hint.
  importBlock_->addSubview(importButton);
  importBlock_->addSubview(hint_);

  for (const auto& block : {titleBlock_, bulletBlock_, importBlock_}) addSubview(block);
  auto next = makeButton(nextTitle(), false, std::move(onNext));
  setButtonRow({}, {next});
  // The blocks start hidden and stay so until pageDidAppear() reveals them.
  setShown(false, false, false);
}

// Sets the state of all three blocks at once and remembers it. Callers that mean to change one
// block pass the stored flags for the others. It animates nothing itself; the surrounding
// transaction or animation decides that.
void OnboardingPage1View::setShown(bool title, bool bullets, bool import) {
  showTitle_ = title;
  showBullets_ = bullets;
  showImport_ = import;
  setBlockShown(*titleBlock_, title, hiddenScale);
  setBlockShown(*bulletBlock_, bullets, hiddenScale);
  setBlockShown(*importBlock_, import, hiddenScale);
}

void OnboardingPage1View::layout() {
  // Title block: at most 480 wide, 16 between title and subtitle.
  auto& title = static_cast<OnboardingTextView&>(*titleBlock_->subviews()[0]);
  auto& subtitle = static_cast<OnboardingTextView&>(*titleBlock_->subviews()[1]);
  const QSizeF titleSize =
      stack({{&title, title.sizeThatFits(480)}, {&subtitle, subtitle.sizeThatFits(480)}}, 16, true);
  auto& importButton = static_cast<SettingsButton&>(*importBlock_->subviews()[0]);
  QSizeF buttonSize = importButton.sizeThatFits(400);
  // The button gets 16 more width than it asks for and is at least 30 high: 120 x 24 becomes 136 x
  // 30. stack() then centres it over the hint.
  buttonSize = QSizeF(buttonSize.width() + 16, std::max(buttonSize.height(), 30.0));
  const QSizeF importSize =
      stack({{&importButton, buttonSize}, {hint_.get(), hint_->sizeThatFits(380)}}, 15, true);
  const QSizeF bulletSize = bulletBlock_->frame().size();
  layoutColumn({{titleBlock_.get(), titleSize, 0, 12},
                {bulletBlock_.get(), bulletSize, 5, -5},
                {importBlock_.get(), importSize, 30, 0}});
  // The transforms scale about the blocks' centres, which moved with their frames.
  setShown(showTitle_, showBullets_, showImport_);
}

// With the intro already played, all blocks appear at once. Otherwise the title starts at 0 s, the
// bullets at 0.3 s and the import block at 0.6 s. Each entrance lasts 0.35 s, so neighbours
// overlap by 0.05 s. An empty hasPlayed_ counts as not played.
void OnboardingPage1View::pageDidAppear() {
  if (hasPlayed_ && hasPlayed_()) {
    kit::Transaction::withoutActions([this] { setShown(true, true, true); });
    return;
  }
  // Recorded before the animation starts, so a second appearance during the entrance already takes
  // the short way above.
  if (setHasPlayed_) setHasPlayed_(true);
  kit::Transaction::withoutActions([this] { setShown(false, false, false); });
  animateWithCurve(entranceDuration, kit::TimingFunction::easeOut(), [this] { setShown(true, false, false); });
  after(blockDelay, [this] {
    // The import flag is read when the step fires, not when it is scheduled: if the page has
    // meanwhile been shown in full, this step must not hide that block again.
    animateWithCurve(entranceDuration, kit::TimingFunction::easeOut(), [this] { setShown(true, true, showImport_); });
  });
  after(2 * blockDelay, [this] {
    animateWithCurve(entranceDuration, kit::TimingFunction::easeOut(),
                     [this] { setShown(showTitle_, showBullets_, true); });
  });
}

// --- Pages 2 to 4

OnboardingVideoPage::OnboardingVideoPage(Kind kind, std::function<void()> onNext, std::function<void()> onBack,
                                         std::shared_ptr<VideoFailureLog> log)
    : kind_(kind) {
  const OnboardingColors c = colors();
  QList<TextRun> runs;
  QString video;
  // Each kind supplies its paragraph and the resource name of its video; everything after the
  // switch is common to the three pages but for the key cap.
  switch (kind) {
    case Kind::gestures:
      runs = {{kit::localized("Onboarding",
                              "You can open Tilefold from the Dock or menu bar, by triggering a hot corner, or by "
                              "using a keyboard shortcut. You can also perform the familiar ",
                              "Onboarding screen 2 text prefix")},
              {kit::localized("Onboarding", "trackpad gestures:", "Onboarding screen 2 text suffix"), QFont::Bold}};
      video = QStringLiteral("Gestures-video-short");
      break;
    case Kind::dragAndDrop:
      runs = {{kit::localized("Onboarding",
                              "You can also drag & drop apps to create a folder or move apps to a folder. To "
                              "activate this mode, press the ⌥ ",
                              "Onboarding screen 3 text prefix")},
              {kit::localized("Onboarding", "Option key", "Onboarding screen 3 Option key label")}};
      video = QStringLiteral("Drag-and-drop");
      break;
    case Kind::movingToDock:
      runs = {{kit::localized("Onboarding",
                              "You can add apps from Tilefold right to your Dock. Drag any app icon across the bottom "
                              "border of Tilefold window, then move it to the Dock",
                              "Onboarding screen 4 text")}};
      video = QStringLiteral("Moving-to-Dock");
      break;
  }
  text_ = kit::View::make<OnboardingTextView>(runs, 15);
  text_->setColor(c.primary());
  video_ = kit::View::make<LoopingVideoPlayerView>(video, std::move(log));
  addSubview(text_);
  addSubview(video_);
  // Only this kind has a key cap; on the others optionKey_ stays null, and layout() tests for
  // that. As a child of the video it is placed in the video's coordinates and moves along with it.
  if (kind == Kind::dragAndDrop) {
    optionKey_ = kit::View::make<ResourceImageView>(QStringLiteral("OptionKey"), QStringLiteral("png"));
    video_->addSubview(optionKey_);
    // The scale is practically zero, so the cap later grows from a point, where the welcome page's
    // blocks start at 0.96.
    setBlockShown(*optionKey_, false, 0.00001);
  }
  setButtonRow({makeButton(backTitle(), false, std::move(onBack))}, {makeButton(nextTitle(), false, std::move(onNext))});
}

void OnboardingVideoPage::layout() {
  // The Dock page has a wider paragraph over a narrower, taller video than the other two.
  const double textWidth = kind_ == Kind::movingToDock ? 520 : 480;
  const QSizeF videoSize = kind_ == Kind::movingToDock ? QSizeF(368, 330) : QSizeF(462, 294);
  layoutColumn({{text_.get(), text_->sizeThatFits(textWidth)}, {video_.get(), videoSize}});
  if (optionKey_) {
    const QSizeF key = static_cast<ResourceImageView&>(*optionKey_).sizeAtHeight(80);
    // Keeps the cap 8 from the video's right and bottom edges. A cap of 80 x 80 in the 462 x 294
    // video lands at x = 374, y = 206.
    optionKey_->setFrame(QRectF(videoSize.width() - 8 - key.width(), videoSize.height() - 8 - key.height(), key.width(),
                                key.height()));
    // Applied again after the frame changed, from the flag, so a layout during the delay leaves
    // the cap hidden and a later one leaves it shown.
    setBlockShown(*optionKey_, showOptionKey_, 0.00001);
  }
}

// Unlike the welcome page's entrance, this one repeats at every appearance: the cap is hidden
// without animation and springs in after half a second. The kind test also protects the
// dereferences below, as the other pages have no cap.
void OnboardingVideoPage::pageDidAppear() {
  if (kind_ != Kind::dragAndDrop) return;
  showOptionKey_ = false;
  kit::Transaction::withoutActions([this] { setBlockShown(*optionKey_, false, 0.00001); });
  after(optionKeyDelay, [this] {
    // Set before the animation, so that a layout from here on keeps the cap visible.
    showOptionKey_ = true;
    animateWithSpring(0.4, 0.75, [this] { setBlockShown(*optionKey_, true, 0.00001); });
  });
}
