#include "app/demo/DemoScreens.h"

#include <filesystem>
#include <fstream>

#include "platform/os/Bundle.h"
#include "platform/os/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/web/PagePolicy.h"

namespace demo {

namespace {

// All top-level frames are offset by this amount so that nothing sits under the bars.
constexpr double kTop = 64;  // below the status and navigation bars

// No identifier is set when id is empty, so labels that tests do not look for stay unnamed.
std::shared_ptr<ui::Label> label(ui::Rect frame, const std::string& text, const std::string& id = "", double size = 15) {
    auto l = std::make_shared<ui::Label>(frame, text);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setNumberOfLines(0);
    if (!id.empty()) l->setIdentifier(id);
    return l;
}

std::shared_ptr<ui::Button> button(ui::Rect frame, const std::string& title) {
    auto b = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, frame);
    b->setTitle(title);
    b->setTitleColor(ui::Color::rgb255(50, 79, 133));
    b->titleLabel().setFont(ui::Font::boldSystemFontOfSize(15));
    return b;
}

// A gradient picture made in memory: shows the renderer's pictures by id.
ui::Image::Ptr badge(int w, int h) {
    // Four bytes per pixel, in red, green, blue, alpha order, row by row.
    std::vector<std::uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = &px[static_cast<size_t>((y * w + x) * 4)];
            // Red rises from left to right, starting at 40. Example: at x 60 of a width of 120, it
            // is 40 + 100 = 140. Green rises from top to bottom in the same way, starting at 90.
            p[0] = static_cast<std::uint8_t>(40 + 200 * x / w);
            p[1] = static_cast<std::uint8_t>(90 + 120 * y / h);
            p[2] = 200;
            p[3] = 255;
        }
    return ui::Image::fromPixels(w, h, std::move(px), 2);
}

// ---- A screen presented over the form, as the app's modal screens are. ----

class ModalScreen : public ui::ViewController {
public:
    void viewDidLoad() override {
        view()->setBackgroundColor(ui::Color::rgb255(235, 240, 248));
        view()->addSubview(label({20, 60, 280, 30}, "Presented", "presentedTitle", 20));
        auto close = button({20, 110, 280, 40}, "Close");
        // The screen is held weakly as the target, so the button does nothing once the screen is
        // gone.
        close->addTarget(weakSelf<ModalScreen>(), ui::TouchUpInside, [this](ui::Control&) { dismissViewControllerAnimated(true); });
        view()->addSubview(close);
    }
};

// ---- The form. ----

class FormScreen : public ui::ViewController, public ui::AlertViewDelegate, public ui::ActionSheetDelegate {
public:
    void viewDidLoad() override {
        setTitle("Form");
        auto v = view();
        auto weak = weakSelf<FormScreen>();
        navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
            "Modal", ui::BarButtonItem::Style::Bordered,
            [this](ui::BarButtonItem&) { presentViewController(std::make_shared<ModalScreen>(), true); }));
        name_ = v->add<ui::TextField>(ui::Rect{20, kTop + 16, 280, 31});
        name_->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
        name_->setPlaceholder("Name");
        name_->setIdentifier("name");
        // The greeting is rebuilt on every edit, going back to plain "Hello" when the field is
        // empty.
        name_->addTarget(weak, ui::EditingChanged, [this](ui::Control&) { greet(); });
        // The return key puts the keyboard away, as forms on the phone do.
        name_->addTarget(weak, ui::EditingDidEndOnExit, [this](ui::Control&) { name_->resignFirstResponder(); });
        // The password field is not stored; only its identifier makes it findable.
        auto password = v->add<ui::TextField>(ui::Rect{20, kTop + 56, 280, 31});
        password->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
        password->setPlaceholder("Password");
        password->setSecureTextEntry(true);
        password->setIdentifier("password");
        greeting_ = label({20, kTop + 94, 280, 22}, "Hello", "greeting");
        v->addSubview(greeting_);
        auto notes = v->add<ui::TextView>(ui::Rect{20, kTop + 122, 280, 70});
        notes->setBorderWidth(1);
        notes->setBorderColor(ui::Color::lightGrayColor());
        notes->setCornerRadius(6);
        notes->setText("Notes: 一二三");
        notes->setIdentifier("notes");

        auto alert = button({20, kTop + 204, 135, 40}, "Show alert");
        alert->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) {
            // This screen is the alert's delegate, so the chosen button's title reaches
            // didDismissWithButtonIndex and shows in result_.
            auto a = std::make_shared<ui::AlertView>("Greeting", greeting_->text(), self<ui::AlertViewDelegate>(), "Cancel",
                                                     std::vector<std::string>{"OK"});
            a->show();
        });
        v->addSubview(alert);
        auto sheet = button({165, kTop + 204, 135, 40}, "Actions");
        sheet->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) {
            auto s = std::make_shared<ui::ActionSheet>("Choose", self<ui::ActionSheetDelegate>(), "Cancel", "Delete",
                                                       std::vector<std::string>{"Share"});
            // The sheet is shown over this screen's view, and the choice comes back in
            // clickedButtonAtIndex.
            s->showInView(*view());
        });
        v->addSubview(sheet);
        auto toast = button({20, kTop + 254, 280, 40}, "Toast");
        toast->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) {
            auto hud = ui::HUD::showHUDAddedTo(*view(), true);
            hud->setLook({.mode = ui::HUD::Mode::Text,
                          .labelText = "Saved",
                          .detailsLabelText = "A toast goes by itself after a moment."});
            hud->setRemoveFromSuperViewOnHide(true);
            // The HUD is set to remove itself from its superview when hidden, so each press leaves
            // nothing behind.
            hud->hide(true, 1.5);
        });
        v->addSubview(toast);
        result_ = label({20, kTop + 304, 280, 22}, "", "result");
        v->addSubview(result_);
    }

    void didDismissWithButtonIndex(ui::AlertView& a, int index) override {
        // The index is turned back into the button's title, so Cancel and OK read as words and not
        // numbers.
        result_->setText("Alert: " + a.buttonTitleAtIndex(index));
    }
    void clickedButtonAtIndex(ui::ActionSheet& s, int index) override {
        result_->setText("Sheet: " + s.buttonTitleAtIndex(index));
    }

private:
    void greet() { greeting_->setText(name_->text().empty() ? "Hello" : "Hello, " + name_->text()); }
    std::shared_ptr<ui::TextField> name_;
    std::shared_ptr<ui::Label> greeting_, result_;
};

// ---- The web page. ----

class WebScreen : public ui::ViewController, public ui::WebViewDelegate, public ui::ScrollViewDelegate {
public:
    void viewDidLoad() override {
        setTitle("Web page");
        auto v = view();
        // Two pages side by side in a paging scroll view, as question pages are.
        auto pager = v->add<ui::ScrollView>(ui::Rect{0, kTop, 320, 300});
        pager->setPagingEnabled(true);
        // The content is twice the pager's width, so paging moves between the two 320-point pages.
        pager->setContentSize({640, 300});
        pager->setIdentifier("pager");
        pager->setDelegate(self<ui::ScrollViewDelegate>());
        web_ = pager->add<ui::WebView>(ui::Rect{0, 0, 320, 300});
        web_->setIdentifier("page");
        web_->setDelegate(self<ui::WebViewDelegate>());
        auto second = pager->add<ui::WebView>(ui::Rect{320, 0, 320, 300});
        second->setIdentifier("secondPage");
        urls_ = label({10, kTop + 306, 220, 60}, "", "urls", 12);
        v->addSubview(urls_);
        // Another screen over this one: the pages live on meanwhile.
        auto notes = button({240, kTop + 310, 70, 30}, "Notes");
        notes->addTarget(weakSelf<WebScreen>(), ui::TouchUpInside, [this](ui::Control&) {
            navigationController()->pushViewController(std::make_shared<FormScreen>(), true);
        });
        v->addSubview(notes);
        readout_ = label({10, kTop + 370, 220, 24}, "", "readout", 13);
        v->addSubview(readout_);
        pageNumber_ = label({240, kTop + 370, 70, 24}, "Page 1", "pageNumber", 13);
        v->addSubview(pageNumber_);
        navigationItem().setRightBarButtonItem(
            std::make_shared<ui::BarButtonItem>("Read", ui::BarButtonItem::Style::Bordered, [this](ui::BarButtonItem&) {
                // The reply textarea is read by running script in the first page, not by going
                // through any link.
                auto text = web_->stringByEvaluatingJavaScriptFromString("document.getElementById('textarea_reply').value");
                readout_->setText("Read: " + text);
            }));
        // Relative references in both pages resolve against the app's resource folder.
        std::string base = "file://" + os::Bundle::resourcePath().string() + "/";
        // The question-like page is the app's own; the second stands for server HTML, fenced off.
        web_->loadHTMLString(webPageHtml(writeHomePicture()), base, ui::WebPageForm::AppBuilt);
        // second_ is kept so that webViewDidFinishLoad can tell the two pages apart.
        second_ = second;
        second->setDelegate(self<ui::WebViewDelegate>());
        second->loadHTMLString(isolatedPageHtml(), base);
        secondTitle_ = label({10, kTop + 394, 300, 20}, "", "secondTitle", 13);
        v->addSubview(secondTitle_);
    }

    bool shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& request, ui::WebViewNavigationType) override {
        if (request.url.rfind("qbprotocol://", 0) != 0) return true;
        received_ += (received_.empty() ? "" : "\n") + request.url;
        urls_->setText(received_);
        return false;
    }
    void webViewDidFinishLoad(ui::WebView& wv) override {
        if (&wv == second_.get()) {
            // A script call into the isolated page goes through its bridge.
            secondTitle_->setText("Second: " + wv.stringByEvaluatingJavaScriptFromString("document.title"));
            return;
        }
        // Only loads of the first page are counted.
        ++loads_;
        readout_->setText("Loaded " + std::to_string(loads_));
    }
    void scrollViewDidEndDecelerating(ui::ScrollView& sv) override {
        // The offset is divided by the page width: an offset of 0 shows Page 1 and an offset of
        // 320 shows Page 2.
        pageNumber_->setText("Page " + std::to_string(static_cast<int>(sv.contentOffset().x / 320) + 1));
    }

private:
    std::shared_ptr<ui::WebView> web_, second_;
    std::shared_ptr<ui::Label> urls_, readout_, pageNumber_, secondTitle_;
    std::string received_;
    int loads_ = 0;
};

// ---- The controls, in a scroll view taller than the screen. ----

class ControlsScreen : public ui::ViewController, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    void viewDidLoad() override {
        setTitle("Controls");
        auto v = view();
        auto weak = weakSelf<ControlsScreen>();
        // The scroll view is 416 points tall but its content is 760, so the controls must be
        // scrolled to reach the end label.
        auto scroll = v->add<ui::ScrollView>(ui::Rect{0, kTop, 320, 480 - kTop});
        scroll->setContentSize({320, 760});
        scroll->setIdentifier("controlsScroll");

        state_ = label({20, 10, 280, 22}, "Switch off", "state");
        scroll->addSubview(state_);
        auto sw = scroll->add<ui::Switch>(ui::Rect{221, 40, 0, 0});
        sw->setIdentifier("switch");
        sw->addTarget(weak, ui::ValueChanged, [this](ui::Control& c) {
            state_->setText(static_cast<ui::Switch&>(c).isOn() ? "Switch on" : "Switch off");
        });
        auto slider = scroll->add<ui::Slider>(ui::Rect{20, 80, 280, 23});
        slider->setMaximumValue(10);
        slider->setIdentifier("slider");
        slider->addTarget(weak, ui::ValueChanged, [this](ui::Control& c) {
            // The slider's value is rounded to the nearest whole number: 3.6 + 0.5 becomes 4.
            state_->setText("Slider " + std::to_string(static_cast<int>(static_cast<ui::Slider&>(c).value() + 0.5)));
        });
        auto segments = scroll->add<ui::SegmentedControl>(std::vector<std::string>{"One", "Two", "Three"});
        segments->setFrame({20, 116, 280, 30});
        segments->setSelectedSegmentIndex(0);
        segments->setIdentifier("segments");
        segments->addTarget(weak, ui::ValueChanged, [this](ui::Control& c) {
            auto& s = static_cast<ui::SegmentedControl&>(c);
            // The selected index is turned into the segment's title for the label.
            state_->setText("Segment " + s.titleForSegmentAtIndex(static_cast<size_t>(s.selectedSegmentIndex())));
        });
        auto progress = scroll->add<ui::ProgressView>(ui::Rect{20, 160, 280, 11});
        progress->setProgress(0.6);
        auto spinner = scroll->add<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
        spinner->setFrame({150, 180, 20, 20});
        spinner->startAnimating();
        auto image = scroll->add<ui::ImageView>(badge(120, 60));
        image->setFrame({100, 210, 120, 60});
        image->setCornerRadius(8);
        image->setClipsToBounds(true);
        auto picker = scroll->add<ui::PickerView>(ui::Rect{0, 290, 320, 216});
        picker->setDataSource(self<ui::PickerViewDataSource>());
        picker->setDelegate(self<ui::PickerViewDelegate>());
        picker->setIdentifier("picker");
        auto date = scroll->add<ui::DatePicker>();
        date->setFrame({20, 520, 280, 40});
        date->datePickerMode = ui::DatePicker::Mode::Date;
        date->setDate(os::Date{1700000000});
        date->setIdentifier("date");
        date->addTarget(weak, ui::ValueChanged, [this](ui::Control& c) {
            state_->setText("Date " +
                            std::to_string(static_cast<long long>(static_cast<ui::DatePicker&>(c).date().secondsSince1970)));
        });
        scroll->addSubview(label({20, 700, 280, 22}, "End of the controls", "end"));
    }

    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    // The row counts match the lengths of the two arrays in titleForRow: 3 provinces in component
    // 0 and 4 years in component 1.
    int numberOfRowsInComponent(ui::PickerView&, int component) override { return component == 0 ? 3 : 4; }
    std::string titleForRow(ui::PickerView&, int row, int component) override {
        static const char* provinces[] = {"北京", "上海", "广东"};
        static const char* years[] = {"2012", "2013", "2014", "2015"};
        return component == 0 ? provinces[row] : years[row];
    }
    void didSelectRow(ui::PickerView& p, int row, int component) override {
        // The title comes from titleForRow, so the label matches what the picker row shows.
        state_->setText("Picked " + titleForRow(p, row, component));
    }

private:
    std::shared_ptr<ui::Label> state_;
};

// ---- The home screen. ----

class HomeScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    void viewDidLoad() override {
        setTitle("Demo");
        auto v = view();
        auto icon = v->add<ui::ImageView>(badge(44, 44));
        icon->setFrame({20, kTop + 14, 44, 44});
        icon->setCornerRadius(10);
        icon->setClipsToBounds(true);
        v->addSubview(
            label({74, kTop + 10, 230, 52}, "qbank renderer demo: every widget kind, drawn in the browser.", "intro", 14));
        auto form = button({20, kTop + 70, 280, 40}, "Open form");
        form->setIdentifier("openForm");
        form->addTarget(weakSelf<HomeScreen>(), ui::TouchUpInside, [this](ui::Control&) {
            navigationController()->pushViewController(std::make_shared<FormScreen>(), true);
        });
        v->addSubview(form);
        table_ = v->add<ui::TableView>(ui::Rect{0, kTop + 120, 320, 480 - kTop - 120});
        table_->setIdentifier("menu");
        table_->setDataSource(self<ui::TableViewDataSource>());
        table_->setDelegate(self<ui::TableViewDelegate>());
    }
    void viewWillAppear(bool) override {
        // A row still selected from the last push is cleared without animation when the screen
        // comes back.
        if (auto ip = table_->indexPathForSelectedRow()) table_->deselectRowAtIndexPath(*ip, false);
    }

    // The row count comes from kRows, so adding an entry there adds a row.
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(std::size(kRows)); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override {
        auto cell = tv.dequeueReusableCellWithIdentifier("row");
        // A cell is made only when none can be reused under the "row" identifier.
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, "row");
        cell->textLabel().setText(kRows[ip.row][0]);
        cell->detailTextLabel().setText(kRows[ip.row][1]);
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        ui::ViewController::Ptr next;
        // Row 0 opens the web page, row 1 the controls, and any other row the form.
        if (ip.row == 0)
            next = std::make_shared<WebScreen>();
        else if (ip.row == 1)
            next = std::make_shared<ControlsScreen>();
        else
            next = std::make_shared<FormScreen>();
        navigationController()->pushViewController(next, true);
    }

private:
    static constexpr const char* kRows[][2] = {
        {"Web page", "qbprotocol links, a script call"},
        {"Controls", "switch, slider, segments, picker"},
        {"Form", "text fields, alert, action sheet"},
    };
    std::shared_ptr<ui::TableView> table_;
};

}  // namespace

std::string writeHomePicture() {
    auto dir = os::Paths::caches() / "demo";
    // The folder is created if missing; create_directories does nothing when it already exists.
    std::filesystem::create_directories(dir);
    auto file = dir / "picture.png";
    // The file is written only when the picture gives PNG data, but the URL is returned either
    // way.
    if (auto png = badge(160, 40)->pngData()) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    return "file://" + file.string();
}

// Server HTML as another page would send it: its script tries to read the UI page and to post
// input to the app, and writes what came of it into the page.
std::string isolatedPageHtml() {
    // The script's attempt to read the parent document is wrapped in try, so a refusal writes "UI
    // closed" and does not stop the script. The POST's outcome, a status or "input refused", is
    // written into #post.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>second page</title></head>"
           "<body style=\"font:15px sans-serif\"><p>The second page.</p>"
           "<p id=\"parent\"></p><p id=\"post\"></p>"
           "<p><a id=\"isolatedLink\" href=\"qbprotocol://isolated/link\">an isolated link</a></p>"
           "<script>"
           "let seen; try { seen = 'read the UI: ' + window.parent.document.title; } catch (e) { seen = 'UI closed'; }"
           "document.getElementById('parent').textContent = seen;"
           "fetch('/input', {method: 'POST', credentials: 'include', headers: {'Content-Type': 'text/plain'},"
           " body: JSON.stringify({events: [{type: 'tap', x: 275, y: 389}]})})"
           ".then((r) => 'input answered ' + r.status, () => 'input refused')"
           ".then((t) => { document.getElementById('post').textContent = t; });"
           "</script></body></html>";
}

std::string webPageHtml(const std::string& pictureFileUrl) {
    web::PagePolicy policy;
    // Exactly these two inline handlers and the one picture are allowed. The data paragraph's
    // onerror handler is not among them.
    for (const char* handler : {"choose('B')", "getTextarea()"}) policy.allowInlineHandler(handler);
    policy.allowPicture(pictureFileUrl);
    // The policy's meta tag goes first in the head, and its nonce goes on the page's own style and
    // script elements.
    return "<!DOCTYPE html><html><head>" + policy.metaTag() +
           "<meta charset=\"utf-8\"><title>demo page</title>"
           "<style " +
           policy.nonceAttribute() +
           ">body{font:15px sans-serif;margin:8px}p{margin:6px 0}textarea{width:95%}</style>"
           "<script " +
           policy.nonceAttribute() +
           ">"
           "function choose(v){ window.location.href = 'qbprotocol://replyclick/' + v; }"
           "function getTextarea(){ document.location = 'qbprotocol://replyclick'; }"
           "window.pageState = 'ready';"
           "</script></head><body>"
           "<p id=\"data\">Question from the bank: <b>which is right?</b>"
           "<img src=\"nothing.png\" onerror=\"document.title='data script ran'\" alt=\"\"></p>"
           "<p><img id=\"picture\" src=\"" +
           pictureFileUrl +
           "\" width=\"160\" height=\"40\" alt=\"picture\"></p>"
           "<p><label><input type=\"checkbox\" id=\"c1\" value=\"A\"> A</label> "
           "<label><input type=\"checkbox\" id=\"c2\" value=\"C\"> C</label></p>"
           "<p><a id=\"link\" href=\"qbprotocol://cmd/arg\">a qbprotocol link</a> "
           "<button id=\"choose\" onclick=\"choose('B')\">Choose B</button></p>"
           "<textarea id=\"textarea_reply\" rows=\"3\" onblur=\"getTextarea()\"></textarea>"
           "</body></html>";
}

std::shared_ptr<ui::NavigationController> makeDemo() {
    // The home screen is the root of a new navigation stack, and every other screen is pushed or
    // presented from there.
    return std::make_shared<ui::NavigationController>(std::make_shared<HomeScreen>());
}

}  // namespace demo
