#pragma once
// Spinning wheels of rows in components, filled by a data source; choosing a row tells the
// delegate. Also the date picker.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView& picker) = 0;
    virtual int numberOfRowsInComponent(PickerView& picker, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string titleForRow(PickerView& picker, int row, int component) { return ""; }
    virtual void didSelectRow(PickerView& picker, int row, int component) {}
    virtual double widthForComponent(PickerView& picker, int component) { return 0; }
    virtual double rowHeightForComponent(PickerView& picker, int component) { return 44; }
};

class PickerView : public View {
    QB_UI_VIEW_CLASS(PickerView)
public:
    PickerView();
    explicit PickerView(Rect frame);

    void setDataSource(const std::shared_ptr<PickerViewDataSource>& d) { dataSource_ = d; }
    void setDelegate(const std::shared_ptr<PickerViewDelegate>& d) { delegate_ = d; }
    bool showsSelectionIndicator = true;

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    // Selects without telling the delegate (as on the phone).
    void selectRow(int row, int component, bool animated = false);
    int selectedRowInComponent(int component) const;
    void reloadAllComponents();
    void reloadComponent(int component);

    // Input: the user spins a component to a row; the delegate hears didSelectRow.
    void pickRow(int row, int component);

    void describe(os::Value& out) const override;

private:
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::vector<int> selected_;
};

class DatePicker : public Control {
    QB_UI_VIEW_CLASS(DatePicker)
public:
    enum class Mode { Time, Date, DateAndTime, CountDownTimer };
    DatePicker();
    os::Date date() const { return date_; }
    void setDate(os::Date d, bool animated = false);
    Mode datePickerMode = Mode::DateAndTime;
    std::optional<os::Date> minimumDate, maximumDate;
    // Input: the user turns the wheels to a date; value-changed follows.
    void pickDate(os::Date d);
    void describe(os::Value& out) const override;

private:
    os::Date date_;
};

}  // namespace ui
