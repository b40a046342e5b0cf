#pragma once
// The feedback screen "feedback": anybody's opinion of the application, sent as a suggestion.
// Above the entry a conversation page: a signed-in user's chat page on the maker's mobile site, a
// guest's page built here from the greeting and the last five opinions sent from this device.
#include <memory>
#include <string>

#include "core/session/User.h"
#include "platform/os/Value.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class FeedbackViewController : public ui::ViewController, public ui::WebViewDelegate, public UserDelegate {
public:
    static constexpr const char* kIdentifier = "feedback";

    const std::shared_ptr<ui::TextView>& fendbackTextViewForTesting() const { return fendbackTextView_; }
    const std::shared_ptr<ui::WebView>& feedbackWebViewForTesting() const { return feedbackWebView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The guest history: newest first, at most five {"FeedbackContent", "SaveTime", "UserName"}.
    static os::Value getFeedbackContent();
    static std::string feedbackFilePath();
    void submitMessage();

    void didFeedback(bool ok, const os::Value& json) override;
    void webViewDidStartLoad(ui::WebView& wv) override;
    void webViewDidFinishLoad(ui::WebView& wv) override;
    void didFailLoadWithError(ui::WebView& wv, const std::string& error) override;

private:
    // The guest page from the history.
    static std::string guestPage(const os::Value& history, const std::string& serviceNumber);
    void allIdea();
    // The opinions page of the mobile site for the session's user and subject.
    static std::string opinionsUrl();
    // The send bar rides on the keyboard while it is up for the entry; the page above shrinks.
    void keyboardWillChangeFrame(const ui::KeyboardChange& change);
    void loadWebView();
    void saveToFeedback(const std::string& text);
    void endLoading();

    std::shared_ptr<ui::TextView> fendbackTextView_;
    std::shared_ptr<ui::View> sendView_;
    std::shared_ptr<ui::WebView> feedbackWebView_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
    std::shared_ptr<ui::HUD> hudView_;
    std::shared_ptr<User> userBll_;
    std::string softName_;
    double feedback_Height_ = 0;
};
