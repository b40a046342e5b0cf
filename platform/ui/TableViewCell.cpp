/*
 * Builds and lays out a table row view. The constructor creates a content view that fills the cell
 * and puts an image view and two labels inside it, with fonts and colours set by the cell's Style.
 * The setters for accessory, background and selection state record the new value and swap subviews
 * where needed, then call setNeedsLayout or changed. layoutSubviews places everything from the
 * current bounds, editing flag and accessory. The copy constructor copies only plain state, and
 * didCopy then re-points the subview members.
 */
#include "platform/ui/TableViewCell.h"

namespace ui {

TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::whiteColor());
    // The content view fills the cell and resizes with it, so views added to it follow the row's
    // size between layouts.
    contentView_ = add<View>(bounds());
    contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    imageView_ = contentView_->add<ImageView>();
    textLabel_ = contentView_->add<Label>();
    // Subtitle cells use an 18-point bold title so that two lines fit the row; every other style
    // uses 20.
    textLabel_->setFont(Font::boldSystemFontOfSize(style == Style::Subtitle ? 18 : 20));
    detailTextLabel_ = contentView_->add<Label>();
    detailTextLabel_->setFont(Font::systemFontOfSize(14));
    // Only Value1 gives the detail text a fixed RGB colour; the other styles use gray.
    detailTextLabel_->setTextColor(style == Style::Value1 ? Color::rgb255(56, 84, 135) : Color::grayColor());
}

// The view pointer members are left null here; didCopy sets them once the copy exists.
TableViewCell::TableViewCell(const TableViewCell& o)
    : View(o),
      selectionStyle(o.selectionStyle),
      style_(o.style_),
      reuseIdentifier_(o.reuseIdentifier_),
      accessory_(o.accessory_),
      selected_(o.selected_),
      highlighted_(o.highlighted_),
      editing_(o.editing_) {}

// The cast assumes original is a TableViewCell. Each pointer is looked up through counterpart from
// the original's member, so the copy's members are rebuilt rather than copied by the copy
// constructor.
void TableViewCell::didCopy(const View& original) {
    auto& o = static_cast<const TableViewCell&>(original);
    contentView_ = counterpart(o, o.contentView_.get());
    textLabel_ = std::static_pointer_cast<Label>(counterpart(o, o.textLabel_.get()));
    detailTextLabel_ = std::static_pointer_cast<Label>(counterpart(o, o.detailTextLabel_.get()));
    imageView_ = std::static_pointer_cast<ImageView>(counterpart(o, o.imageView_.get()));
    accessoryView_ = counterpart(o, o.accessoryView_.get());
    backgroundView_ = counterpart(o, o.backgroundView_.get());
    selectedBackgroundView_ = counterpart(o, o.selectedBackgroundView_.get());
}

// The accessory type decides how much width layout reserves on the right (0 for None, else 30), so
// a relayout is needed.
void TableViewCell::setAccessoryType(AccessoryType a) {
    accessory_ = a;
    setNeedsLayout();
    changed();
}

// The old accessory view is detached before replacing it; passing null only removes it. The new
// view is added on top of the other subviews.
void TableViewCell::setAccessoryView(View::Ptr v) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(View::Ptr v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    // Index 0 keeps the background behind the content view and every other subview.
    if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(View::Ptr v) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(v);
    if (selectedBackgroundView_) {
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
        // The selected background sits just above the background view, or at the bottom when there
        // is none, so it stays under the content view. It starts visible only if the cell is
        // already selected or highlighted.
        insertSubviewAtIndex(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    }
    setNeedsLayout();
}

void TableViewCell::setSelected(bool on, bool) {
    selected_ = on;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_) || selectionStyle == SelectionStyle::None);
    // The labels highlight only for selection, not for highlight, and not when the selection style
    // is None. The animated flag is ignored.
    textLabel_->setHighlighted(on && selectionStyle != SelectionStyle::None);
    detailTextLabel_->setHighlighted(on && selectionStyle != SelectionStyle::None);
    changed();
}

void TableViewCell::setHighlighted(bool on, bool) {
    highlighted_ = on;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_) || selectionStyle == SelectionStyle::None);
    changed();
}

// Editing insets the content view by 32 points on the left in layoutSubviews.
void TableViewCell::setEditing(bool on, bool) {
    editing_ = on;
    setNeedsLayout();
    changed();
}

// Only selection and highlight are cleared; texts, image, accessory and editing state carry over
// to the next use.
void TableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    // An accessory view reserves its own width plus 10; otherwise any accessory type but None
    // reserves 30. Example: width 320, editing, DisclosureIndicator gives left 32 and accessoryW
    // 30, so the content view is 258 wide.
    double accessoryW = accessoryView_ ? accessoryView_->frame().width() + 10 : accessory_ == AccessoryType::None ? 0 : 30;
    double left = editing_ ? 32 : 0;
    contentView_->setFrame({left, 0, b.width() - accessoryW - left, b.height()});
    if (accessoryView_) {
        Size s = accessoryView_->frame().size;
        // The accessory view keeps its size and sits 10 points from the right edge, centred
        // vertically.
        accessoryView_->setFrame({b.width() - s.width - 10, (b.height() - s.height) / 2, s.width, s.height});
    }
    Rect c = contentView_->bounds();
    double x = 10;
    // The image keeps its natural size at x = 10, centred vertically, and the text starts 10
    // points after it: a 40-point-wide image puts the text at x = 60. With no image, the image
    // view gets an empty frame.
    if (auto img = imageView_->image()) {
        Size s = img->size();
        imageView_->setFrame({x, (c.height() - s.height) / 2, s.width, s.height});
        x += s.width + 10;
    } else {
        imageView_->setFrame({});
    }
    // Clamped at zero so a very narrow content view gives the labels no negative width.
    double w = std::max(0.0, c.width() - x - 10);
    // Without detail text, every style falls back to the single-label layout below.
    bool hasDetail = !detailTextLabel_->text().empty();
    if (style_ == Style::Subtitle && hasDetail) {
        double th = textLabel_->font().lineHeight(), dh = detailTextLabel_->font().lineHeight();
        // Both lines are centred as one block: height 44 with line heights 22 and 17 gives top 2.5
        // and the detail at 24.5.
        double top = (c.height() - th - dh) / 2;
        textLabel_->setFrame({x, top, w, th});
        detailTextLabel_->setFrame({x, top + th, w, dh});
    } else if ((style_ == Style::Value1 || style_ == Style::Value2) && hasDetail) {
        // Title and detail each take half the width; Value1 right-aligns the detail and Value2
        // left-aligns it.
        textLabel_->setFrame({x, 0, w / 2, c.height()});
        detailTextLabel_->setFrame({x + w / 2, 0, w / 2, c.height()});
        detailTextLabel_->setTextAlignment(style_ == Style::Value1 ? TextAlignment::Right : TextAlignment::Left);
    } else {
        // Multi-line text labels keep their own height inside the row.
        textLabel_->setFrame({x, 0, w, c.height()});
        // An empty frame keeps the detail label out of sight in this layout.
        detailTextLabel_->setFrame({});
    }
}

// The accessory type is recorded as its integer value. Selected, editing and the reuse identifier
// appear only when true or non-empty, and highlight is not recorded.
void TableViewCell::describe(os::Value& out) const {
    View::describe(out);
    out.set("accessoryType", static_cast<int>(accessory_));
    if (selected_) out.set("selected", true);
    if (editing_) out.set("editing", true);
    if (!reuseIdentifier_.empty()) out.set("reuseIdentifier", reuseIdentifier_);
}

}  // namespace ui
