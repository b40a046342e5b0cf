#pragma once
// The personal centre "myCenter" (account, nickname and photo; the personal data, the security
// settings and the announcements; sign-out) and the personal data "personalData": nickname, sex
// and region, each saved on the server at once, and a new head photo chosen, cropped, stored
// and uploaded.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/Center.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

// "Velmora通行证:", a line break, then the account's e-mail address when it is a valid one, else
// its name.
std::string accountCaption(const os::Value& userInfo);
// The nickname, or "orvan" when there is none.
std::string nickNameOf(const os::Value& userInfo);

class MyCenterViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::ActionSheetDelegate {
public:
    static constexpr const char* kIdentifier = "myCenter";

    const std::shared_ptr<ui::Label>& userName_LabForTesting() const { return userName_Lab_; }
    const std::shared_ptr<ui::Label>& account_LabForTesting() const { return account_Lab_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const os::Value& array() const { return array_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    static os::Value loadArrayData();

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 50; }
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    // The sign-out button: asks first.
    void cancelAction();
    void pushViewController(const std::string& name);

    std::shared_ptr<ui::Label> userName_Lab_, account_Lab_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::TableView> tableView_;
    os::Value array_;
};

class RegionViewDelegate {
public:
    virtual ~RegionViewDelegate() = default;
    // tag 1: cancelled; any other: confirmed.
    virtual void didCancelPicker(int tag) {}
};

// The region picker: a toolbar ("取消" tag 1, "确定" tag 0) over a two-component picker.
class RegionView : public ui::View {
public:
    explicit RegionView(ui::Rect frame);
    const std::shared_ptr<ui::PickerView>& pickerView() const { return pickerView_; }
    void setDelegate(const std::shared_ptr<RegionViewDelegate>& d) { delegate_ = d; }
    void cancelPicker(int tag);

private:
    std::shared_ptr<ui::PickerView> pickerView_;
    std::weak_ptr<RegionViewDelegate> delegate_;
};

class PersonalDataViewController : public ui::ViewController,
                                   public CenterDelegate,
                                   public RegionViewDelegate,
                                   public ui::PickerViewDataSource,
                                   public ui::PickerViewDelegate,
                                   public ui::ImagePickerControllerDelegate,
                                   public ui::ActionSheetDelegate {
public:
    static constexpr const char* kIdentifier = "personalData";
    static constexpr int kPhotoTag = 100;

    const std::shared_ptr<ui::ImageView>& userImageViewForTesting() const { return userImageView_; }
    const std::shared_ptr<ui::Label>& account_LabForTesting() const { return account_Lab_; }
    const std::shared_ptr<ui::Label>& lab_nichengForTesting() const { return lab_nicheng_; }
    const std::shared_ptr<ui::Label>& lab_sexForTesting() const { return lab_sex_; }
    const std::shared_ptr<ui::Label>& lab_regionForTesting() const { return lab_region_; }
    const std::shared_ptr<ui::Button>& btn_user_backgroundForTesting() const { return btn_user_background_; }
    const std::shared_ptr<ui::Button>& btn_niChengForTesting() const { return btn_niCheng_; }
    const std::shared_ptr<ui::Button>& btn_sexForTesting() const { return btn_sex_; }
    const std::shared_ptr<ui::Button>& btn_regionForTesting() const { return btn_region_; }
    // The region picker while it is up.
    const std::shared_ptr<RegionView>& regionViewForTesting() const { return regionView_; }
    // The sex the next save sends (YES: 男).
    bool isfemaleForTesting() const { return isfemale_; }

    void viewDidLoad() override;

    void didSetPersonalDetails(bool ok, const os::Value& json) override;
    void didCancelPicker(int tag) override;
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    int numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::string titleForRow(ui::PickerView& picker, int row, int component) override;
    void didSelectRow(ui::PickerView& picker, int row, int component) override;
    void didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    // The nickname's fault, or "".
    static std::string nickNameFault(const std::string& text);

private:
    // The nickname (1), sex (2) and region (3) buttons.
    void textAlertView(int tag);
    void selectImageClick();
    // The photo's tap.
    void toggleFullScreen();
    // The nickname alert's "修改": the name typed in, checked and sent.
    void changeNickName(ui::AlertView& alert);
    // Characters above 127 count 2, others 1; the sum halved, rounded up.
    static size_t unicodeLengthOfString(const std::string& text);
    // The photo shown full screen: the screen's size, from the form's left edge.
    ui::Rect fullScreenFrame();
    void submitUpdate();
    void setImage();
    void loadRegionView();
    void saveAndUpload(const ui::Image::Ptr& image);
    void headPortraitFail();

    std::shared_ptr<ui::ImageView> userImageView_;
    std::shared_ptr<ui::Label> account_Lab_, lab_nicheng_, lab_sex_, lab_region_;
    std::shared_ptr<ui::Button> btn_user_background_, btn_niCheng_, btn_sex_, btn_region_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<RegionView> regionView_;
    std::shared_ptr<Center> centerBll_;
    bool isFullScreen_ = false;
    bool isfemale_ = false;  // YES: 男 ("1")
    int textOrder_ = 0;
    std::optional<std::string> nickName_, address_;
    os::Value provinces_;
    std::vector<std::string> cities_;
    std::string state_, city_;
};
