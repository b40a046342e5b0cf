#pragma once
// The controller of one question page: made by the answering screen for one load of one of its
// web views, with one question in one answering mode. It builds the page's HTML off the main
// thread (fragments, picture tokens and picture downloads), loads it, and then, as the web view's
// delegate, turns the page's qbprotocol navigations into answers and screen operations and drives
// the page's script after each load. The subclasses differ in how a question is answered: radio
// buttons, check boxes or a text area.
//
// Main thread, except the fragment builders, which read only the PageBuild they are given.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session/StudyCodes.h"
#include "core/store/Questions.h"
#include "platform/ui/WebView.h"
#include "platform/web/PagePolicy.h"

class ExammingScreen;
struct PageCommand;
namespace os {
class Timer;
}

class BaseTestHtmlViewController : public ui::WebViewDelegate, public std::enable_shared_from_this<BaseTestHtmlViewController> {
public:
    using Ptr = std::shared_ptr<BaseTestHtmlViewController>;
    BaseTestHtmlViewController() = default;
    ~BaseTestHtmlViewController() override = default;

    // Takes from the screen the question being loaded, the mode, the run, the explanation switch
    // and the three web views; becomes the web view's delegate and turns off its bouncing.
    void initWithExammingViewController(const std::shared_ptr<ExammingScreen>& screen,
                                        const std::shared_ptr<ui::WebView>& webView);
    // Builds the page on a global queue and loads it into myWebView on the main thread; done runs
    // once, when the page has loaded.
    void AsynloadWebViewHtml(std::function<void()> done);

    // ---- Building (any thread). What a build reads, copied on the main thread when it starts:
    // the screen changes the records meanwhile.
    struct PageInput {
        Questions question;          // the page's question as it stood
        int number = 0;              // its place in the run, from 1 (0 when not in it)
        int count = 0;               // questions in the run
        int position = -1;           // the page's position
        bool favAtPosition = false;  // IsFav of the question at the position
        ExamMode mode = ExamMode::Practice;
        double fontSize = 0;
        bool nightMode = false;
        std::optional<std::string> pictureFolder;  // the subject's; nothing without a subject
        std::string pictureBaseUrl;                // ".../tk_img/imgdir_<Value>/"
        double pageWidth = 0;                      // the web view's: a wider picture is scaled to fit
    };
    struct PageBuild {
        PageInput in;
        web::PagePolicy policy;
        std::string favImage, favImage_down;
        std::map<std::string, std::string> imgDic;  // plain picture name -> file URL
        bool pictureServerDown = false;             // a transfer failed: no more this build
    };
    std::string loadWebViewHtml(PageBuild& b) const;
    std::string loadStyleAreaHtml(PageBuild& b) const;
    std::string loadDescriptionHtml(PageBuild& b) const;
    std::string loadFrontTitleHtml(PageBuild& b) const;
    std::string loadMainTitleHtml(PageBuild& b) const;
    virtual std::string loadReplyAreaHtml(PageBuild& b) const;
    std::string loadExplainHtml(PageBuild& b) const;
    virtual std::string loadHiddenAnswerHtml(PageBuild& b) const;
    std::string loadBelowView(PageBuild& b) const;
    std::string loadMarkBtn(PageBuild& b) const;
    // A bank or server text cleaned of active markup, with its picture tokens replaced; empty
    // for no text.
    std::string imageTextHtml(const std::optional<std::string>& text, PageBuild& b) const;
    static std::string createWebPath(const std::string& path);
    static bool isCached(const std::string& path);
    // "file://" and the app bundle's resource folder: the base URL of every page.
    static std::string bundleBaseURL();

    // ---- The bridge (main thread).
    bool shouldStartLoadWithRequest(ui::WebView& wv, const ui::URLRequest& request, ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(ui::WebView& wv) override;

    // Records and judges an answer.
    virtual void replyClick(const std::string& reply);
    // Shows the saved selection without judging.
    virtual void displaySelect(const std::string& reply);
    // Shows the right answer, the user's answer and the explanation.
    virtual void displayResult();
    // Shows (true) or hides the marks and the explanation.
    virtual void displayExplain(bool show);

    void didFinishLoad(ui::WebView* webView);
    // The reading-mode delay: after the timer (for its web view) or at once (for myWebView1).
    void delayLoadWeb(const std::shared_ptr<ui::WebView>& timerWebView);
    void showExplain(const Questions::Ptr& question);
    static bool isMultipleTest(const Questions& question);

    // ---- Set by the opener besides initWithExammingViewController: a page judging without a
    // screen takes its question; the screen hands a page its web view again after moving them.
    void setCurrentTest(Questions::Ptr question) { currentTest_ = std::move(question); }
    void setMyWebView(const std::shared_ptr<ui::WebView>& webView) { myWebView_ = webView; }

    // ---- State, as the screen set it; main thread.
    const Questions::Ptr& currentTest() const { return currentTest_; }
    ExamMode currentMode() const { return currentMode_; }
    const std::weak_ptr<ui::WebView>& myWebView() const { return myWebView_; }
    const std::map<std::string, std::string>& imgDic() const { return imgDic_; }
    const std::string& favImage() const { return favImage_; }
    const std::string& favImage_down() const { return favImage_down_; }
    int position() const { return position_; }

protected:
    // The page's question; the subclasses judge it.
    Questions::Ptr currentTest_;

    // Evaluates a page function in myWebView; "" without one.
    std::string runScript(const std::string& script);
    // What every judging class does first: the analysis picture, outside test mode.
    void replyClickBase();
    // The reply for a script argument, escaped for a quoted string.
    std::string replyArgument() const;
    // A table of width 95 %, centred, without border, holding one row with the given cell.
    static std::string rowTable(const std::string& cell);
    // The options as rows of inputs of a kind ("radio" or "checkbox") in a row table, each row a
    // div of class "Option" (not a paragraph: a paragraph in a bank's option text would end it
    // early); handler: their click handler, or none. Without options (a mode that has none) the
    // table stays empty.
    std::string choiceAreaHtml(PageBuild& b, const std::string& kind, const char* handler, bool withOptions = true) const;

private:
    PageInput snapshot() const;
    void pageBuilt(PageBuild& build, const std::string& html);
    Questions::Ptr questionAtPosition() const;
    void perform(const PageCommand& command, ui::WebView& wv);
    void answer(bool confirmed, const std::string& argument, ui::WebView& wv);
    void openPicture(const std::string& name);
    // The replacement for one picture token, or nothing to leave it.
    std::optional<std::string> pictureHtml(const std::string& name, PageBuild& b) const;

    bool isShowExplain_ = false;
    std::weak_ptr<ExammingScreen> exammingVC_;
    std::weak_ptr<ui::WebView> myWebView_;
    ExamMode currentMode_ = ExamMode::Practice;
    std::map<std::string, std::string> imgDic_;
    std::function<void()> onComplete_;
    std::vector<Questions::Ptr> testArray_;
    std::string favImage_, favImage_down_;
    std::weak_ptr<ui::WebView> myWebView1_, myWebView2_, myWebView3_;
    int position_ = -1;
    bool loadingOwnPage_ = false;  // while this controller loads its page into the web view
};
