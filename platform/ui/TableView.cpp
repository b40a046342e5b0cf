/*
 * Implements a sectioned, scrolling list. computeGeometry turns the data source's counts and the
 * delegate's heights into absolute y positions for every row. layoutVisible then asks the data
 * source for cells only for rows whose rectangles meet the current bounds, keeps them in visible_
 * keyed by index path, and moves rows that scroll out into per-identifier reuse_ pools. Nothing
 * loads until the first layoutSubviews, which calls reloadData and sets loaded_; the reload,
 * insert and delete calls do nothing before that. Insertions and deletions check the new counts
 * against the cached ones, then remap visible cells and the selection to their new index paths
 * before recomputing geometry. The selection, editing state and swipe-to-delete button all live
 * alongside the cell cache.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

TableView::TableView(Rect frame, Style style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == Style::Grouped ? Color::rgb255(214, 217, 223) : Color::whiteColor());
    alwaysBounceVertical = true;
}

// The copy shares the same data source and delegate but none of the cells, geometry, selection,
// reuse pools or header and footer views. Since loaded_ starts false, the copy reloads on its
// first layout.
TableView::TableView(const TableView& o)
    : ScrollView(o),
      rowHeight(o.rowHeight),
      sectionHeaderHeight(o.sectionHeaderHeight),
      sectionFooterHeight(o.sectionFooterHeight),
      separatorStyle(o.separatorStyle),
      separatorColor(o.separatorColor),
      allowsSelection(o.allowsSelection),
      allowsSelectionDuringEditing(o.allowsSelectionDuringEditing),
      allowsMultipleSelectionDuringEditing(o.allowsMultipleSelectionDuringEditing),
      style_(o.style_),
      dataSource_(o.dataSource_),
      delegate_(o.delegate_) {}

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& d) {
    dataSource_ = d;
    // Before the first load, this layout pass triggers reloadData. After that, layoutSubviews only
    // runs layoutVisible, so counts from a new data source appear only after reloadData.
    setNeedsLayout();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& d) {
    delegate_ = d;
    ScrollView::setDelegate(d);
    setNeedsLayout();
}

void TableView::setTableHeaderView(View::Ptr v) {
    if (header_) header_->removeFromSuperview();
    header_ = std::move(v);
    if (header_) addSubview(header_);
    // Before loading, reloadData's computeGeometry positions the header view instead.
    if (loaded_) {
        computeGeometry();
        layoutVisible();
    }
}

void TableView::setTableFooterView(View::Ptr v) {
    if (footer_) footer_->removeFromSuperview();
    footer_ = std::move(v);
    if (footer_) addSubview(footer_);
    if (loaded_) {
        computeGeometry();
        layoutVisible();
    }
}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    // Counts come from the cached geometry, not the data source, so they change only when
    // computeGeometry runs.
    return static_cast<int>(sections_[section].rowH.size());
}

// Takes a snapshot of the old counts so insert and delete can compare them with the data source's
// new ones.
std::vector<int> TableView::counts() const {
    std::vector<int> c;
    for (auto& s : sections_) c.push_back(static_cast<int>(s.rowH.size()));
    return c;
}

bool TableView::validIndexPath(const IndexPath& ip) const {
    return ip.section >= 0 && ip.section < numberOfSections() && ip.row >= 0 && ip.row < numberOfRowsInSection(ip.section);
}

void TableView::computeGeometry() {
    auto ds = dataSource();
    auto d = tableDelegate();
    // Section header and footer views are rebuilt on every pass, so old ones leave the table
    // first.
    for (auto& [s, v] : headerViews_) v->removeFromSuperview();
    for (auto& [s, v] : footerViews_) v->removeFromSuperview();
    headerViews_.clear();
    footerViews_.clear();
    sections_.clear();
    double width = bounds().width();
    double y = 0;
    if (header_) {
        // The table header keeps its own height, stretched to the full width, and the sections
        // start below it.
        header_->setFrame({0, 0, width, header_->frame().height()});
        y = header_->frame().height();
    }
    // Negative counts from the data source are treated as zero.
    int nsec = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < nsec; ++s) {
        Section sec;
        std::string title = ds->titleForHeaderInSection(*this, s);
        View::Ptr hv = d ? d->viewForHeaderInSection(*this, s) : nullptr;
        auto hh = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
        sec.headerY = y;
        // The delegate's height wins, then 22 for a titled section, then the custom view's own
        // height, then sectionHeaderHeight. For example, a section titled "A" with no delegate
        // height gets 22.
        sec.headerH = hh ? *hh : (!title.empty() ? 22 : (hv ? hv->frame().height() : sectionHeaderHeight));
        if (!hv && !title.empty()) {
            auto l = std::make_shared<Label>();
            l->setText("  " + title);
            l->setFont(Font::boldSystemFontOfSize(17));
            l->setBackgroundColor(Color::rgb255(160, 170, 180));
            l->setTextColor(Color::whiteColor());
            hv = l;
        }
        // A header of zero height is never added, even when a view or title exists.
        if (hv && sec.headerH > 0) {
            hv->setFrame({0, y, width, sec.headerH});
            headerViews_[s] = hv;
            addSubview(hv);
        }
        y += sec.headerH;
        int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        for (int r = 0; r < rows; ++r) {
            auto h = d ? d->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
            sec.rowY.push_back(y);
            // For example, a 22-point header at y 0 followed by two rows of the default 44 gives
            // rowY 22 and 66, and y reaches 110 before the footer.
            sec.rowH.push_back(h ? *h : rowHeight);
            y += sec.rowH.back();
        }
        auto fh = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
        View::Ptr fv = d ? d->viewForFooterInSection(*this, s) : nullptr;
        // The footer's height comes from the delegate, else the footer view's own height, else
        // sectionFooterHeight. Only the delegate's footer view is used here.
        sec.footerH = fh ? *fh : (fv ? fv->frame().height() : sectionFooterHeight);
        if (fv && sec.footerH > 0) {
            fv->setFrame({0, y, width, sec.footerH});
            footerViews_[s] = fv;
            addSubview(fv);
        }
        y += sec.footerH;
        // end marks the bottom of the footer; rectForSection uses it for the section's full
        // height.
        sec.end = y;
        sections_.push_back(std::move(sec));
    }
    if (footer_) {
        footer_->setFrame({0, y, width, footer_->frame().height()});
        y += footer_->frame().height();
    }
    setContentSize({width, y});
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    // An invalid index path gives an empty rect.
    if (!validIndexPath(ip)) return {};
    const Section& s = sections_[ip.section];
    return {0, s.rowY[ip.row], bounds().width(), s.rowH[ip.row]};
}

Rect TableView::rectForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const Section& s = sections_[section];
    return {0, s.headerY, bounds().width(), s.end - s.headerY};
}

void TableView::recycle(const IndexPath& ip) {
    // If the row being recycled shows the delete button, the button is hidden first. Cells with an
    // empty reuse identifier are dropped rather than pooled.
    if (confirming_ == ip) hideDeleteConfirmation();
    auto it = visible_.find(ip);
    if (it == visible_.end()) return;
    auto cell = it->second;
    visible_.erase(it);
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::recycleAll() {
    std::vector<IndexPath> ips;
    // The keys are copied first because recycle erases entries from visible_.
    for (auto& [ip, c] : visible_) ips.push_back(ip);
    for (auto& ip : ips) recycle(ip);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reuse_.find(identifier);
    // Returns null when the pool is empty, and the data source must then create a cell. Pools hand
    // back the most recently recycled cell after its prepareForReuse.
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::layoutVisible() {
    // inLayout_ makes any nested call during a pass return at once.
    if (!loaded_ || inLayout_) return;
    auto ds = dataSource();
    if (!ds) return;
    inLayout_ = true;
    Rect view = bounds();
    std::vector<IndexPath> needed;
    // needed is built in section-then-row order, which matches IndexPath's defaulted ordering, so
    // the binary_search below is valid. Rows of zero height never get cells.
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            Rect rr = rectForRowAtIndexPath({s, r});
            if (rr.height() > 0 && rr.minY() < view.maxY() && rr.maxY() > view.minY()) needed.push_back({s, r});
        }
    std::vector<IndexPath> gone;
    for (auto& [ip, c] : visible_)
        if (!std::binary_search(needed.begin(), needed.end(), ip)) gone.push_back(ip);
    for (auto& ip : gone) recycle(ip);
    auto d = tableDelegate();
    // keep holds a shared reference to the table while data source and delegate callbacks run.
    auto keep = sharedSelf();
    for (auto& ip : needed) {
        auto it = visible_.find(ip);
        std::shared_ptr<TableViewCell> cell;
        bool fresh = it == visible_.end();
        if (fresh) {
            cell = ds->cellForRowAtIndexPath(*this, ip);
            if (!cell) {
                // inLayout_ is cleared before throwing so later layout passes still run.
                inLayout_ = false;
                throw std::logic_error("the table's data source gave no cell for section " + std::to_string(ip.section) +
                                       " row " + std::to_string(ip.row));
            }
            visible_[ip] = cell;
            // Index 0 places cells behind the header, footer and section views and the delete
            // button.
            insertSubviewAtIndex(cell, 0);
        } else {
            cell = it->second;
        }
        // Frames are reapplied to existing cells too, because inserts, deletes and reloads move
        // rows. Only newly shown cells get the selection, the editing state and willDisplayCell.
        cell->setFrame(rectForRowAtIndexPath(ip));
        if (fresh) {
            cell->setSelected(selected_.count(ip) != 0);
            cell->setEditing(editing_);
            cell->layoutIfNeeded();
            if (d) d->willDisplayCell(*this, *cell, ip);
        }
    }
    inLayout_ = false;
}

void TableView::layoutSubviews() {
    if (!loaded_) {
        // The first layout performs a full load.
        reloadData();
        return;
    }
    layoutVisible();
}

void TableView::reloadData() {
    loaded_ = true;
    hideDeleteConfirmation();
    // Cells are recycled before computeGeometry because their index paths may no longer exist. The
    // selection is cleared as well.
    recycleAll();
    selected_.clear();
    computeGeometry();
    // The offset stays where it was unless the content became shorter.
    Point o = contentOffset(), hi = maximumOffset();
    // For example, an offset of 300 with a new maximum of 120 moves to 120.
    if (o.y > hi.y) setContentOffset({o.x, hi.y});
    layoutVisible();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    if (!loaded_) return;
    // Geometry comes first so new heights apply. Recycling then forces visible listed rows to be
    // requested again; rows not in view are unaffected.
    computeGeometry();
    for (auto& ip : ips) recycle(ip);
    layoutVisible();
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation) {
    if (!loaded_) return;
    std::vector<IndexPath> ips;
    // Only rows currently in view within the listed sections are re-requested; their headers are
    // rebuilt by computeGeometry anyway.
    for (auto& [ip, c] : visible_)
        if (std::find(sections.begin(), sections.end(), ip.section) != sections.end()) ips.push_back(ip);
    reloadRowsAtIndexPaths(ips);
}

void TableView::remap(const std::function<std::optional<IndexPath>(const IndexPath&)>& map) {
    hideDeleteConfirmation();
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    std::vector<IndexPath> dropped;
    for (auto& [ip, c] : visible_) {
        if (auto m = map(ip))
            moved[*m] = c;
        else
            dropped.push_back(ip);
    }
    // Dropped cells are recycled while visible_ still uses the old keys that recycle looks up.
    for (auto& ip : dropped) recycle(ip);
    visible_ = std::move(moved);
    std::set<IndexPath> sel;
    for (auto& ip : selected_)
        if (auto m = map(ip)) sel.insert(*m);
    selected_ = std::move(sel);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    if (!loaded_) return;
    auto ds = dataSource();
    std::vector<int> before = counts();
    std::map<int, std::set<int>> gone;
    for (auto& ip : ips) {
        // Each deleted path must be valid in the old geometry. Duplicates count once, because rows
        // collect into a set.
        if (!validIndexPath(ip))
            throw std::logic_error("deleteRows: no row " + std::to_string(ip.row) + " in section " +
                                   std::to_string(ip.section));
        gone[ip.section].insert(ip.row);
    }
    for (int s = 0; s < static_cast<int>(before.size()); ++s) {
        int now = ds ? ds->numberOfRowsInSection(*this, s) : 0;
        int expected = before[s] - static_cast<int>(gone[s].size());
        // Only sections that existed before are checked, each against its old count minus its
        // distinct deletions.
        if (now != expected)
            throw std::logic_error("deleteRows: section " + std::to_string(s) + " has " + std::to_string(now) +
                                   " rows after the update, expected " + std::to_string(expected));
    }
    remap([&](const IndexPath& ip) -> std::optional<IndexPath> {
        auto& g = gone[ip.section];
        if (g.count(ip.row)) return std::nullopt;
        // shift counts the deleted rows above this one in the same section. For example, deleting
        // rows 1 and 3 moves row 2 to 1 and row 4 to 2.
        int shift = static_cast<int>(std::distance(g.begin(), g.lower_bound(ip.row)));
        return IndexPath{ip.section, ip.row - shift};
    });
    computeGeometry();
    layoutVisible();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    if (!loaded_) return;
    auto ds = dataSource();
    std::vector<int> before = counts();
    std::map<int, std::set<int>> added;
    // Inserted paths use the new numbering and are not validated.
    for (auto& ip : ips) added[ip.section].insert(ip.row);
    for (int s = 0; s < static_cast<int>(before.size()); ++s) {
        int now = ds ? ds->numberOfRowsInSection(*this, s) : 0;
        int expected = before[s] + static_cast<int>(added[s].size());
        if (now != expected)
            throw std::logic_error("insertRows: section " + std::to_string(s) + " has " + std::to_string(now) +
                                   " rows after the update, expected " + std::to_string(expected));
    }
    remap([&](const IndexPath& ip) -> std::optional<IndexPath> {
        int row = ip.row;
        // The set is walked in ascending order, so the row grows as it passes each insertion. For
        // example, inserting rows 0 and 2 moves old row 1 to 2 and then to 3.
        for (int a : added[ip.section])
            if (a <= row) ++row;
        return IndexPath{ip.section, row};
    });
    // Inserted rows have no cells yet, so layoutVisible requests them if they are in view.
    computeGeometry();
    layoutVisible();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    // These results cover only rows currently in view, in index-path order.
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            Rect rr = rectForRowAtIndexPath({s, r});
            // A linear scan in content coordinates. Points in headers, footers or outside the
            // width give nullopt.
            if (p.y >= rr.minY() && p.y < rr.maxY() && p.x >= 0 && p.x < bounds().width()) return IndexPath{s, r};
        }
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition pos, bool animated) {
    Rect r = rectForRowAtIndexPath(ip);
    Point o = contentOffset();
    double h = bounds().height();
    switch (pos) {
        // For example, with Middle, a row at y 440 and 44 tall in a 480-point view gives 462 - 240
        // = 222 before clamping.
        case TableViewScrollPosition::Top: o.y = r.minY(); break;
        case TableViewScrollPosition::Middle: o.y = r.midY() - h / 2; break;
        case TableViewScrollPosition::Bottom: o.y = r.maxY() - h; break;
        case TableViewScrollPosition::None:
            // With None, the view scrolls only as far as needed to show a row that is partly
            // hidden, and not at all if the row is already in view.
            if (r.minY() < o.y)
                o.y = r.minY();
            else if (r.maxY() > o.y + h)
                o.y = r.maxY() - h;
            break;
    }
    Point lo = minimumOffset(), hi = maximumOffset();
    o.y = std::clamp(o.y, lo.y, hi.y);
    setContentOffset(o, animated);
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition pos) {
    if (!validIndexPath(ip)) return;
    // Several rows stay selected only while editing with the multiple flag set. Otherwise the
    // others are deselected here without delegate calls.
    bool multiple = editing_ && allowsMultipleSelectionDuringEditing;
    if (!multiple) {
        for (auto& s : std::vector<IndexPath>(selected_.begin(), selected_.end()))
            if (s != ip) deselectRowAtIndexPath(s, animated);
    }
    selected_.insert(ip);
    // Only a cell in view is updated; rows scrolled in later read selected_ in layoutVisible.
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(true, animated);
    if (pos != TableViewScrollPosition::None) scrollToRowAtIndexPath(ip, pos, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    selected_.erase(ip);
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // Returns the first selection in index-path order, meaning the lowest section and then the
    // lowest row.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

void TableView::setEditing(bool editing, bool animated) {
    // The delete button hides even if the editing state does not change. Any real change clears
    // the whole selection.
    hideDeleteConfirmation();
    if (editing == editing_) return;
    editing_ = editing;
    for (auto& ip : std::vector<IndexPath>(selected_.begin(), selected_.end())) deselectRowAtIndexPath(ip, false);
    for (auto& [ip, c] : visible_) c->setEditing(editing, animated);
    changed();
}

void TableView::tapRow(const IndexPath& ip) {
    if (!validIndexPath(ip)) return;
    bool multiple = editing_ && allowsMultipleSelectionDuringEditing;
    // During editing, a tap needs allowsSelectionDuringEditing or multiple selection; otherwise it
    // needs allowsSelection.
    if (editing_ ? !(allowsSelectionDuringEditing || multiple) : !allowsSelection) return;
    auto keep = sharedSelf();
    auto d = tableDelegate();
    // In multiple mode, tapping a selected row toggles it off. The delegate may veto this or
    // redirect it to another row.
    if (multiple && selected_.count(ip)) {
        auto target = d ? d->willDeselectRowAtIndexPath(*this, ip) : std::optional<IndexPath>(ip);
        if (!target) return;
        deselectRowAtIndexPath(*target, false);
        if (d) d->didDeselectRowAtIndexPath(*this, *target);
        return;
    }
    auto target = d ? d->willSelectRowAtIndexPath(*this, ip) : std::optional<IndexPath>(ip);
    // The delegate may redirect the selection; a veto or an invalid redirect ends the tap.
    if (!target || !validIndexPath(*target)) return;
    if (!multiple) {
        for (auto& s : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
            if (s == *target) continue;
            // Each other selected row is asked in turn; a veto leaves it selected alongside the
            // new one.
            auto t = d ? d->willDeselectRowAtIndexPath(*this, s) : std::optional<IndexPath>(s);
            if (!t) continue;
            deselectRowAtIndexPath(*t, false);
            if (d) d->didDeselectRowAtIndexPath(*this, *t);
        }
    }
    selected_.insert(*target);
    if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true);
    if (d) d->didSelectRowAtIndexPath(*this, *target);
}

std::optional<std::string> TableView::deleteConfirmationTitle(const IndexPath& ip) {
    auto ds = dataSource();
    auto d = tableDelegate();
    // Deletion is offered only when the data source commits edits, the row exists and is editable,
    // and the delegate, if any, reports Delete style. Without a delegate the title is "Delete".
    if (!ds || !ds->commitsEditingStyle() || !validIndexPath(ip) || !ds->canEditRowAtIndexPath(*this, ip)) return std::nullopt;
    if (d && d->editingStyleForRowAtIndexPath(*this, ip) != TableViewCellEditingStyle::Delete) return std::nullopt;
    return d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip) : std::string("Delete");
}

bool TableView::commitDelete(const IndexPath& ip) {
    // The same conditions are rechecked at commit time. keep holds the table while the data source
    // may delete rows.
    if (!deleteConfirmationTitle(ip)) return false;
    auto keep = sharedSelf();
    dataSource()->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, ip);
    return true;
}

bool TableView::swipeRow(Point p, unsigned direction) {
    if (direction & SwipeRight) {
        if (!confirming_) return false;
        hideDeleteConfirmation();
        return true;
    }
    // Right swipes only dismiss an open button. Left swipes are ignored while editing and need a
    // cell in view under the point.
    if (!(direction & SwipeLeft) || editing_) return false;
    auto ip = indexPathForRowAtPoint(p);
    if (!ip || !cellForRowAtIndexPath(*ip)) return false;
    auto title = deleteConfirmationTitle(*ip);
    if (!title) return false;
    hideDeleteConfirmation();
    Rect row = rectForRowAtIndexPath(*ip);
    constexpr double kWidth = 82;
    // The button is 82 points wide at the row's right edge, in content coordinates. For example, a
    // 320-wide row at y 88 and 44 tall gives a button at (238, 88, 82, 44).
    auto button = add<Button>(Button::Type::Custom, Rect(row.maxX() - kWidth, row.minY(), kWidth, row.height()));
    button->setIdentifier("deleteConfirmation");
    button->setBackgroundColor(Color::rgb255(255, 59, 48));
    button->setTitleColor(Color::whiteColor());
    button->setTitle(*title);
    std::weak_ptr<View> weak = weak_from_this();
    // The action holds the table weakly and reads confirming_ when tapped. It hides the button
    // before committing, so the button is gone before the data source changes any rows.
    button->addTarget(weak, TouchUpInside, [weak](Control&) {
        auto self = std::static_pointer_cast<TableView>(weak.lock());
        if (!self || !self->confirming_) return;
        IndexPath at = *self->confirming_;
        self->hideDeleteConfirmation();
        self->commitDelete(at);
    });
    confirming_ = *ip;
    deleteButton_ = button;
    return true;
}

void TableView::hideDeleteConfirmation() {
    confirming_.reset();
    // Moving out of deleteButton_ leaves it empty even when there is no superview to leave.
    if (auto b = std::move(deleteButton_)) b->removeFromSuperview();
}

void TableView::touchesEnded(const Touches& touches) {
    if (touches.empty()) return;
    // While the delete button shows, a touch only dismisses it and selects nothing.
    if (confirming_) {
        hideDeleteConfirmation();
        return;
    }
    // Only the first touch picks the row.
    if (auto ip = indexPathForRowAtPoint(touches.front().locationInView(this))) tapRow(*ip);
}

void TableView::describe(os::Value& out) const {
    ScrollView::describe(out);
    out.set("separatorStyle", static_cast<int>(separatorStyle));
    out.set("separatorColor", describeColor(separatorColor));
    out.set("style", static_cast<int>(style_));
}

}  // namespace ui
