/*
 * Builds the HTML of one question page on a global queue from a snapshot taken on the main thread,
 * loads it into its web view, and then serves as that web view's delegate.
 * initWithExammingViewController must run first: it copies the screen's question, run, mode and
 * web views. AsynloadWebViewHtml then snapshots a PageInput, loadWebViewHtml assembles the
 * fragments (which write the favourite pictures and the picture map into the PageBuild), and
 * pageBuilt moves that state into the controller. Command navigations from the page go through
 * perform to the screen or to answer, which calls the subclasses' virtual judging methods. After a
 * load, didFinishLoad runs the completion once and replays the question's state through the page's
 * script, according to the mode.
 */
#include "practice/pages/BaseTestHtmlViewController.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/net/ServerApi.h"
#include "core/session/QBHelper.h"
#include "core/session/QBLogHelper.h"
#include "core/session/ScreenRegistry.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Encoding.h"
#include "platform/os/HttpClient.h"
#include "platform/os/Timer.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "practice/answering/ExammingScreen.h"
#include "practice/pages/ImageBrowserViewController.h"
#include "practice/text/PageCommand.h"
#include "practice/text/PageText.h"
#include "practice/pages/PictureFetch.h"
#include "practice/pages/TestPageTemplate.h"
#include "practice/answering/TestPager.h"

namespace fs = std::filesystem;
using pagetext::escapeHtml;

namespace {

// Questions answered in a text area rather than by options; a question with no type is not one.
bool isFreeText(const std::optional<std::string>& type) { return type == "JDTEST" || type == "TKTEST"; }

}  // namespace

// ---- Making and loading

void BaseTestHtmlViewController::initWithExammingViewController(const std::shared_ptr<ExammingScreen>& screen,
                                                                const std::shared_ptr<ui::WebView>& webView) {
    // The screen is held weakly; the bridge methods lock it and skip whatever needs it once it is
    // gone.
    exammingVC_ = screen;
    if (screen) {
        if (auto pager = screen->testPager()) {
            // The question being loaded; the page's own question at position_ can differ from it,
            // and questionAtPosition is preferred after a load.
            currentTest_ = pager->currentLoadTest;
            testArray_ = pager->testArray;
        }
        currentMode_ = screen->currentMode();
        isShowExplain_ = screen->isShowExplain();
        myWebView1_ = screen->myWebView1();
        myWebView2_ = screen->myWebView2();
        myWebView3_ = screen->myWebView3();
    }
    myWebView_ = webView;
    if (webView) {
        // shared_from_this needs the controller to be owned by a shared_ptr already when this is
        // called.
        webView->setDelegate(shared_from_this());
        webView->scrollView().setBounces(false);
    }
    // No picture addresses from an earlier page survive; pageBuilt fills the map again from the
    // next build.
    imgDic_.clear();
}

// Copies everything a build reads, so the background thread reads no record the screen may change.
BaseTestHtmlViewController::PageInput BaseTestHtmlViewController::snapshot() const {
    PageInput in;
    if (currentTest_) in.question = *currentTest_;
    in.count = static_cast<int>(testArray_.size());
    auto at = std::find(testArray_.begin(), testArray_.end(), currentTest_);
    // The number comes from pointer identity in the run: the third entry gives 3. A question not
    // in the run keeps 0.
    if (currentTest_ && at != testArray_.end()) in.number = static_cast<int>(at - testArray_.begin()) + 1;
    in.position = position_;
    if (auto q = questionAtPosition()) in.favAtPosition = q->IsFav;
    in.mode = currentMode_;
    in.fontSize = QBHelper::FontSize();
    in.nightMode = os::UserDefaults::standardUserDefaults().boolForKey("isNightMode");
    Subject subject = SubjectHolder::current();
    // Without a chosen subject there is no picture folder, and pictureHtml then leaves every
    // picture token as text.
    if (subject.chosen()) in.pictureFolder = QBHelper::createDirectory(subject.pictureFolder);
    in.pictureBaseUrl = ServerApi::apiRootUrl() + "tk_img/imgdir_" + os::percentEncode(subject.value) + "/";
    auto wv = myWebView_.lock();
    // Falls back to the screen width when the web view is gone or has no width yet.
    in.pageWidth = wv && wv->frame().width() > 0 ? wv->frame().width() : ui::Screen::bounds().width();
    return in;
}

// Null for a position outside the run, such as the -1 held before AsynloadWebViewHtml first
// computes it.
Questions::Ptr BaseTestHtmlViewController::questionAtPosition() const {
    if (position_ < 0 || position_ >= static_cast<int>(testArray_.size())) return nullptr;
    return testArray_[static_cast<size_t>(position_)];
}

void BaseTestHtmlViewController::AsynloadWebViewHtml(std::function<void()> done) {
    // A newer call replaces any completion still pending, so only the latest done runs.
    onComplete_ = std::move(done);
    // The web views lie a page wide each side by side: x over the width is the question's index.
    if (auto wv = myWebView_.lock(); wv && wv->frame().width() > 0)
        position_ = static_cast<int>(wv->frame().x() / wv->frame().width());
    // Shared so that the background closure can write the build and the main-thread closure can
    // read the same one.
    auto build = std::make_shared<PageBuild>();
    build->in = snapshot();
    // The strong reference keeps the controller alive through the build, even if the screen lets
    // go of it meanwhile.
    std::shared_ptr<BaseTestHtmlViewController> self = shared_from_this();
    os::dispatch::globalAsync([self, build]() mutable {
        std::string html = self->loadWebViewHtml(*build);
        // The controller goes back to the main thread with the page: its last owner may be this.
        os::dispatch::mainAsync([self = std::move(self), build, html = std::move(html)] { self->pageBuilt(*build, html); });
    });
}

void BaseTestHtmlViewController::pageBuilt(PageBuild& build, const std::string& html) {
    auto wv = myWebView_.lock();
    // A newer controller has taken the web view: this page is no longer wanted there.
    if (!wv || wv->delegate().get() != this) return;
    // The build's picture map and favourite pictures become controller state only here, on the
    // main thread.
    imgDic_ = std::move(build.imgDic);
    favImage_ = build.favImage;
    favImage_down_ = build.favImage_down;
    // The night colour 26, 33, 49 equals the #1a2131 given to .TestBody in loadStyleAreaHtml, so
    // the scroll view and the page body match.
    ui::Color background = build.in.nightMode ? ui::Color::rgb255(26, 33, 49) : ui::Color::whiteColor();
    for (const auto& weak : {myWebView1_, myWebView2_, myWebView3_})
        if (auto v = weak.lock()) v->scrollView().setBackgroundColor(background);
    // Set only around loadHTMLString: shouldStartLoadWithRequest returns this flag for non-command
    // navigations, so only one asked during this call is allowed.
    loadingOwnPage_ = true;
    wv->loadHTMLString(html, bundleBaseURL(), ui::WebPageForm::AppBuilt);
    loadingOwnPage_ = false;
}

std::string BaseTestHtmlViewController::rowTable(const std::string& cell) {
    return "<table width=\"95%\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"3\"><tr>" + cell +
           "</tr></table>";
}

// The trailing slash lets the page's relative picture names, such as "right.png", resolve inside
// the resource folder.
std::string BaseTestHtmlViewController::bundleBaseURL() { return createWebPath(os::Bundle::resourcePath().string()) + "/"; }

// ---- Fragments

std::string BaseTestHtmlViewController::loadWebViewHtml(PageBuild& b) const {
    // The policy is filled before any fragment is built, because the fragments carry its nonce and
    // the meta tag lists what it allows.
    for (auto handler : testpage::handlers()) b.policy.allowInlineHandler(handler);
    const std::string bundle = bundleBaseURL();
    for (auto picture : testpage::pictures()) b.policy.allowPicture(bundle + std::string(picture));
    if (b.in.pictureFolder) {
        std::string folder = *b.in.pictureFolder;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        b.policy.allowPicture(createWebPath(folder) + "/");
    }
    testpage::Parts parts;
    parts.policyMeta = b.policy.metaTag();
    parts.nonce = b.policy.nonce();
    parts.styleArea = loadStyleAreaHtml(b);
    // loadDescriptionHtml must come before loadMainTitleHtml and loadBelowView: it sets favImage
    // and favImage_down, which they read from the build.
    parts.descriptionArea = loadDescriptionHtml(b);
    parts.frontTitleArea = loadFrontTitleHtml(b);
    parts.mainTitleArea = loadMainTitleHtml(b);
    parts.replyArea = loadReplyAreaHtml(b);
    parts.explainArea = loadExplainHtml(b);
    parts.hiddenAnswerArea = loadHiddenAnswerHtml(b);
    parts.belowView = loadBelowView(b);
    parts.markBtnArea = loadMarkBtn(b);
    return testpage::fill(parts);
}

std::string BaseTestHtmlViewController::loadStyleAreaHtml(PageBuild& b) const {
    static constexpr const char* kAreas = "#Description_Area, #FrontTitle_Area, #MainTitle_Area, #Reply_Area, #Explain_Area";
    char size[32];
    // The size is printed without decimals: 17.6 becomes "18px".
    std::snprintf(size, sizeof size, "%0.0f", b.in.fontSize);
    // Every style tag carries the policy's nonce, so the policy admits it.
    const std::string open = "<style type=\"text/css\" " + b.policy.nonceAttribute() + ">";
    std::string out = open + kAreas + " { font-size: " + size + "px; }</style>";
    // The text and the marks in light shades, readable on the dark page (contrast above 4.5).
    if (b.in.nightMode)
        out += open + kAreas +
               ", .TestStyleExplain { color: #7aa5d6; } .TestBody { background-color: #1a2131; } .RightMark { color: #5cd65c; } .WrongMark { color: "
               "#ff6b6b; }</style>";
    return out;
}

std::string BaseTestHtmlViewController::loadDescriptionHtml(PageBuild& b) const {
    // Chosen by IsFav of the question at the page's position, which may not be currentTest_.
    b.favImage = b.in.favAtPosition ? "ic_t_fav_true.png" : "ic_t_fav_false.png";
    b.favImage_down = b.in.favAtPosition ? "favCancelBtn.png" : "favBtn.png";
    const Questions& q = b.in.question;
    std::string cell;
    // Only the first question of its style gets the heading, styleID and Style_Explain joined by
    // "、", with a missing part written as empty; otherwise the row stays empty.
    if (q.IsFirst) cell = imageTextHtml(q.styleID.value_or("") + "、" + q.Style_Explain.value_or(""), b);
    return rowTable(" <TD class=\"TestStyleExplain\"> " + cell + " </TD>");
}

std::string BaseTestHtmlViewController::loadFrontTitleHtml(PageBuild& b) const {
    return rowTable("<TD class=\"TestContent\">" + imageTextHtml(b.in.question.FrontTitle, b) + "</TD>");
}

std::string BaseTestHtmlViewController::loadMainTitleHtml(PageBuild& b) const {
    // For example "3/20": the question's number in the run over the run's length.
    std::string number = std::to_string(b.in.number) + "/" + std::to_string(b.in.count);
    return rowTable("<TD class=\"TestMainTitle\"><input type=\"image\" id=\"fav\" width=\"20px\" height=\"20px\" src=\"" +
                    escapeHtml(b.favImage) + "\" onclick=\"favClick()\" />" + number + "、" +
                    imageTextHtml(b.in.question.MainTitle, b) + "</TD>");
}

// The base page has no way to answer; subclasses supply the reply area.
std::string BaseTestHtmlViewController::loadReplyAreaHtml(PageBuild&) const { return ""; }

std::string BaseTestHtmlViewController::choiceAreaHtml(PageBuild& b, const std::string& kind, const char* handler,
                                                       bool withOptions) const {
    std::string cell;
    if (withOptions && b.in.question.ChoiceItems)
        for (const auto& item : *b.in.question.ChoiceItems) {
            std::string name = escapeHtml(item.Name.value_or(""));
            // The id joins kind and name, as in "radio_A", and the label's for attribute points
            // back to it; every option shares the group name kind + "group".
            std::string id = kind + "_" + name;
            cell += "<div class=\"Option\"><input type=\"" + kind + "\" id=\"" + id + "\" name=\"" + kind + "group\" value=\"" + name + "\"";
            // With no handler the inputs get no onclick attribute.
            if (handler) cell += std::string(" onclick=\"") + handler + "\"";
            // The right_ and wrong_ images start hidden; the page's script shows them by name once
            // a reply is judged.
            cell += " /><label for=\"" + id + "\" onclick=\"javascript:void(0)\"> " + name + "." + imageTextHtml(item.Text, b) +
                    " </label><img name=\"right_" + name + "\" src=\"right.png\" style=\"display:none;\" /><img name=\"wrong_" +
                    name + "\" src=\"wrong.png\" style=\"display:none;\" /></div>";
        }
    return rowTable("<TD class=\"TestContent\">" + cell + "</TD>");
}

std::string BaseTestHtmlViewController::loadExplainHtml(PageBuild& b) const {
    const Questions& q = b.in.question;
    // An empty or "略" explanation shows only the answer; a missing one its empty heading.
    std::string explain;
    // A missing explanation still gets its "解题思路: " heading, since imageTextHtml turns no text
    // into "".
    if (!q.Explain || (!q.Explain->empty() && *q.Explain != "略")) explain = "解题思路: " + imageTextHtml(q.Explain, b);
    return "<div class=\"Answer\">" +
           rowTable("<TD class=\"HideAnswer\"> 正确答案: " + imageTextHtml(q.Answer, b) + "\u3000<br/>" + explain + " </TD>") +
           "</div>";
}

std::string BaseTestHtmlViewController::loadHiddenAnswerHtml(PageBuild& b) const {
    // Puts the answer into the page, hidden, for its script to read.
    return "<input name=\"test_answer\" type=\"hidden\" value=\"" + escapeHtml(b.in.question.Answer.value_or("")) + "\">";
}

std::string BaseTestHtmlViewController::loadBelowView(PageBuild& b) const {
    auto button = [](const char* label, const char* id, const std::string& picture, const char* handler) {
        // A null id leaves the id attribute out.
        std::string idAttr = id ? std::string(" id=\"") + id + "\"" : "";
        return "<td align=\"center\"><input type=\"image\" name=\"" + std::string(label) + "\"" + idAttr + " src=\"" +
               escapeHtml(picture) + "\" height=\"64px\" width=\"64px\" onclick=\"" + handler + "\" /></td>";
    };
    std::string fav = button("收藏", "favStrBtn", b.favImage_down, "favClick()");
    std::string note = button("笔记", nullptr, "ic_t_note.png", "noteClick(this)");
    std::string redo = button("重做", "chongzuo", "ic_chongzuo.png", "chongzuoClick(this)");
    std::string mark = button("批阅", nullptr, "ic_t_submit2.png", "markClick(this)");
    std::string row;
    // Practice shows favourite, note and mark; Reading shows favourite, redo and note; any other
    // mode gets no bar.
    if (b.in.mode == ExamMode::Practice)
        row = fav + note + mark;
    else if (b.in.mode == ExamMode::Reading)
        row = fav + redo + note;
    else
        return "";
    return "<table id=\"belowView\" height=\"64px\" align=\"right\" border=\"0\" cellpadding=\"0\" cellspacing=\"3\"><tr>" +
           row + "</tr></table>";
}

std::string BaseTestHtmlViewController::loadMarkBtn(PageBuild& b) const {
    // The mark button appears only in Test mode on the run's last question: position 19 of a run
    // of 20 shows it, and position -1 never does.
    if (b.in.mode != ExamMode::Test || b.in.position < 0 || b.in.position + 1 != b.in.count) return "";
    return rowTable(
        "<TD class=\"TestContent\" align=\"center\"><input type=\"button\" value=\"批阅\" "
        "style=\"width:95%;height:25px;\" onclick=\"markClick(this)\" /></TD>");
}

// ---- Pictures

std::string BaseTestHtmlViewController::createWebPath(const std::string& path) {
    std::string out = "file://";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (start > 0) out += '/';
        out += os::percentEncode(std::string_view(path).substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool BaseTestHtmlViewController::isCached(const std::string& path) {
    // The error_code overload makes a missing file or an access error return false rather than
    // throw.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string BaseTestHtmlViewController::imageTextHtml(const std::optional<std::string>& text, PageBuild& b) const {
    if (!text) return "";
    std::string clean = pagetext::cleanMarkup(*text);
    auto tokens = pagetext::pictureTokens(clean);
    // With no tokens the cleaned text is returned as it is.
    if (tokens.empty()) return clean;
    // Every occurrence of a token (letter case aside) gets the replacement of its first.
    std::map<std::string, std::optional<std::string>> replacements;
    std::string out;
    out.reserve(clean.size());
    size_t at = 0;
    for (const auto& t : tokens) {
        // Text between tokens is copied unchanged; this relies on the tokens coming in order and
        // not overlapping.
        out.append(clean, at, t.begin - at);
        std::string token = clean.substr(t.begin, t.end - t.begin);
        auto [it, fresh] = replacements.try_emplace(pagetext::asciiLower(token));
        // The delimiter characters at each end are dropped; the name keeps its own case, and
        // pictureHtml runs at most once for each distinct token.
        if (fresh) it->second = pictureHtml(token.substr(1, token.size() - 2), b);
        // A token with no replacement stays in the text as written.
        out += it->second ? *it->second : token;
        at = t.end;
    }
    out.append(clean, at, std::string::npos);
    return out;
}

std::optional<std::string> BaseTestHtmlViewController::pictureHtml(const std::string& name, PageBuild& b) const {
    // No folder, or a name pictures::isSafeName rejects, leaves the token as text.
    if (!b.in.pictureFolder || !pictures::isSafeName(name)) return std::nullopt;
    std::string file = *b.in.pictureFolder + "/" + name;
    if (!isCached(file)) {
        // After one failed transfer in this build, no other missing picture is requested.
        if (b.pictureServerDown) return std::nullopt;
        auto fetched = pictures::fetch(b.in.pictureBaseUrl + pictures::encodedPath(name), file);
        // Only a failed transfer stops further downloads; any other result short of Stored just
        // leaves this one token.
        if (fetched == pictures::Fetch::TransferFailed) b.pictureServerDown = true;
        if (fetched != pictures::Fetch::Stored) return std::nullopt;
    }
    std::string url = createWebPath(file);
    // Read here only to compare its width with the page.
    auto image = ui::Image::imageWithContentsOfFile(file);
    // Wider than the page: shown 20 points short of it on either side, and a tap shows it whole.
    if (image && image->size().width > b.in.pageWidth) {
        // The first address recorded for a name is kept.
        b.imgDic.try_emplace(name, url);
        return "<img name='" + escapeHtml(name) + "' src='" + escapeHtml(url) + "' width='" +
               std::to_string(static_cast<int>(b.in.pageWidth) - 40) + "'  onclick='imageclick(this)'/>";
    }
    // A narrower picture keeps its own size and is not in imgDic, so a tap on it opens nothing.
    return "<img src='" + escapeHtml(url) + "'></img>";
}

// ---- The bridge

bool BaseTestHtmlViewController::shouldStartLoadWithRequest(ui::WebView& wv, const ui::URLRequest& request,
                                                            ui::WebViewNavigationType) {
    // The delegate follows whichever web view asks, since the screen can move its web views
    // between pages.
    myWebView_ = std::static_pointer_cast<ui::WebView>(wv.sharedSelf());
    auto command = PageCommand::decode(request.url);
    // The web view loads the page built here and nothing else: a link in a bank text (to a site,
    // to a file of the home, to the page itself) leads nowhere, and the question stays on screen.
    if (!command) return loadingOwnPage_;
    // Only the page built here speaks for the question: whatever else the web view may show, its
    // commands are refused unheard.
    if (wv.page().form != ui::WebPageForm::AppBuilt) return false;
    // Keeps the controller alive through perform, since the screen operations may release it.
    auto keep = shared_from_this();
    perform(*command, wv);
    // Command navigations are always cancelled: they are handled here and never loaded.
    return false;
}

void BaseTestHtmlViewController::perform(const PageCommand& c, ui::WebView& wv) {
    auto screen = exammingVC_.lock();
    const std::string& name = c.command;
    // Picture taps are handled before the screen is checked, though openPicture still needs the
    // screen to present anything.
    if (name == "imageclick") {
        openPicture(c.argument.value_or(""));
    } else if (!screen) {
        return;
    } else if (name == "analysisClick") {
        screen->analysisClick();
    } else if (name == "noteClick") {
        screen->openMyNote();
    } else if (name == "wrongredoClick") {
        screen->errorFeedback();
    } else if (name == "favClick") {
        screen->favClick();
    } else if (name == "chongzuoClick") {
        screen->againTest();
    } else if (name == "markClick") {
        screen->markClick(nullptr);
    } else if (name == "replyclick" || name == "replyclickOK") {
        answer(name == "replyclickOK", c.argument.value_or(""), wv);
    } else {
        // Any other command only saves the learning record.
        screen->saveToLastLearningRecord();
    }
}

void BaseTestHtmlViewController::answer(bool confirmed, const std::string& argument, ui::WebView& wv) {
    auto screen = exammingVC_.lock();
    auto q = currentTest_;
    if (!screen || !q) return;
    // An unconfirmed click on a multiple-choice question in practice only passes the selection to
    // replyClick and saves; it never reaches the wrong-question marking below.
    if (isMultipleTest(*q) && !confirmed && currentMode_ == ExamMode::Practice) {
        replyClick(argument);
        screen->saveToLastLearningRecord();
        return;
    }
    std::string reply = argument;
    if (isFreeText(q->type)) {
        // A free-text reply is read from the page's text area; the command's argument is ignored.
        reply = wv.stringByEvaluatingJavaScriptFromString("document.getElementById('textarea_reply').value");
        // The explanation opens only in practice and only after something was written.
        if (!reply.empty() && currentMode_ == ExamMode::Practice) displayExplain(true);
    }
    replyClick(reply);
    // The state is read after replyClick, which judges, so a wrong practice answer is sent to
    // markExamPapers.
    if (currentMode_ == ExamMode::Practice && q->state == Questions::kWrong) screen->markExamPapers(true);
    screen->saveToLastLearningRecord();
}

void BaseTestHtmlViewController::openPicture(const std::string& name) {
    auto screen = exammingVC_.lock();
    if (!screen) return;
    auto browser = ScreenRegistry::instantiateAs<ImageBrowserViewController>(
        ImageBrowserViewController::kIdentifier, ui::Storyboard::storyboardWithName(ui::Storyboard::kPhone));
    if (!browser) return;
    auto it = imgDic_.find(name);
    ImageBrowserViewController::Setup setup;
    // A name missing from the map gives an image with an empty source.
    setup.webhtml = "<img src='" + escapeHtml(it == imgDic_.end() ? "" : it->second) + "' />";
    // The file behind the address (the map holds only this app's own file addresses).
    if (it != imgDic_.end() && it->second.rfind("file://", 0) == 0)
        if (auto path = os::percentDecode(std::string_view(it->second).substr(7))) setup.picture = *path;
    browser->setUp(std::move(setup));
    screen->presentViewController(browser, true);
}

std::string BaseTestHtmlViewController::runScript(const std::string& script) {
    auto wv = myWebView_.lock();
    // With the web view gone no script runs and the result is "".
    return wv ? wv->stringByEvaluatingJavaScriptFromString(script) : std::string();
}

std::string BaseTestHtmlViewController::replyArgument() const {
    // Empty when there is no question or no reply.
    return pagetext::escapeJs(currentTest_ && currentTest_->reply ? *currentTest_->reply : "");
}

void BaseTestHtmlViewController::replyClickBase() {
    auto screen = exammingVC_.lock();
    if (screen && screen->currentMode() != ExamMode::Test) runScript("updateAnalysisImage()");
}

void BaseTestHtmlViewController::replyClick(const std::string&) { replyClickBase(); }

void BaseTestHtmlViewController::displaySelect(const std::string&) {}

void BaseTestHtmlViewController::displayResult() {
    // Only practice shows results, and only for a question already answered.
    if (currentMode_ == ExamMode::Practice && currentTest_ && currentTest_->state != Questions::kNotAnswered) {
        runScript("userDisAnalysis()");
        runScript("updateAnalysisImage()");
    }
}

void BaseTestHtmlViewController::displayExplain(bool show) { runScript(show ? "displayexplain()" : "dismissexplain()"); }

bool BaseTestHtmlViewController::isMultipleTest(const Questions& q) { return q.type == "XTEST"; }

// ---- After a load

void BaseTestHtmlViewController::webViewDidFinishLoad(ui::WebView& wv) {
    auto screen = exammingVC_.lock();
    // In reading mode while the screen's first HUD is up, myWebView1 finishes at once and the
    // other web views wait two seconds.
    if (screen && screen->isFirstHud() && currentMode_ == ExamMode::Reading) {
        auto first = screen->myWebView1();
        if (first.get() == &wv) {
            delayLoadWeb(nullptr);
            return;
        }
        // The timer holds only weak pointers; if the controller or the web view is gone by then,
        // nothing runs.
        std::weak_ptr<BaseTestHtmlViewController> weak = shared_from_this();
        auto page = std::static_pointer_cast<ui::WebView>(wv.sharedSelf());
        std::weak_ptr<ui::WebView> weakPage = page;
        os::Timer::scheduled(2.0, false, [weak, weakPage](os::Timer&) {
            auto self = weak.lock();
            auto pageView = weakPage.lock();
            if (self && pageView) self->delayLoadWeb(pageView);
        });
        return;
    }
    didFinishLoad(&wv);
}

void BaseTestHtmlViewController::delayLoadWeb(const std::shared_ptr<ui::WebView>& timerWebView) {
    // A null argument means myWebView1.
    auto wv = timerWebView ? timerWebView : myWebView1_.lock();
    didFinishLoad(wv.get());
}

void BaseTestHtmlViewController::didFinishLoad(ui::WebView*) {
    // Keeps the controller alive, since done may drop its last owner.
    auto keep = shared_from_this();
    auto q = questionAtPosition();
    // The question at the page's position is preferred, with currentTest_ as fallback.
    if (!q) q = currentTest_;
    os::dispatch::syncOnMain([&] { showExplain(q); });
    if (onComplete_) {
        // Moved out and cleared before the call, so done runs once even if it starts another load
        // that sets a new completion.
        auto done = std::move(onComplete_);
        onComplete_ = nullptr;
        done();
    }
    if (!q) return;
    auto screen = exammingVC_.lock();
    bool screenExplains = screen && screen->isShowExplain();
    bool answered = q->state != Questions::kNotAnswered;
    bool multiple = isMultipleTest(*q);
    std::string reply = q->reply.value_or("");
    switch (currentMode_) {
        case ExamMode::Practice:
            // Unanswered practice: a multiple-choice question shows its saved selection unjudged,
            // and the explanation opens only if the screen's switch is on.
            if (!answered) {
                if (multiple) displaySelect(reply);
                if (screenExplains) displayExplain(true);
            } else if (multiple) {
                displayExplain(true);
                displayResult();
                if (screenExplains) displayExplain(true);
            } else if (isFreeText(q->type)) {
                displayExplain(true);
                displayResult();
            } else {
                displayResult();
            }
            break;
        case ExamMode::Test:
            // Test mode never shows results; an answered question only gets its selection back.
            if (answered) displaySelect(reply);
            break;
        case ExamMode::Reading:
            // Reading always shows the result, and opens the explanation first for free-text
            // questions.
            if (isFreeText(q->type)) displayExplain(true);
            displayResult();
            break;
        default: break;
    }
}

void BaseTestHtmlViewController::showExplain(const Questions::Ptr& q) {
    auto wv = myWebView_.lock();
    if (!wv) return;
    if (currentMode_ == ExamMode::Reading) {
        // In reading mode jsClickType is sent only when the explanation switch is on; in practice
        // it gets 1 for an answered question and 0 otherwise.
        if (isShowExplain_) QBHelper::jsClickType(*wv, 1);
    } else if (currentMode_ == ExamMode::Practice && q) {
        QBHelper::jsClickType(*wv, q->state != Questions::kNotAnswered ? 1 : 0);
    }
}
