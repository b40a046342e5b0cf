#pragma once
// The data-management overlay "dataManagement": a picker of two rows over the whole window that
// deletes, for the chosen subject, either the answer records (the documents folder "yizuo") or
// the question bank with its pictures. The opener calls setCacelBlock and adds the view to the
// window; the overlay removes itself and runs cacelBlock when it closes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/HUD.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

class DataManagementViewController : public ui::ViewController, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    static constexpr const char* kIdentifier = "dataManagement";
    static constexpr const char* kClearRecords = "清除答题记录";
    static constexpr const char* kClearBank = "清除题库";

    // Set by the opener: run when the overlay closes.
    void setCacelBlock(std::function<void()> block) { cacelBlock_ = std::move(block); }

    const std::shared_ptr<ui::PickerView>& myPickerViewForTesting() const { return myPickerView_; }

    void viewDidLoad() override;

    // Picker.
    int numberOfComponentsInPickerView(ui::PickerView& picker) override { return 1; }
    int numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::string titleForRow(ui::PickerView& picker, int row, int component) override;
    double rowHeightForComponent(ui::PickerView& picker, int component) override { return 40; }

private:
    // Toolbar actions.
    void canceClick();
    void okClick();
    // The deletions: true when they succeeded (a bank that is not there counts as deleted).
    static bool clearAnswerRecords();
    static bool clearQuestionBank();
    void deleteSelected(const std::string& row);
    void close();

    std::vector<std::string> dataManagementArray_;
    std::function<void()> cacelBlock_;
    std::shared_ptr<ui::PickerView> myPickerView_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    std::shared_ptr<ui::View> deleteView_;
    std::shared_ptr<ui::HUD> hudView_;
};
