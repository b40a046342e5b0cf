/*
 * Three account screens share the signed-in user's record from AccountSession: the personal
 * centre, a region picker view and the personal data screen. The centre shows the nickname, pass
 * caption and head photo, lists three sub-screens and handles logout by replacing itself with the
 * sign-in screen. The personal data screen edits the nickname, sex or region one change at a time:
 * the pending value sits in nickName_, address_ or isfemale_ until didSetPersonalDetails writes it
 * into the stored user info and refreshes the labels. A new head photo is stored locally as a JPEG
 * first, then uploaded, and the upload's failure only shows a toast.
 */
#include "account/PersonalDataViewController.h"

#include <algorithm>

#include "account/AccountForm.h"
#include "account/AccountSession.h"
#include "account/LoginViewController.h"
#include "account/SecuritySetupViewController.h"
#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBValidateHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionScreens.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/HttpClient.h"
#include "platform/os/PropertyList.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

using namespace accountform;

namespace {

// Path of the current user's head photo, keyed by the record's UserName; nothing when
// AccountSession gives no path.
std::optional<std::string> headPhotoOfUser() {
    return AccountSession::headPhotoPath(AccountSession::userInfo()["UserName"].stringValue());
}

ui::Image::Ptr headPhotoImage() { return AccountSession::headPhoto(AccountSession::userInfo()["UserName"].stringValue()); }

// The server's head photo, shown while the screen is open: nothing waits on it, so it has the
// question pictures' time, and a picture's bound.
constexpr double kPhotoFetchSilence = 10, kPhotoFetchSeconds = 20;
// The upload, a cropped photo of 640 points a side at JPEG quality 0.5 (tens of KiB, rarely past
// 150 KiB), has the API's own 180 s: room for such a photo on a line of 1 KiB/s. Its reply is not
// read and is held to the client's default cap.
constexpr double kUploadSeconds = 180;

}  // namespace

// The pass caption: the e-mail when it passes QBValidateHelper, otherwise the user name as shown
// text.
std::string accountCaption(const os::Value& info) {
    std::string email = info["Email"].stringValue();
    return "Velmora通行证:\n" +
           (QBValidateHelper::isValidateEmail(email) ? email : kit::shownText(info["UserName"].stringValue()));
}

// A nickname that is not a string, or is empty, shows as the fixed default text.
std::string nickNameOf(const os::Value& info) {
    std::string nick = info["NickName"].isString() ? info["NickName"].str() : std::string();
    return nick.empty() ? "orvan" : kit::shownText(nick);
}

// ---- The personal centre

void MyCenterViewController::viewDidLoad() {
    setTitle("个人中心");
    // The rows come from loadArrayData; each row's ZName is also the key pushViewController
    // matches on.
    array_ = loadArrayData();
    auto& v = content(*this);
    // The list and the button run across the screen, the texts as far as it goes.
    const double w = v.bounds().width();
    // The default head sits under imageView at the same frame, so it shows while no photo is set.
    v.addSubview(AccountSession::defaultHeadView(ui::Rect(20, 20, 70, 70)));
    imageView_ = v.add<ui::ImageView>(ui::Rect(20, 20, 70, 70));
    imageView_->setIdentifier("imageView");
    userName_Lab_ = valueLabel(v, ui::Rect(104, 22, w - 120, 24), "userName_Lab");
    account_Lab_ = valueLabel(v, ui::Rect(104, 48, w - 120, 40), "account_Lab");
    account_Lab_->setNumberOfLines(0);
    account_Lab_->setText(accountCaption(AccountSession::userInfo()));
    tableView_ = v.add<ui::TableView>(ui::Rect(0, 110, w, 150));
    tableView_->setIdentifier("myCenterTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());
    auto weak = weakSelf<MyCenterViewController>();
    // The table is 150 points high, room for the three rows; the logout button sits below it.
    button(v, ui::Rect(20, 290, w - 40, 40), "退出登录", "cancelAction", weak, [this] { cancelAction(); });
}

// Refreshed on every appearance, so a nickname or photo changed on the personal data screen shows
// on the way back.
void MyCenterViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    userName_Lab_->setText(nickNameOf(AccountSession::userInfo()));
    imageView_->setImage(headPhotoImage());
}

os::Value MyCenterViewController::loadArrayData() {
    return os::Value::array({os::Value::object({{"ZName", "个人资料"}, {"Image", "center_data"}}),
                             os::Value::object({{"ZName", "安全设置"}, {"Image", "center_safety"}}),
                             os::Value::object({{"ZName", "信息通知"}, {"Image", "center_message"}})});
}

// One row per entry of array_, three in all.
int MyCenterViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(array_.size()); }

std::shared_ptr<ui::TableViewCell> MyCenterViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto cell = tv.dequeueReusableCellWithIdentifier("myCenter");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "myCenter");
    // at() throws on a row past the end of array_.
    const os::Value& row = array_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(row["ZName"].stringValue());
    cell->textLabel().setFont(ui::Font("Arial", 16, false));
    cell->imageView().setImage(ui::Image::imageNamed(row["Image"].stringValue()));
    auto down = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 20, 20));
    down->setImage(ui::Image::imageNamed("center_down"));
    cell->setAccessoryView(down);
    return cell;
}

void MyCenterViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, false);
    // The row is deselected before the push so it is not left highlighted on return.
    pushViewController(array_.at(static_cast<size_t>(ip.row))["ZName"].stringValue());
}

void MyCenterViewController::pushViewController(const std::string& name) {
    // Maps a row title to a screen identifier; a title that matches none pushes nothing, so a
    // renamed ZName must be renamed here too.
    const char* identifier = name == "个人资料"   ? PersonalDataViewController::kIdentifier
                             : name == "安全设置" ? SecuritySetupViewController::kIdentifier
                             : name == "信息通知" ? "sNotifier"
                                                  : nullptr;
    if (identifier) ScreenRegistry::push(*this, ScreenRegistry::instantiate(identifier));
}

void MyCenterViewController::cancelAction() {
    // 确定 is the destructive button; clickedButtonAtIndex acts only on that index of the sheet
    // tagged 1.
    auto sheet = std::make_shared<ui::ActionSheet>("确定要退出登录吗？", self<ui::ActionSheetDelegate>(), std::string("取消"),
                                                   std::string("确定"));
    sheet->setTag(1);
    sheet->showInView(*view());
}

void MyCenterViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (sheet.tag() != 1 || index != sheet.destructiveButtonIndex()) return;
    // Holds this screen alive while it removes itself from the navigation stack below.
    auto keep = shared_from_this();
    auto app = QBHelper::getAppdelegate();
    // The side menu's logout (it resets its header too) is the session's explicit one.
    if (auto menu = std::dynamic_pointer_cast<EvenMoreMenu>(app->evenMoreVC()))
        menu->userLogout();
    else
        AccountSession::logout(true);
    // The sign-in screen takes the centre's place (and that of anything above it): nothing of the
    // signed-out account stays to be gone back to.
    auto login = ScreenRegistry::instantiate(LoginViewController::kIdentifier);
    // Without a navigation controller or a sign-in screen the account is still logged out; the
    // centre just stays shown.
    auto* nav = navigationController();
    if (!nav || !login) return;
    auto stack = nav->viewControllers();
    // Cuts the stack from this screen up and puts the sign-in screen there, e.g. [home, centre]
    // becomes [home, sign-in]; if the centre is not in the stack, the sign-in screen is simply
    // appended.
    stack.erase(std::find(stack.begin(), stack.end(), keep), stack.end());
    stack.push_back(login);
    nav->setViewControllers(std::move(stack), true);
}

// ---- The region picker

RegionView::RegionView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::white(0.95));
    // Both bar buttons end the picker through cancelPicker; the tag tells the delegate which one:
    // 1 is 取消, 0 is 确定.
    auto bar = [this](ui::Rect f, const std::string& title, int tag) {
        auto b = add<ui::Button>(ui::Button::Type::RoundedRect, f);
        b->setTitle(title);
        b->setTag(tag);
        b->setIdentifier(tag == 1 ? "barbtn_cancel" : "barbtn_done");
        b->addTarget(ui::TouchUpInside, [this, tag](ui::Control&) { cancelPicker(tag); });
    };
    bar(ui::Rect(8, 4, 60, 32), "取消", 1);
    bar(ui::Rect(frame.size.width - 68, 4, 60, 32), "确定", 0);
    // The picker fills the view below the 40-point button bar.
    pickerView_ = add<ui::PickerView>(ui::Rect(0, 40, frame.size.width, frame.size.height - 40));
    pickerView_->setIdentifier("regionPicker");
}

void RegionView::cancelPicker(int tag) {
    // Kept alive because removeFromSuperview may drop the view's last owner; the delegate is told
    // before the view goes.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->didCancelPicker(tag);
    removeFromSuperview();
}

// ---- The personal data

void PersonalDataViewController::viewDidLoad() {
    setTitle("个人资料");
    auto& v = form(*this);
    auto weak = weakSelf<PersonalDataViewController>();
    const os::Value info = AccountSession::userInfo();
    // A clear table behind the form; it is the view the action sheets show in, and its scrolling
    // is turned off while the region picker is open.
    tableView_ = v.add<ui::TableView>(ui::Rect(0, 0, 320, 480));
    tableView_->setBackgroundColor(ui::Color::clearColor());
    btn_user_background_ = button(v, ui::Rect(110, 67, 190, 40), "更换头像", "btn_user_background", weak,
                                  [this] { selectImageClick(); });
    account_Lab_ = valueLabel(v, ui::Rect(110, 20, 200, 40), "account_Lab");
    account_Lab_->setNumberOfLines(0);
    account_Lab_->setText(accountCaption(info));
    auto row = [&](double y, const std::string& title, const std::string& id, int tag) {
        caption(v, ui::Rect(20, y, 80, 40), title);
        auto l = valueLabel(v, ui::Rect(100, y, 140, 40), id);
        // The 修改 button of each row calls textAlertView with the row's tag: 1 nickname, 2 sex, 3
        // region.
        auto b = button(v, ui::Rect(240, y + 5, 60, 30), "修改", "btn_" + id, weak, [this, tag] { textAlertView(tag); });
        b->setTag(tag);
        return std::make_pair(l, b);
    };
    std::tie(lab_nicheng_, btn_niCheng_) = row(150, "昵称", "lab_nicheng", 1);
    std::tie(lab_sex_, btn_sex_) = row(200, "性别", "lab_sex", 2);
    std::tie(lab_region_, btn_region_) = row(250, "地区", "lab_region", 3);
    lab_nicheng_->setText(nickNameOf(info));
    // Throughout this screen isfemale_ set pairs with the label 男 and with Sex 1 in the request
    // and the stored record; every check compares against that pairing.
    isfemale_ = info["Sex"].boolValue();
    lab_sex_->setText(isfemale_ ? "男" : "女");
    lab_region_->setText(kit::shownText(info["Address"].stringValue()));
    // The default head under the photo view shows through while no photo is loaded, and stays
    // small behind it in full screen.
    v.addSubview(AccountSession::defaultHeadView(ui::Rect(20, 47, 80, 80)));
    userImageView_ = v.add<ui::ImageView>(ui::Rect(20, 47, 80, 80));
    userImageView_->setTag(kPhotoTag);
    userImageView_->setIdentifier("userImageView");
    userImageView_->setUserInteractionEnabled(true);
    // Tapping the photo toggles between its small frame and full screen.
    userImageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->toggleFullScreen();
    }));
    setImage();
}

void PersonalDataViewController::toggleFullScreen() {
    isFullScreen_ = !isFullScreen_;
    // Brought to the front so the full-screen photo covers the rows and buttons.
    userImageView_->superview()->bringSubviewToFront(userImageView_.get());
    // Full screen covers the screen (the default head stays small behind it).
    userImageView_->setBackgroundColor(isFullScreen_ ? ui::Color::white(0.85) : ui::Color::clearColor());
    ui::View::animate(
        1.0, [this] { userImageView_->setFrame(isFullScreen_ ? fullScreenFrame() : ui::Rect(20, 47, 80, 80)); });
}

ui::Rect PersonalDataViewController::fullScreenFrame() {
    const ui::Size screen = view()->bounds().size;
    // The form may be offset in the view; the negative x places the photo at the view's left edge,
    // e.g. a form at x 224 gives a frame at x -224.
    return {-userImageView_->superview()->frame().x(), 0, screen.width, screen.height};
}

void PersonalDataViewController::setImage() {
    // A stored photo is used at once; only without one is the server asked.
    if (auto image = headPhotoImage()) return userImageView_->setImage(image);
    os::Value id = AccountSession::userInfo()["ID"];
    if (id.isNoneOrNull()) return;
    std::string url = ServerApi::apiRootUrl() + "Img_UID/" + os::percentEncode(id.stringValue()) + ".jpg";
    auto weak = weakSelf<PersonalDataViewController>();
    // The fetched photo is only shown, never written to disk; any failure leaves the default head.
    os::dispatch::globalAsync([weak, url] {
        auto reply = os::HttpClient::shared().perform(os::HttpRequest::get(url)
                                                          .setTimeout(kPhotoFetchSilence)
                                                          .setTotalTimeout(kPhotoFetchSeconds)
                                                          .setMaxBodyBytes(os::kMaxPictureBytes));
        if (!reply.ok() || reply.status != 200) return;
        auto image = ui::Image::imageWithData(os::Data(reply.body.begin(), reply.body.end()));
        if (!image) return;
        os::dispatch::mainAsync([weak, image] {
            // Set on the main thread, and only if the screen still exists.
            if (auto self = weak.lock()) self->userImageView_->setImage(image);
        });
    });
}

// Counts in half characters, rounded up: a single-byte character is one unit, any multi-byte UTF-8
// character two. "ab" gives 2 units, length 1; "a昵" gives 3, length 2; "昵称" gives 4, length 2.
size_t PersonalDataViewController::unicodeLengthOfString(const std::string& text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length that i skips.
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += c < 0x80 ? 1 : 2;
        i += len;
    }
    return (units + 1) / 2;
}

// An empty result means the nickname is accepted; the checks run in order and the first failing
// one is reported.
std::string PersonalDataViewController::nickNameFault(const std::string& text) {
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return "昵称不能以数字开头";
    size_t n = unicodeLengthOfString(text);
    // The length is in units of unicodeLengthOfString, so 2-20 single-byte characters or 2-10
    // multi-byte ones pass, e.g. 21 ASCII letters give 11 and fail.
    if (n < 2 || n > 10) return "昵称必须为2-20字符";
    if (!QBValidateHelper::isValidateChar(text)) return "昵称不能存在非法字符";
    return "";
}

void PersonalDataViewController::textAlertView(int tag) {
    // Records which edit is open; changeNickName acts only while it is still the nickname edit.
    textOrder_ = tag;
    if (tag == 1) {
        auto weak = weakSelf<PersonalDataViewController>();
        kit::alert("昵称修改", "", {"取消"},
                   {kit::AlertButton("修改",
                                     [weak](ui::AlertView& alert) {
                                         if (auto self = weak.lock()) self->changeNickName(alert);
                                     })},
                   kit::AlertStyle::textInput(lab_nicheng_->text()));
    } else if (tag == 2) {
        auto sheet = std::make_shared<ui::ActionSheet>("", self<ui::ActionSheetDelegate>(), std::string("取消"), std::nullopt,
                                                       std::vector<std::string>{"男", "女"});
        // Tag 1 marks the sex sheet in clickedButtonAtIndex; 255 marks the photo sheet.
        sheet->setTag(1);
        sheet->showInView(*tableView_);
    } else if (tag == 3) {
        loadRegionView();
    }
}

void PersonalDataViewController::changeNickName(ui::AlertView& alert) {
    if (textOrder_ != 1) return;
    std::string text = alert.textFieldAtIndex(0)->text();
    if (auto fault = nickNameFault(text); !fault.empty())
        return kit::alert(os::Bundle::localizedString("alertTitle"), fault, {"OK"});
    // An unchanged nickname sends no request.
    if (text == lab_nicheng_->text()) return;
    nickName_ = text;
    submitUpdate();
}

void PersonalDataViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Any index outside the sheet's buttons, such as a dismissal, gives an empty title and does
    // nothing below.
    const std::string title = index >= 0 && index < sheet.numberOfButtons() ? sheet.buttonTitleAtIndex(index) : "";
    if (sheet.tag() == 1) {
        if (title != "男" && title != "女") return;
        isfemale_ = title == "男";
        // A request goes only when the choice differs from the sex now shown.
        if (isfemale_ != (lab_sex_->text() == "男")) submitUpdate();
    } else if (sheet.tag() == 255 && title == "从相册选择") {
        auto picker = std::make_shared<ui::ImagePickerController>();
        picker->setSourceType(ui::ImagePickerControllerSourceType::SavedPhotosAlbum);
        // Editing lets the user crop; didFinishPickingMediaWithInfo prefers the edited image.
        picker->setAllowsEditing(true);
        picker->setDelegate(self<ui::ImagePickerControllerDelegate>());
        presentViewController(picker, true);
    }
}

void PersonalDataViewController::loadRegionView() {
    auto plist = os::Bundle::pathForResource("city", "plist");
    // A missing or unreadable city plist, or an empty one, shows no picker.
    provinces_ = plist ? os::PropertyList::read(*plist).value_or(os::Value::array()) : os::Value::array();
    if (!provinces_.isArray() || provinces_.empty()) return;
    // The picker opens on the first province and its first city, so state_ and city_ match its
    // initial rows.
    state_ = provinces_.at(0)["state"].stringValue();
    cities_.clear();
    for (const auto& c : provinces_.at(0)["cities"].items()) cities_.push_back(c.stringValue());
    city_ = cities_.empty() ? "" : cities_[0];
    const ui::Size screen = view()->bounds().size;
    // Docked at the bottom of the view, 256 points high.
    regionView_ = view()->add<RegionView>(ui::Rect(0, screen.height - 256, screen.width, 256));
    regionView_->setIdentifier("RegionView");
    regionView_->pickerView()->setDataSource(self<ui::PickerViewDataSource>());
    regionView_->pickerView()->setDelegate(self<ui::PickerViewDelegate>());
    regionView_->setDelegate(self<RegionViewDelegate>());
    tableView_->setScrollEnabled(false);
    // The other edit buttons stay off until didCancelPicker turns them back on.
    for (auto& b : {btn_user_background_, btn_niCheng_, btn_sex_}) b->setEnabled(false);
}

int PersonalDataViewController::numberOfRowsInComponent(ui::PickerView&, int component) {
    // Component 0 lists provinces, component 1 the cities of the province last chosen.
    if (component == 0) return static_cast<int>(provinces_.size());
    if (component == 1) return static_cast<int>(cities_.size());
    return 0;
}

std::string PersonalDataViewController::titleForRow(ui::PickerView&, int row, int component) {
    if (component == 0 && row >= 0 && static_cast<size_t>(row) < provinces_.size())
        return provinces_.at(static_cast<size_t>(row))["state"].stringValue();
    if (component == 1 && row >= 0 && static_cast<size_t>(row) < cities_.size()) return cities_[static_cast<size_t>(row)];
    return "";
}

void PersonalDataViewController::didSelectRow(ui::PickerView& picker, int row, int component) {
    if (component == 0 && row >= 0 && static_cast<size_t>(row) < provinces_.size()) {
        const os::Value& p = provinces_.at(static_cast<size_t>(row));
        cities_.clear();
        for (const auto& c : p["cities"].items()) cities_.push_back(c.stringValue());
        state_ = p["state"].stringValue();
        picker.reloadAllComponents();
        // Choosing a province resets the city column to its first row, and city_ follows it.
        picker.selectRow(0, 1, true);
        city_ = cities_.empty() ? "" : cities_[0];
    } else if (component == 1 && row >= 0 && static_cast<size_t>(row) < cities_.size()) {
        city_ = cities_[static_cast<size_t>(row)];
    }
}

void PersonalDataViewController::didCancelPicker(int tag) {
    for (auto& b : {btn_user_background_, btn_niCheng_, btn_sex_}) b->setEnabled(true);
    // The region is the state and city joined by a space, e.g. "广东 深圳".
    std::string region = state_ + " " + city_;
    // 取消, or a region equal to the one shown, sends nothing.
    if (tag == 1 || region == lab_region_->text()) return;
    address_ = region;
    submitUpdate();
}

void PersonalDataViewController::submitUpdate() {
    // Offline, every pending change is dropped and the sex choice is reset to what the label
    // shows.
    if (!kit::reachableOrAlert()) {
        // Nothing changes: the sex shown stays the choice.
        isfemale_ = lab_sex_->text() == "男";
        nickName_.reset();
        address_.reset();
        return;
    }
    os::Value body = os::Value::object();
    if (nickName_) body.set("NickName", *nickName_);
    if (address_) body.set("Address", *address_);
    // One request carries one kind of change: the nickname or the address when pending, and the
    // sex only when neither is.
    if (!nickName_ && !address_) body.set("Sex", isfemale_ ? 1 : 0);
    centerBll_ = std::make_shared<Center>();
    centerBll_->setDelegate(self<CenterDelegate>());
    centerBll_->setPersonalDetails(body.toJson());
}

void PersonalDataViewController::didSetPersonalDetails(bool ok, const os::Value& json) {
    if (ok) {
        kit::alert(os::Bundle::localizedString("alertTitle"), kit::replyText(json), {"OK"});
        // The stored record takes the pending values; Sex is always written, as the string "1" or
        // "0".
        AccountSession::updateUserInfo([&](os::Value& info) {
            if (nickName_) info.set("NickName", *nickName_);
            info.set("Sex", isfemale_ ? "1" : "0");
            if (address_) info.set("Address", *address_);
        });
        // The labels are read back from the updated record rather than from the pending values.
        const os::Value info = AccountSession::userInfo();
        lab_nicheng_->setText(nickNameOf(info));
        lab_sex_->setText(isfemale_ ? "男" : "女");
        lab_region_->setText(kit::shownText(info["Address"].stringValue()));
    } else {
        kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
        // A refused sex stays out of the next save.
        isfemale_ = lab_sex_->text() == "男";
    }
    // Either way the pending values are cleared so they cannot ride along with the next save.
    nickName_.reset();
    address_.reset();
}

void PersonalDataViewController::selectImageClick() {
    // No camera here: the album alone.
    auto sheet = std::make_shared<ui::ActionSheet>("选择", self<ui::ActionSheetDelegate>(), std::string("取消"), std::nullopt,
                                                   std::vector<std::string>{"从相册选择"});
    // Tag 255 routes the choice in clickedButtonAtIndex to the photo album.
    sheet->setTag(255);
    sheet->showInView(*tableView_);
}

void PersonalDataViewController::imagePickerControllerDidCancel(ui::ImagePickerController&) {
    dismissViewControllerAnimated(true);
}

void PersonalDataViewController::didFinishPickingMediaWithInfo(ui::ImagePickerController&,
                                                               const ui::ImagePickerMediaInfo& info) {
    // The cropped image when the picker gave one, otherwise the original.
    auto image = info.editedImage ? info.editedImage : info.originalImage;
    auto weak = weakSelf<PersonalDataViewController>();
    // The save and upload wait until the picker is gone, and run only if this screen still exists.
    dismissViewControllerAnimated(true, [weak, image] {
        if (auto self = weak.lock()) self->saveAndUpload(image);
    });
}

void PersonalDataViewController::saveAndUpload(const ui::Image::Ptr& image) {
    // Offline the photo stays as the server has it.
    if (!kit::reachableOrAlert()) return;
    auto path = headPhotoOfUser();
    auto jpeg = image ? image->jpegData(0.5) : std::nullopt;
    // Only the re-encoded JPEG is stored and sent; a photo that cannot be written keeps the old file.
    if (!path || !jpeg ||
        !os::writeFileAtomically(*path, std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size()))) {
        kit::toast(*view(), "保存图片失败");
        return;
    }
    // The photo shown is read back from the file just written.
    userImageView_->setImage(ui::Image::imageWithContentsOfFile(*path));
    // The photo view keeps its current frame; the next tap toggles from the small state.
    isFullScreen_ = false;
    std::string bytes(jpeg->begin(), jpeg->end());
    // The same JPEG bytes that were stored form the request body.
    auto request = os::HttpRequest::post(ServerApi::apiUrl("1.0/json/user/SetPhoto"), std::move(bytes))
                       .setTotalTimeout(kUploadSeconds);
    auto weak = weakSelf<PersonalDataViewController>();
    os::HttpClient::shared().start(std::move(request), [weak](const os::HttpReply& reply) {
        // Any 2xx reply counts as success and its body is not read; the local file is already
        // replaced even when the upload fails.
        if (reply.ok() && reply.status >= 200 && reply.status < 300) return;
        if (auto self = weak.lock()) self->headPortraitFail();
    });
}

// Shown only for a failed upload; the stored photo is not rolled back.
void PersonalDataViewController::headPortraitFail() { kit::toast(*view(), "上传图片失败"); }
