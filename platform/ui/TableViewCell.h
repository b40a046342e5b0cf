/*
 * Declares the cell view with its style, accessory and selection-style enums, and the getters and
 * setters that TableViewCell.cpp implements. The label, image and content accessors dereference
 * members that the constructor creates, or that didCopy sets for copies. selectionStyle is a plain
 * public field that setSelected and setHighlighted read.
 */
#pragma once
// A table row's view: text and detail labels, an image view and a content view for added
// subviews (they survive reuse), an accessory, background views and the selection state.
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class TableViewCell : public View {
    QB_UI_VIEW_CLASS(TableViewCell)
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class AccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
    enum class SelectionStyle { None, Blue, Gray };

    explicit TableViewCell(Style style = Style::Default, std::string reuseIdentifier = "");
    TableViewCell(const TableViewCell& other);

    Style style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // contentView returns a reference for adding subviews; contentViewPtr shares ownership of the
    // same view.
    View& contentView() { return *contentView_; }
    std::shared_ptr<View> contentViewPtr() { return contentView_; }
    Label& textLabel() { return *textLabel_; }
    Label& detailTextLabel() { return *detailTextLabel_; }
    ImageView& imageView() { return *imageView_; }

    AccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(AccessoryType a);
    const View::Ptr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(View::Ptr v);
    const View::Ptr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(View::Ptr v);
    const View::Ptr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(View::Ptr v);
    // Changing this field alone updates nothing shown; it takes effect on the next setSelected or
    // setHighlighted call.
    SelectionStyle selectionStyle = SelectionStyle::Blue;

    bool isSelected() const { return selected_; }
    void setSelected(bool on, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on, bool animated = false);
    bool isEditing() const { return editing_; }
    void setEditing(bool on, bool animated = false);

    // Called before the table hands the cell out again.
    virtual void prepareForReuse();
    void layoutSubviews() override;
    void describe(os::Value& out) const override;

protected:
    // Runs on a copy to point its view members at the copy's own subviews.
    void didCopy(const View& original) override;

private:
    Style style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_, detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    AccessoryType accessory_ = AccessoryType::None;
    // Null until set; their setters add them as subviews and remove the previous ones.
    View::Ptr accessoryView_, backgroundView_, selectedBackgroundView_;
    // A new cell is neither selected, highlighted nor editing.
    bool selected_ = false, highlighted_ = false, editing_ = false;
};

}  // namespace ui
