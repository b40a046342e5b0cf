/*
 * Asks the weakly held data source for component and row counts and the delegate for titles. The
 * selected row of each component is kept in a vector that grows as components are selected.
 * selectRow clamps into the current row range without telling the delegate, while pickRow, the
 * input path, selects and then reports didSelectRow. The date picker clamps dates between optional
 * bounds and sends value-changed when picked.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <ctime>

namespace ui {

PickerView::PickerView() : PickerView(Rect{0, 0, 320, 216}) {}
PickerView::PickerView(Rect frame) : View(frame) { setBackgroundColor(Color::whiteColor()); }

int PickerView::numberOfComponents() const {
    auto ds = dataSource_.lock();
    // Negative counts from the data source become 0, and a data source that is gone yields no
    // components.
    return ds ? std::max(0, ds->numberOfComponentsInPickerView(const_cast<PickerView&>(*this))) : 0;
}

int PickerView::numberOfRowsInComponent(int component) const {
    auto ds = dataSource_.lock();
    if (!ds || component < 0 || component >= numberOfComponents()) return 0;
    return std::max(0, ds->numberOfRowsInComponent(const_cast<PickerView&>(*this), component));
}

std::string PickerView::titleForRow(int row, int component) const {
    auto d = delegate_.lock();
    return d ? d->titleForRow(const_cast<PickerView&>(*this), row, component) : std::string();
}

void PickerView::selectRow(int row, int component, bool) {
    if (component < 0) return;
    // Growing fills the new slots with 0: selecting in component 2 of an empty vector makes it {0,
    // 0, row}.
    if (selected_.size() <= static_cast<size_t>(component)) selected_.resize(component + 1, 0);
    int rows = numberOfRowsInComponent(component);
    // With 5 rows, row 9 becomes 4 and row -1 becomes 0; with no rows the selection is 0.
    selected_[component] = rows > 0 ? std::clamp(row, 0, rows - 1) : 0;
    changed();
}

int PickerView::selectedRowInComponent(int component) const {
    // A component never selected reads 0 when it has rows; -1 means it has no rows.
    if (component < 0 || static_cast<size_t>(component) >= selected_.size())
        return numberOfRowsInComponent(component) > 0 ? 0 : -1;
    return numberOfRowsInComponent(component) > 0 ? selected_[component] : -1;
}

void PickerView::reloadAllComponents() {
    for (int c = 0; c < numberOfComponents(); ++c) reloadComponent(c);
}

void PickerView::reloadComponent(int component) {
    // The selection stays where it was unless that row is gone.
    int rows = numberOfRowsInComponent(component);
    // With row 7 selected and the component shrunk to 3 rows, the selection becomes 2; with 0 rows
    // it becomes 0.
    if (component >= 0 && static_cast<size_t>(component) < selected_.size() && selected_[component] >= rows)
        selected_[component] = std::max(0, rows - 1);
    changed();
}

void PickerView::pickRow(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selectRow(row, component);
    // Keeps the view alive while the delegate runs, even if the callback drops its last other
    // reference.
    auto keep = sharedSelf();
    if (auto d = delegate_.lock()) d->didSelectRow(*this, row, component);
}

void PickerView::describe(os::Value& out) const {
    View::describe(out);
    os::Value comps = os::Value::array();
    for (int c = 0; c < numberOfComponents(); ++c) {
        os::Value rows = os::Value::array();
        for (int r = 0; r < numberOfRowsInComponent(c); ++r) rows.push_back(titleForRow(r, c));
        comps.push_back(os::Value::object({{"rows", rows}, {"selected", selectedRowInComponent(c)}}));
    }
    out.set("components", comps);
}

// Starts at the current wall-clock time in seconds.
DatePicker::DatePicker() : Control(Rect{0, 0, 320, 216}) { date_.secondsSince1970 = static_cast<double>(std::time(nullptr)); }

void DatePicker::setDate(os::Date d, bool) {
    // The minimum is applied first, so with a minimum above the maximum the date ends at the
    // maximum.
    if (minimumDate && d.secondsSince1970 < minimumDate->secondsSince1970) d = *minimumDate;
    if (maximumDate && d.secondsSince1970 > maximumDate->secondsSince1970) d = *maximumDate;
    date_ = d;
    changed();
}

void DatePicker::pickDate(os::Date d) {
    setDate(d);
    sendActionsForControlEvents(ValueChanged);
}

void DatePicker::describe(os::Value& out) const {
    Control::describe(out);
    out.set("date", date_.secondsSince1970);
    out.set("mode", static_cast<int>(datePickerMode));
}

}  // namespace ui
