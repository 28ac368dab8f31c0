#pragma once
// What the settings window's views are made of: a binding onto an owner's value, the base of the
// window's controls (each knows the size it needs at a width, so stacks can lay them out), a text
// view, a vertical stack and a horizontal row. Main thread only.

#include "kit/control_style.h"
#include "kit/view.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// A two-way binding onto a value its owner keeps: reads ask `get`, writes go through `set`.
template <typename T>
struct Binding {
  std::function<T()> get;
  std::function<void(const T&)> set;

  T operator()() const { return get ? get() : T{}; }
  void write(const T& value) const {
    if (set) set(value);
  }
  // A binding onto a variable that outlives it.
  static Binding to(T& variable) {
    return Binding{[&variable] { return variable; }, [&variable](const T& v) { variable = v; }};
  }
};

// How a row of a stack comes and goes when the stack's rows change under an animation: fading, or
// moving in from (out to) the top edge while fading.
enum class RowTransition { opacity, moveFromTop };

class SettingsControl : public kit::View {
 public:
  // The size the control needs when given `width` (controls narrower than that report their own
  // width; stacks give every child their full width).
  virtual QSizeF sizeThatFits(double width) const = 0;

  // Disabled controls take presses (so nothing behind them reacts) and do nothing with them.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  static kit::ControlStyle style() { return kit::ControlStyle::current(); }

  // The transition the control plays as a row coming into or leaving a stack (fading by default).
  RowTransition transition() const { return transition_; }
  void setTransition(RowTransition transition) { transition_ = transition; }

 protected:
  // After the enabled state changed; redraws by default.
  virtual void enabledChanged() { setNeedsDisplay(); }

 private:
  bool enabled_ = true;
  RowTransition transition_ = RowTransition::opacity;
};

// Runs `changes` in a transaction that animates their layer changes over `seconds`, ease in and
// out.
void animateEaseInOut(double seconds, const std::function<void()>& changes);

// The size a child of a stack or row needs at `width`: a control's own answer, else its frame's.
QSizeF fittingSize(const kit::View& view, double width);

// Draws the platform symbol `name` tinted with `color`, centred in `rect`: our own line glyph where
// there is one, else the icon of the desktop's theme; nothing when neither exists.
void drawSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);
// Whether drawSymbol draws anything for `name`: where it does not, controls leave its room out.
bool symbolShows(const QString& name);

// A platform symbol drawn in one colour, centred in the view; it lets clicks through. Hidden (no
// room in stacks and rows) when the symbol cannot be drawn.
class SymbolImageView : public SettingsControl {
 public:
  SymbolImageView(QString name, double side, std::optional<QColor> color = std::nullopt);
  const QString& name() const { return name_; }
  void setColor(std::optional<QColor> color);

  QSizeF sizeThatFits(double) const override { return QSizeF(side_, side_); }
  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  QString name_;
  double side_;
  std::optional<QColor> color_;
};

// Text in one font and colour: one line (cut in the middle when too long) or wrapped over as many
// lines as it needs.
class SettingsText : public SettingsControl {
 public:
  SettingsText(QString text, QFont font = kit::ControlStyle::body(), std::optional<QColor> color = std::nullopt,
               bool wraps = false);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  // None: the label colour of the appearance.
  void setColor(std::optional<QColor> color);
  void setFont(const QFont& font);
  void setAlignment(Qt::Alignment alignment);
  // A click on the text (none: clicks pass through).
  std::function<void()> onClick;

  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF point) override;
  bool mouseDown(const kit::Event&) override { return static_cast<bool>(onClick); }
  bool mouseUp(const kit::Event& event) override;

 private:
  QString text_;
  QFont font_;
  std::optional<QColor> color_;
  bool wraps_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// Children one under another, leading-aligned and as wide as the stack less its insets, each as
// high as it says it needs; hidden children take no room. Children may carry an identity, by
// which a scroll view can find them.
class SettingsStack : public SettingsControl {
 public:
  explicit SettingsStack(double spacing = 0);

  struct Insets {
    double top = 0, left = 0, bottom = 0, right = 0;
  };
  void setInsets(Insets insets);
  const Insets& insets() const { return insets_; }
  void setSpacing(double spacing);
  void addArrangedSubview(kit::ViewPtr view, const QString& identity = {});
  void insertArrangedSubview(kit::ViewPtr view, size_t index, const QString& identity = {});
  void removeArrangedSubview(const kit::View* view);
  void removeAllArrangedSubviews();
  const std::vector<kit::ViewPtr>& arrangedSubviews() const { return arranged_; }
  // Replaces the children by `rows` and lays them out at once. Given `seconds` and children before,
  // the change animates, ease in and out: a row whose identity was there before (an unnamed one:
  // whose place among the unnamed rows was taken) moves from where that row stood, a new row plays
  // its insertion transition, and a named row that goes plays its removal transition, outside the
  // layout and untouchable, until it ends.
  struct ArrangedRow {
    kit::ViewPtr view;
    QString identity;
  };
  void replaceArrangedSubviews(std::vector<ArrangedRow> rows, double seconds = 0);
  // Rows still playing their removal transition.
  size_t leavingSubviewCount() const { return leaving_.size(); }
  // The frame (stack's coordinates) of the child with that identity, after a layout.
  std::optional<QRectF> frameOfIdentity(const QString& identity);

  QSizeF sizeThatFits(double width) const override;
  void layout() override;
  kit::View* hitTest(QPointF point) override;

 private:
  void leave(const kit::ViewPtr& view, const QString& identity, double seconds);
  void removeLeaving(const kit::View* view);

  double spacing_;
  Insets insets_;
  std::vector<kit::ViewPtr> arranged_;
  std::map<const kit::View*, QString> identities_;
  std::vector<ArrangedRow> leaving_;
};

// Children side by side, vertically centred: leading ones from the left at their own widths, a
// flexible space, trailing ones from the right. A child may be given a fixed width, or stretch to
// fill the flexible space (the first stretching child gets it all).
class SettingsRow : public SettingsControl {
 public:
  explicit SettingsRow(double spacing = 8);

  struct Item {
    kit::ViewPtr view;
    std::optional<double> width;  // none: the child's own width
    bool stretches = false;
    bool trailing = false;
    double offsetX = 0;  // shifts the child without moving the others
  };
  void addItem(Item item);
  void addLeading(kit::ViewPtr view, std::optional<double> width = std::nullopt);
  void addTrailing(kit::ViewPtr view, std::optional<double> width = std::nullopt);
  void addStretching(kit::ViewPtr view);
  void setSpacing(double spacing);
  double spacing() const { return spacing_; }
  void setMinimumHeight(double height);
  // A row of leading children only, where the desktop's font can make them wider than the row:
  // children that would pass the right edge go on further lines, lined up under the second child
  // (the first, a picture, keeps its column). The block of lines is centred beside the first child.
  void setWrapsLeading(bool wraps);
  const std::vector<Item>& items() const { return items_; }

  QSizeF sizeThatFits(double width) const override;
  void layout() override;

 private:
  double widthOf(const Item& item, double available) const;
  struct Placement {
    const Item* item;
    QRectF frame;
  };
  // The children's frames when they wrap, or nothing when they fit on one line.
  std::optional<std::vector<Placement>> wrappedPlacements(double width) const;

  double spacing_;
  double minimumHeight_ = 0;
  bool wrapsLeading_ = false;
  std::vector<Item> items_;
};
