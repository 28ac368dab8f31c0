/*
 * Shows the settings shortcut as two key caps beside a picture of the settings window, and plays
 * their entrance. Three flags hold the animation state; applyState turns them into transforms and
 * opacities within the caller's transaction. pageDidAppear clears the flags and queues the steps
 * that set them, while layout places the blocks and reapplies the state. update, run at
 * construction and when the artwork reports new images, chooses between the live drawing and the
 * prepared bitmap.
 */
#include "onboarding/onboarding_settings_page.h"

#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/localized.h"
#include "kit/transaction.h"
#include "onboarding/onboarding_text.h"
#include "onboarding/settings_window_illustration.h"

namespace {

constexpr double kKeyHeight = 54;
constexpr double kKeyGap = 8;
constexpr double kRowGap = 40;

QImage keyCap(const QString& name) {
  const QString path = kit::pathForResource(kit::backend().mainBundle(), name, QStringLiteral("png"));
  return path.isEmpty() ? QImage() : QImage(path);
}

// Keeps the bitmap's proportions: 200 by 100 pixels gives a width of 108 points. A null image gets
// a square key, which also avoids dividing by a height of 0.
double widthAtKeyHeight(const QImage& image) {
  return image.isNull() ? kKeyHeight : kKeyHeight * image.width() / image.height();
}

}  // namespace

OnboardingPage5View::OnboardingPage5View(std::function<void()> onNext, std::function<void()> onBack,
                                         OnboardingSettingsArtwork& artwork)
    : artwork_(artwork), dark_(kit::desktopPrefersDark()) {
  const OnboardingColors c = colors();
  title_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "Explore all the settings", "Onboarding screen 5 title"), QFont::Bold}},
      OnboardingFonts::titleSize);
  // The shortcut is Ctrl + comma on this desktop.
  first_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding",
                                     "You can switch between compact mode and full screen mode in settings. There "
                                     "you'll find appearance settings and many other options. To open settings, just "
                                     "press ⌘ ",
                                     "Onboarding screen 5 first paragraph prefix")},
                     {kit::localized("Onboarding", "Command", "Onboarding screen 5 Command word"), QFont::Bold},
                     {kit::localized("Onboarding", " + comma key.", "Onboarding screen 5 first paragraph suffix")}},
      15);
  second_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding",
                                     "To change Tilefold app icon, open \"About Tilefold\" window and right click the "
                                     "icon there.",
                                     "Onboarding screen 5 second paragraph")}},
      14);
  title_->setColor(c.primary());
  first_->setColor(c.primary());
  second_->setColor(c.secondary());

  keys_ = kit::View::make<kit::View>();
  double x = 0;
  for (const QString& name : {QStringLiteral("CommandKey"), QStringLiteral("CommaKey")}) {
    const QImage image = keyCap(name);
    auto key = kit::View::make<kit::View>(QRectF(x, 0, widthAtKeyHeight(image), kKeyHeight));
    key->layer()->setContentsGravity(kit::ContentsGravity::ResizeAspect);
    key->layer()->setContents(image);
    keys_->addSubview(key);
    x += widthAtKeyHeight(image) + kKeyGap;
  }
  // The loop leaves a gap after the last key, taken off here: two square keys end with x at 124
  // and the frame is 116 wide.
  keys_->setFrame(QRectF(0, 0, x - kKeyGap, kKeyHeight));

  picture_ = kit::View::make<kit::View>(
      QRectF(0, 0, OnboardingSettingsArtwork::width, OnboardingSettingsArtwork::height));
  live_ = kit::View::make<SettingsWindowIllustration>(
      QSizeF(OnboardingSettingsArtwork::width, OnboardingSettingsArtwork::height), OnboardingSettingsArtwork::fadeMargin);
  const double m = OnboardingSettingsArtwork::fadeMargin;
  live_->setFrame(QRectF(-m, -m, OnboardingSettingsArtwork::width + 2 * m, OnboardingSettingsArtwork::height + 2 * m));
  picture_->addSubview(live_);

  for (const auto& v : std::initializer_list<kit::ViewPtr>{title_, first_, keys_, picture_, second_}) addSubview(v);
  setButtonRow({makeButton(backTitle(), false, std::move(onBack))}, {makeButton(nextTitle(), false, std::move(onNext))});
  // The artwork is only borrowed and the lambda captures this, so the connection is kept for the
  // destructor to cut; otherwise a later signal would reach a destroyed page.
  artworkConnection_ = QObject::connect(&artwork_, &OnboardingSettingsArtwork::imagesChanged, [this] { update(); });
  update();
  // Puts the blocks in their hidden state at once, so that nothing fades out before the entrance
  // begins.
  kit::Transaction::withoutActions([this] { applyState(); });
}

OnboardingPage5View::~OnboardingPage5View() { QObject::disconnect(artworkConnection_); }

bool OnboardingPage5View::showsPreparedPicture() const { return live_->isHidden(); }

void OnboardingPage5View::update() {
  dark_ = kit::desktopPrefersDark();
  const auto image = artwork_.image(dark_);
  live_->setHidden(image.has_value());
  live_->setDark(dark_);
  kit::Transaction::withoutActions([&] {
    const double m = OnboardingSettingsArtwork::fadeMargin;
    picture_->layer()->setContents(QImage());
    if (image) {
      // The bitmap carries the margins: drawn from -16 points on every edge.
      auto& holder = *picture_;
      // The live drawing is the first child and the bitmap, made on first need, the second; back()
      // finds the bitmap only while that order holds. Later updates reuse the view and replace its
      // contents.
      if (holder.subviews().size() < 2) {
        auto bitmap = kit::View::make<kit::View>();
        holder.addSubview(bitmap);
      }
      auto& bitmap = *holder.subviews().back();
      bitmap.setHidden(false);
      bitmap.setFrame(QRectF(-m, -m, OnboardingSettingsArtwork::width + 2 * m, OnboardingSettingsArtwork::height + 2 * m));
      bitmap.layer()->setContentsGravity(kit::ContentsGravity::Resize);
      bitmap.layer()->setContents(*image);
    } else if (picture_->subviews().size() > 1) {
      picture_->subviews().back()->setHidden(true);
    }
  });
}

void OnboardingPage5View::applyState() {
  const double show = showKeys_ ? 1 : 0.9;
  const double press = keysPressed_ ? 0.92 : 1;
  QTransform keys;
  keys.translate(0, keysPressed_ ? 2 : 0);
  // The two factors multiply: a shown key goes from 1 to 0.92 and 2 points down while pressed, and
  // a hidden one rests at 0.9.
  keys.scale(show * press, show * press);
  keys_->layer()->setTransform(keys);
  keys_->layer()->setOpacity(showKeys_ ? 1 : 0);
  setBlockShown(*picture_, showWindow_, 0.85, true);
}

void OnboardingPage5View::layout() {
  const QSizeF keys = keys_->frame().size();
  const QSizeF row(keys.width() + kRowGap + OnboardingSettingsArtwork::width,
                   std::max(keys.height(), OnboardingSettingsArtwork::height));
  // An empty view that never joins the tree: layoutColumn gives it a frame as if keys and picture
  // were one block, and the two are then placed inside it, each centred vertically.
  auto rowHolder = std::make_shared<kit::View>();
  layoutColumn({{title_.get(), QSizeF(bounds().width(), title_->sizeThatFits(bounds().width()).height())},
                {first_.get(), first_->sizeThatFits(480), 10, 0},
                {rowHolder.get(), row, 11, 11},
                {second_.get(), second_->sizeThatFits(480)}});
  const QRectF r = rowHolder->frame();
  kit::Transaction::withoutActions([&] {
    keys_->layer()->setTransform(QTransform());
    picture_->layer()->setTransform(QTransform());
    keys_->setFrame(QRectF(r.left(), r.center().y() - keys.height() / 2, keys.width(), keys.height()));
    picture_->setFrame(QRectF(r.left() + keys.width() + kRowGap, r.center().y() - OnboardingSettingsArtwork::height / 2,
                              OnboardingSettingsArtwork::width, OnboardingSettingsArtwork::height));
    // Comes after the frames are set, because the picture's leading-edge shift is worked out from
    // its current width, and puts back the transforms cleared above.
    applyState();
  });
}

// Starts over on each appearance: the keys spring in at 0.32 seconds, go down at 0.87 and come up
// at 1.02, so the press lasts 0.15.
void OnboardingPage5View::pageDidAppear() {
  showKeys_ = keysPressed_ = showWindow_ = false;
  kit::Transaction::withoutActions([this] { applyState(); });
  after(keysDelay, [this] {
    showKeys_ = true;
    animateWithSpring(0.4, 0.8, [this] { applyState(); });
  });
  after(pressDelay, [this] {
    keysPressed_ = true;
    animateWithCurve(0.1, kit::TimingFunction::easeOut(), [this] { applyState(); });
  });
  after(releaseDelay, [this] {
    keysPressed_ = false;
    // Runs while showWindow_ is still false, so this spring moves only the keys; the picture then
    // gets its own, slower one. Setting the flag first would bring the picture in with the keys'
    // spring.
    animateWithSpring(0.3, 0.6, [this] { applyState(); });
    showWindow_ = true;
    animateWithSpring(0.5, 0.78, [this] { setBlockShown(*picture_, true, 0.85, true); });
  });
}
