/*
 * Builds the feedback screen: a web page showing the conversation, above a 60-point send bar
 * holding a text entry and a send button. A string user name in the session loads a remote chat
 * page for that name; otherwise a page is built here from the local history in the property list
 * at feedbackFilePath. Sending goes through a User object, and its didFeedback reply saves the
 * text to that history, reloads the page and clears the entry, in that order. The web view's load
 * callbacks start and stop the HUD and the spinner together, and a keyboard observer moves the
 * send bar.
 */
#include "account/FeedbackViewController.h"

#include <algorithm>

#include "account/AccountForm.h"
#include "account/AccountSettings.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionScreens.h"
#include "platform/os/Bundle.h"
#include "platform/os/Encoding.h"
#include "platform/os/LocalTime.h"
#include "platform/os/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/HUD.h"
#include "platform/web/PagePolicy.h"

using namespace accountform;

namespace {

// Local time as year/month/day hour:minute:second, stored as each guest entry's SaveTime.
std::string nowText() { return os::localTimeText("%Y/%m/%d %H:%M:%S"); }

// The bubbles: a table of three rows, the corner and edge cells carrying the pictures.
std::string bubble(const char* kind, const std::string& inner) {
    std::string p = std::string(kind) == "msg" ? "c_" : "r_";
    // Wraps inner in a three-row table whose class is kind ("msg" or "reply" as called here), so
    // guestPage's stylesheet picks the colour and float by that class. Inner goes in unescaped, so
    // callers escape any text they pass.
    return "<table class=\"" + std::string(kind) +
           "\" cellspacing=\"0\" cellpadding=\"0\">"
           "<tr><td class=\"tl\"></td><td class=\"tm\"></td><td class=\"tr\"></td><td></td></tr>"
           "<tr><td class=\"ml\"></td><td class=\"mm\">" +
           inner +
           "</td><td class=\"mr\"></td><td class=\"middlemdk\"></td></tr>"
           "<tr><td class=\"bl\"></td><td class=\"bm\"></td><td class=\"br\"></td><td></td></tr></table>";
}

}  // namespace

std::string FeedbackViewController::feedbackFilePath() { return QBHelper::feedbackSavePath() + "/feedback"; }

os::Value FeedbackViewController::getFeedbackContent() {
    // A missing or unreadable file, or one whose top level is not an array, gives an empty array,
    // so callers can iterate the result without checks.
    auto list = os::PropertyList::read(feedbackFilePath());
    return list && list->isArray() ? *list : os::Value::array();
}

std::string FeedbackViewController::guestPage(const os::Value& history, const std::string& serviceNumber) {
    std::string entries;
    for (const auto& e : history.items()) {
        // Entries that are not objects are skipped, so a damaged item drops out of the page
        // instead of showing as an empty bubble.
        if (!e.isObject()) continue;
        // Each text is escaped before it goes in, so an entry holding the placeholder or markup
        // stays text and leaves the following entries alone.
        std::string line = os::escapeHtml(e["FeedbackContent"].stringValue()) + "<br/><span class=\"when\">" +
                           os::escapeHtml(e["SaveTime"].stringValue()) + "&nbsp;&nbsp;&nbsp;&nbsp;" +
                           os::escapeHtml(e["UserName"].stringValue()) + "</span>";
        // Bubbles follow the stored order, which saveToFeedback keeps newest first.
        entries += bubble("msg", line);
    }
    // The one policy object supplies both the meta tag in the head and the attribute on the style
    // element, so the two come from the same instance.
    web::PagePolicy policy;
    // The greeting is the page's only reply bubble and comes before the entries. The service
    // number is escaped like the entry texts.
    const std::string greeting =
        "请在此留下您的宝贵意见，让Velmora不断进步，谢谢！若您对我们的产品有所疑问，请拨打免费客服热线" +
        os::escapeHtml(serviceNumber) + "进行咨询。";
    return "<!DOCTYPE html><html><head>" + policy.metaTag() +
           "<meta charset=\"utf-8\"><meta http-equiv=\"Cache-Control\" content=\"max-age=1700\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><meta name=\"format-detection\" content=\"telephone=no\">"
           "<style " +
           policy.nonceAttribute() +
           ">body{margin:0;font:12px Arial}"
           ".msg,.reply{font-size:15px;margin-bottom:12px}.msg{color:#727272;margin:0 10px 25px 0}"
           ".reply{float:right;color:#fff;background:#4a90d9;border-radius:8px;margin:0 0 25px 10px}"
           ".mm{padding:6px 8px;word-break:break-all}.msg .mm{background:#eee;border-radius:8px}"
           ".when{float:right;font-size:12px;color:#a9a9a9}.clear{clear:both}</style>"
           "</head><body><form id=\"form1\"><div id=\"main\"><div id=\"chatbox\"><br/>" +
           bubble("reply", greeting) + "<div class=\"clear\"></div><div id=\"Feedback_Msg\">" + entries +
           "</div><div class=\"clear\"></div></div></div></form></body></html>";
}

void FeedbackViewController::viewDidLoad() {
    setTitle("意见反馈");  // the name of the menu row that opens it
    auto& v = content(*this);
    const double w = v.bounds().size.width, h = v.bounds().size.height;
    // The page takes all the height but the bar's 60 points. With a 480-high content view, the
    // page spans 0 to 420 and the bar 420 to 480.
    feedbackWebView_ = v.add<ui::WebView>(ui::Rect(0, 0, w, h - 60));
    feedbackWebView_->setIdentifier("feedbackWebView");
    feedbackWebView_->scalesPageToFit = true;
    feedbackWebView_->setDelegate(self<ui::WebViewDelegate>());
    sendView_ = v.add<ui::View>(ui::Rect(0, h - 60, w, 60));
    sendView_->setClipsToBounds(true);
    sendView_->setBackgroundColor(ui::Color::white(0.9));
    // The text takes what the send button leaves of the bar.
    fendbackTextView_ = sendView_->add<ui::TextView>(ui::Rect(8, 8, w - 84, 44));
    fendbackTextView_->setIdentifier("fendbackTextView");
    fendbackTextView_->setCornerRadius(6);
    fendbackTextView_->setClipsToBounds(true);
    auto weak = weakSelf<FeedbackViewController>();
    // The button's closure captures this, and weak is passed beside it.
    button(*sendView_, ui::Rect(w - 68, 12, 60, 36), "发送", "submitMessage", weak, [this] { submitMessage(); });
    activityIndicatorView_ = v.add<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::White);
    // A 32 by 32 spinner centred on the content view.
    activityIndicatorView_->setFrame(ui::Rect(w / 2 - 16, h / 2 - 16, 32, 32));
    // Sent as AppEName in every submission.
    softName_ = QBHelper::getQBAppName()["Value"].stringValue();
    // The resting page height, which keyboardWillChangeFrame adds to the bar height to find where
    // the bar sits when the keyboard is away.
    feedback_Height_ = feedbackWebView_->frame().size.height;
    // Only changes still in progress are forwarded. The weak pointer keeps the observer from
    // holding the screen alive.
    ui::Keyboard::addObserver(weak, [weak](const ui::KeyboardChange& change) {
        if (auto self = weak.lock(); self && !change.finished) self->keyboardWillChangeFrame(change);
    });
    loadWebView();
}

void FeedbackViewController::keyboardWillChangeFrame(const ui::KeyboardChange& change) {
    auto* content = sendView_->superview();
    // Nothing is moved until the bar is in a view that is in a window, because the keyboard frame
    // is converted through that window.
    if (!content || !content->window()) return;
    // The resting bottom: 420 + 60 = 480 in the example above.
    double bottom = feedback_Height_ + sendView_->frame().height();
    auto editing = content->window()->firstResponder();
    // The bottom rises only while the keyboard is showing and the first responder is inside the
    // bar. It rises to the keyboard's top edge, converted into content coordinates. With that edge
    // at 264 the bar spans 204 to 264 and the page 0 to 204. std::min keeps a keyboard that lies
    // lower from pushing the bar down. Hiding, or editing outside the bar, puts the bar back at
    // rest.
    if (change.showing && editing && editing->isDescendantOfView(sendView_.get()))
        bottom = std::min(bottom, content->convertRectFromView(change.end, nullptr).y());
    const double bar = sendView_->frame().height();
    sendView_->setFrame({0, bottom - bar, sendView_->frame().width(), bar});
    feedbackWebView_->setFrame({0, 0, feedbackWebView_->frame().width(), bottom - bar});
}

void FeedbackViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    auto weak = weakSelf<FeedbackViewController>();
    // The right item is set on every appearance and opens the opinions page.
    navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>("大家意见", ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->allIdea();
        }));
}

void FeedbackViewController::loadWebView() {
    const os::Value info = QBHelper::getAppdelegate()->userSession()["userInfo"];
    // Only a string UserName selects the remote chat page, with the name percent-encoded into the
    // query. Every other session gets the locally built guest page.
    if (info["UserName"].isString()) {
        std::string url = AccountSettings::mobileSiteUrl() +
                          "feedback/iPhoneFeedbackChat.aspx?username=" + os::percentEncode(info["UserName"].str());
        feedbackWebView_->loadRequest({url});
        return;
    }
    // The base is the resource directory with a trailing slash, so relative references in the page
    // resolve against the bundle's resources.
    feedbackWebView_->loadHTMLString(guestPage(getFeedbackContent(), AccountSettings::serviceNumber()),
                                     os::Bundle::resourcePath().string() + "/", ui::WebPageForm::AppBuilt);
    feedbackWebView_->stringByEvaluatingJavaScriptFromString("location.reload()");
}

void FeedbackViewController::saveToFeedback(const std::string& text) {
    os::Value list = getFeedbackContent();
    // The new entry goes first and is always stored under the guest name, whoever is signed in.
    os::Value::Array items = {os::Value::object({{"FeedbackContent", text}, {"SaveTime", nowText()}, {"UserName", "游客"}})};
    for (const auto& e : list.items())
        if (items.size() < 5) items.push_back(e);
    os::PropertyList::write(os::Value(items), feedbackFilePath());
}

void FeedbackViewController::submitMessage() {
    const std::string text = fendbackTextView_->text();
    // An empty entry stops here with an alert and sends nothing.
    if (text.empty()) return kit::alert("意见反馈", "您好，反馈内容不能为空!", {"确认"});
    auto app = QBHelper::getAppdelegate();
    // With no network, the alert is shown and no request is built.
    if (!kit::reachableOrAlert()) return;
    const os::Value info = app->userSession()["userInfo"];
    const os::Value appInfo = app->userSession()["appInfo"];
    // UserName falls back to the guest name when the session has no string name.
    os::Value body = os::Value::object({{"AppCName", appInfo["Name"].stringValue()},
                                        {"AppEName", softName_},
                                        {"AppVersion", "越狱版" + os::Bundle::infoValue("CFBundleVersion").stringValue()},
                                        {"UserName", info["UserName"].isString() ? info["UserName"].str() : "游客"},
                                        {"phone", ""},
                                        {"Content", text}});
    // A new User for each send, held in userBll_ so it outlives this call. Its reply arrives in
    // didFeedback.
    userBll_ = std::make_shared<User>();
    userBll_->setDelegate(self<UserDelegate>());
    userBll_->feedback(body.toJson());
}

void FeedbackViewController::didFeedback(bool ok, const os::Value& json) {
    // On failure the alert shows the server's refusal text or the fallback, and the history and
    // the entry stay untouched.
    if (!ok) return kit::alert("意见反馈", kit::refusalOr(json, "请求失败！"), {"关闭"});
    // Saving comes before loadWebView because the guest page is read from this history. Clearing
    // comes after, so the text saved is the one that was sent, unless the entry changed while the
    // reply was pending.
    saveToFeedback(fendbackTextView_->text());
    loadWebView();
    fendbackTextView_->setText("");
    auto weak = weakSelf<FeedbackViewController>();
    // Besides closing, the alert offers the opinions page through the same path as the bar button.
    kit::alert("意见反馈", kit::replyText(json), {"关闭"}, {kit::AlertButton("浏览大家的意见", [weak] {
                   if (auto self = weak.lock()) self->allIdea();
               })});
}

std::string FeedbackViewController::opinionsUrl() {
    auto app = QBHelper::getAppdelegate();
    // Name, subject and version are each percent-encoded into the query.
    return AccountSettings::mobileSiteUrl() + "MobileDevicesEntry.aspx?type=opinion&username=" +
           os::percentEncode(app->userSession()["userInfo"]["UserName"].stringValue()) +
           "&softname=" + os::percentEncode(app->userSession()["appInfo"]["Name"].stringValue()) +
           "&version=" + os::percentEncode(os::Bundle::infoValue("CFBundleVersion").stringValue()) + "&terminal=iphone";
}

void FeedbackViewController::allIdea() {
    auto site = ScreenRegistry::instantiate("examWebSite");
    // The URL is set only when the instance is a WebSiteScreen. The push happens either way.
    if (auto page = std::dynamic_pointer_cast<WebSiteScreen>(site)) page->setSUrl(opinionsUrl());
    ScreenRegistry::push(*this, site);
}

void FeedbackViewController::webViewDidStartLoad(ui::WebView&) {
    // Ends any earlier load first, so a second start without a finish does not leave an older HUD
    // on screen.
    endLoading();
    hudView_ = kit::progress(*view());
    activityIndicatorView_->startAnimating();
    view()->bringSubviewToFront(activityIndicatorView_.get());
}

void FeedbackViewController::endLoading() {
    // Works when no HUD is shown. The reset keeps a later call from hiding the same HUD again.
    if (hudView_) hudView_->hide(true);
    hudView_.reset();
    activityIndicatorView_->stopAnimating();
}

void FeedbackViewController::webViewDidFinishLoad(ui::WebView&) { endLoading(); }

// A failed load clears the indicators just as a finished one does.
void FeedbackViewController::didFailLoadWithError(ui::WebView&, const std::string&) { endLoading(); }
