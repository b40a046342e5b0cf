#pragma once
// A scrolling list of rows in sections. Cells are asked for only for the rows in view (and
// again as rows scroll in), reused by identifier; heights, headers and footers come from the
// delegate. The delegate is also the table's scroll-view delegate: inherit ScrollViewDelegate
// virtually (`public virtual ui::ScrollViewDelegate`) when a screen also implements it itself.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

struct IndexPath {
    int section = 0, row = 0;
    static IndexPath indexPathForRow(int row, int section) { return {section, row}; }
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& tv) { return 1; }
    virtual int numberOfRowsInSection(TableView& tv, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) = 0;
    virtual std::string titleForHeaderInSection(TableView& tv, int section) { return ""; }
    virtual std::string titleForFooterInSection(TableView& tv, int section) { return ""; }
    virtual bool canEditRowAtIndexPath(TableView& tv, const IndexPath& ip) { return true; }
    virtual void commitEditingStyle(TableView& tv, TableViewCellEditingStyle style, const IndexPath& ip) {}
    // Whether this data source commits deletions: only then do its rows offer the delete button
    // (the phone offers it to the data sources that implement commitEditingStyle).
    virtual bool commitsEditingStyle() { return false; }
};

class TableViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRowAtIndexPath(TableView& tv, const IndexPath& ip) { return std::nullopt; }
    virtual std::optional<double> heightForHeaderInSection(TableView& tv, int section) { return std::nullopt; }
    virtual std::optional<double> heightForFooterInSection(TableView& tv, int section) { return std::nullopt; }
    virtual View::Ptr viewForHeaderInSection(TableView& tv, int section) { return nullptr; }
    virtual View::Ptr viewForFooterInSection(TableView& tv, int section) { return nullptr; }
    virtual void willDisplayCell(TableView& tv, TableViewCell& cell, const IndexPath& ip) {}
    // Nothing prevents the selection; another index path selects that row instead.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) { return ip; }
    virtual void didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {}
    virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& tv, const IndexPath& ip) { return ip; }
    virtual void didDeselectRowAtIndexPath(TableView& tv, const IndexPath& ip) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
        return "Delete";
    }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView& tv, const IndexPath& ip) {}
};

class TableView : public ScrollView {
    QB_UI_VIEW_CLASS(TableView)
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(Rect frame = {0, 0, 320, 480}, Style style = Style::Plain);
    TableView(const TableView& other);

    Style style() const { return style_; }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& d);
    void setDelegate(const std::shared_ptr<TableViewDelegate>& d);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return delegate_.lock(); }

    double rowHeight = 44;
    double sectionHeaderHeight = 0;  // 22 for sections that have a title
    double sectionFooterHeight = 0;
    SeparatorStyle separatorStyle = SeparatorStyle::SingleLine;
    Color separatorColor = Color::rgb255(224, 224, 224);
    View::Ptr backgroundView;
    bool allowsSelection = true;
    bool allowsSelectionDuringEditing = false;
    bool allowsMultipleSelectionDuringEditing = false;
    const View::Ptr& tableHeaderView() const { return header_; }
    void setTableHeaderView(View::Ptr v);
    const View::Ptr& tableFooterView() const { return footer_; }
    void setTableFooterView(View::Ptr v);

    // Data.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a = TableViewRowAnimation::None);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation a = TableViewRowAnimation::None);
    // The data source must already hold the new counts; a mismatch is a logic_error, as on the phone.
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a = TableViewRowAnimation::None);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation a = TableViewRowAnimation::None);
    void beginUpdates() {}
    void endUpdates() {}
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;

    // Cells.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip) const;  // visible ones only
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;  // content coordinates
    Rect rectForRowAtIndexPath(const IndexPath& ip) const;
    Rect rectForSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition pos, bool animated);

    // Selection (no delegate calls, as on the phone).
    void selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition pos = TableViewScrollPosition::None);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    // Input: a tap on a row (with the delegate's will/did calls), and the swipe-to-delete button.
    void tapRow(const IndexPath& ip);
    std::optional<std::string> deleteConfirmationTitle(const IndexPath& ip);
    bool commitDelete(const IndexPath& ip);
    // A swipe at p (content coordinates): to the left over a row that offers deletion it shows
    // the row's delete button ("deleteConfirmation"), whose tap commits the deletion; to the right
    // it hides the button. A tap anywhere else in the table hides it and selects nothing. False
    // when the swipe did nothing.
    bool swipeRow(Point p, unsigned direction);
    std::optional<IndexPath> deleteConfirmationRow() const { return confirming_; }
    void hideDeleteConfirmation();

    void layoutSubviews() override;
    void touchesEnded(const Touches& touches) override;
    void touchesBegan(const Touches& touches) override {}
    void describe(os::Value& out) const override;

protected:
    void didScroll() override { layoutVisible(); }

private:
    struct Section {
        double headerY = 0, headerH = 0, footerH = 0;
        std::vector<double> rowY, rowH;
        double end = 0;
    };
    void computeGeometry();
    void layoutVisible();
    void recycle(const IndexPath& ip);
    void recycleAll();
    void remap(const std::function<std::optional<IndexPath>(const IndexPath&)>& map);
    bool validIndexPath(const IndexPath& ip) const;
    std::vector<int> counts() const;

    Style style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::vector<Section> sections_;
    bool loaded_ = false;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, View::Ptr> headerViews_, footerViews_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
    std::set<IndexPath> selected_;
    View::Ptr header_, footer_;
    bool editing_ = false;
    bool inLayout_ = false;
    std::optional<IndexPath> confirming_;
    View::Ptr deleteButton_;
};

}  // namespace ui
