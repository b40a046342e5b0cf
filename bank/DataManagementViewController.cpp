/*
 * Shows a dimmed full-screen overlay whose bottom panel lets the user pick one of two clear
 * actions and confirm it. The controller is the picker's data source and delegate, serving the
 * titles in dataManagementArray_. okClick asks for confirmation, deleteSelected runs the chosen
 * clear under a progress view and reports the result, and close runs the cancel block and removes
 * the overlay. Every button closure holds the controller weakly and does nothing once it is gone.
 */
#include "bank/DataManagementViewController.h"

#include <filesystem>
#include <system_error>

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "platform/ui/Screen.h"

namespace fs = std::filesystem;

namespace {
// Heights in points; the panel is 44 + 162 = 206 high.
constexpr double kToolbarHeight = 44, kPickerHeight = 162;
}  // namespace

void DataManagementViewController::viewDidLoad() {
    // Row 0 clears the answer records, row 1 the question bank.
    dataManagementArray_ = {kClearRecords, kClearBank};
    auto root = view();
    // Covering the whole screen lets the 40% black background dim everything beneath.
    root->setFrame(ui::Screen::bounds());
    root->setBackgroundColor(ui::Color(0, 0, 0, 0.4));
    root->setIdentifier(kIdentifier);

    // The panel at the bottom of the window: the toolbar above the picker.
    double width = root->bounds().size.width, height = kToolbarHeight + kPickerHeight;
    // On a screen 568 high the panel starts at 568 − 206 = 362; FlexibleTopMargin keeps it on the
    // bottom edge when the height changes.
    deleteView_ = root->add<ui::View>(ui::Rect(0, root->bounds().size.height - height, width, height));
    deleteView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    deleteView_->setBackgroundColor(ui::Color::whiteColor());

    myPickerView_ = deleteView_->add<ui::PickerView>(ui::Rect(0, kToolbarHeight, width, kPickerHeight));
    myPickerView_->showsSelectionIndicator = true;
    myPickerView_->setAutoresizingMask(ui::FlexibleWidth);
    myPickerView_->setBackgroundColor(ui::Color::clearColor());
    myPickerView_->setDataSource(self<ui::PickerViewDataSource>());
    myPickerView_->setDelegate(self<ui::PickerViewDelegate>());
    myPickerView_->reloadAllComponents();

    // The picker's y is 44, so the toolbar lands at 44 − 44 = 0, the panel's top.
    toolBar_ = deleteView_->add<ui::Toolbar>(
        ui::Rect(0, myPickerView_->frame().origin.y - kToolbarHeight, width, kToolbarHeight));
    toolBar_->setBarStyle(ui::BarStyle::BlackTranslucent);
    auto weak = weakSelf<DataManagementViewController>();
    auto cancel = std::make_shared<ui::BarButtonItem>("取消", ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->canceClick();
    });
    auto ok = std::make_shared<ui::BarButtonItem>("确定", ui::BarButtonItem::Style::Done, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->okClick();
    });
    toolBar_->setItems({cancel, ui::BarButtonItem::flexibleSpace(), ok});
}

int DataManagementViewController::numberOfRowsInComponent(ui::PickerView&, int) {
    return static_cast<int>(dataManagementArray_.size());
}

std::string DataManagementViewController::titleForRow(ui::PickerView&, int row, int) {
    // A row outside the list gives an empty title, which okClick treats as no choice.
    return row >= 0 && row < static_cast<int>(dataManagementArray_.size()) ? dataManagementArray_[row] : "";
}

void DataManagementViewController::close() {
    // The cancel block runs both on cancel and after a clear's result is dismissed, before the
    // overlay leaves its superview.
    if (cacelBlock_) cacelBlock_();
    if (isViewLoaded()) view()->removeFromSuperview();
}

void DataManagementViewController::canceClick() { close(); }

void DataManagementViewController::okClick() {
    int row = myPickerView_->selectedRowInComponent(0);
    std::string choice = titleForRow(*myPickerView_, row, 0);
    std::string message;
    // Choices are matched by title; one matching neither constant returns without any alert.
    if (choice == kClearRecords)
        message = os::Bundle::localizedString("clearLearning");
    else if (choice == kClearBank)
        message = os::Bundle::localizedString("clearDB");
    else
        return;
    auto weak = weakSelf<DataManagementViewController>();
    // The title is captured by value, so confirming clears what was picked when OK was pressed.
    kit::alert(os::Bundle::localizedString("dataManagement"), message, {"取消"}, {kit::AlertButton("确定", [weak, choice] {
                   if (auto self = weak.lock()) self->deleteSelected(choice);
               })});
}

void DataManagementViewController::deleteSelected(const std::string& row) {
    hudView_ = kit::progress(*view());
    // The clear runs synchronously here, so the progress view appears and goes within this call;
    // any title other than kClearRecords clears the bank.
    bool ok = row == kClearRecords ? clearAnswerRecords() : clearQuestionBank();
    hudView_->removeFromSuperview();
    hudView_.reset();

    auto weak = weakSelf<DataManagementViewController>();
    // The result alert's only button closes the overlay.
    kit::alert(os::Bundle::localizedString("dataManagement"), os::Bundle::localizedString(ok ? "clearSuccess" : "clearError"),
               kit::AlertButton("确定",
                                [weak] {
                                    if (auto self = weak.lock()) self->close();
                                }),
               {}, kit::AlertStyle::leftAligned());
}

bool DataManagementViewController::clearAnswerRecords() { return QBHelper::removeFile(QBHelper::recordSavePath()); }

bool DataManagementViewController::clearQuestionBank() {
    std::string value = QBHelper::getSubjectEName();
    // With no subject there is no bank to clear, which counts as success.
    if (value.empty()) return true;
    std::string bank = QBHelper::dbSavePath() + "/" + value + ".db";
    std::error_code ec;
    // A bank file that is already missing also counts as success; symlink_status examines a link
    // itself, not its target.
    if (!fs::exists(fs::symlink_status(bank, ec))) return true;
    if (!QBHelper::removeFile(bank)) return false;
    // Pictures are removed only once the bank is gone, and failing to remove them does not change
    // the result.
    if (auto pictures = QBHelper::imageSavePath()) QBHelper::removeFile(*pictures);
    return true;
}
