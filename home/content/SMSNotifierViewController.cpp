/*
 * Loads the service announcements when the view loads, turns each one into a card view, and hands
 * the cards to a table in which each row holds one card. The request goes out through a System
 * client with this controller as its delegate. The reply arrives in didServiceAnnouncement, which
 * either lays the empty picture over the screen or fills serviceAmtArr_ and calls buildCards.
 * serviceAmtArr_ and msgArr_ stay index-aligned: card i is built from announcement i and carries
 * tag i, and every deletion rebuilds all the cards so the tags follow the shifted indices.
 */
#include "home/content/SMSNotifierViewController.h"

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "home/InformViewController.h"
#include "platform/os/Bundle.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextLayout.h"

namespace {
// The cards run across the list, kCardX from either side.
constexpr double kCardX = 20, kCardY = 10;
}

// substr keeps at most three characters, so "2.1.5" asks for "2.1", and a shorter version is sent
// whole.
std::string SMSNotifierViewController::announcementVersion() { return os::Bundle::buildVersion().substr(0, 3); }

void SMSNotifierViewController::viewDidLoad() {
    auto v = view();
    setTitle("信息通知");
    tableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->separatorStyle = ui::TableView::SeparatorStyle::None;
    tableView_->setIdentifier("sNotifierTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());

    // Both lists start empty, so the table shows no rows until the reply arrives.
    serviceAmtArr_ = os::Value::array();
    msgArr_.clear();
    systemBll_ = std::make_shared<System>();
    systemBll_->setDelegate(self<SystemDelegate>());
    // systemBll_ keeps the client alive until it calls back; the subject sent is the "Value" of
    // the app name record.
    systemBll_->getServiceAnnouncement(announcementVersion(), QBHelper::getQBAppName()["Value"].stringValue());
}

void SMSNotifierViewController::didServiceAnnouncement(bool ok, const os::Value& json) {
    // A "Body" that is not a list is a failed reply too; a missing one is a success with nothing.
    const os::Value& body = json["Body"];
    if (!ok || !(body.isArray() || body.isNone())) return showNoInform();
    // The announcements are stored first because buildCards reads only serviceAmtArr_.
    serviceAmtArr_ = InformViewController::announcements(body);
    buildCards();
}

void SMSNotifierViewController::showNoInform() {
    // The picture is made once and reused, so a second call only resizes it and adds it over the
    // screen again.
    if (!noInform_) {
        noInform_ = std::make_shared<ui::ImageView>(ui::Image::imageNamed("center_noinform"));
        noInform_->setIdentifier("center_noinform");
    }
    noInform_->setFrame(ui::Rect(0, 0, view()->bounds().width(), view()->bounds().height()));
    view()->addSubview(noInform_);
}

void SMSNotifierViewController::buildCards() {
    msgArr_.clear();
    // Cards are inset kCardX from each side: a table 320 wide gives cards 280 wide.
    const double cardWidth = tableView_->bounds().width() - 2 * kCardX;
    const auto& items = serviceAmtArr_.items();
    for (size_t i = 0; i < items.size(); ++i) {
        const int tag = static_cast<int>(i);
        const os::Value& item = items[i];
        auto tagged = [tag](auto v) {
            v->setTag(tag);
            return v;
        };
        // The body text starts at y 90, below the rows of the header strip, number, time and
        // title.
        auto text = std::make_shared<ui::Label>(ui::Rect(0, 90, cardWidth, 0));
        text->setFont(ui::Font::fontWithName("Helvetica", 15));
        text->setNumberOfLines(0);
        text->setBackgroundColor(ui::Color::clearColor());
        const std::string shown = kit::shownText(item.at(1).str());
        // The text is measured against the card width with a height cap of 2000, so the label
        // wraps to as many lines as that width needs.
        ui::Size size = ui::TextMeasure::sizeWithFont(shown, text->font(), {cardWidth, 2000});
        text->setFrame(ui::Rect(0, 90, size.width, size.height));
        text->setText(shown);
        text->setIdentifier("cardText");

        // The card ends 10 below the text, since the text starts at 90: a text 40 high gives a
        // card 140 high.
        const double height = size.height + 100;
        auto card = tagged(std::make_shared<ui::View>(ui::Rect(kCardX, kCardY, cardWidth, height)));
        card->setIdentifier("card");
        tagged(card->add<ui::ImageView>(ui::Image::imageNamed("center_topbluegrey")))->setFrame(ui::Rect(0, 0, cardWidth, 15));
        tagged(card->add<ui::ImageView>(ui::Image::imageNamed("center_message")))->setFrame(ui::Rect(0, 22, 35, 28));
        auto number = tagged(card->add<ui::Label>(ui::Rect(35, 20, 100, 30), "信息通知" + std::to_string(i + 1)));
        number->setFont(ui::Font::systemFontOfSize(15));
        number->setIdentifier("cardNumber");
        auto time = tagged(card->add<ui::Label>(ui::Rect(cardWidth - 130, 20, 150, 30), kit::shownText(item.at(2).str())));
        time->setFont(ui::Font::systemFontOfSize(15));
        time->setIdentifier("cardTime");
        auto title = tagged(card->add<ui::Label>(ui::Rect(0, 55, cardWidth, 30), kit::shownText(item.at(0).str())));
        title->setFont(ui::Font::fontWithName("Helvetica-Bold", 17));
        title->setIdentifier("cardTitle");
        card->addSubview(tagged(text));
        auto remove = tagged(card->add<ui::ImageView>(ui::Image::imageNamed("center_delect")));
        remove->setFrame(ui::Rect(cardWidth - 30, height - 20, 30, 30));
        remove->setUserInteractionEnabled(true);
        remove->setIdentifier("center_delect");
        // The tap holds the controller weakly, so a tap that outlives the controller does nothing;
        // it passes the card's tag as the index to delete.
        auto weak = weakSelf<SMSNotifierViewController>();
        remove->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, tag](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->deleteCard(tag);
        }));
        msgArr_.push_back(card);
    }
    tableView_->reloadData();
}

void SMSNotifierViewController::deleteCard(int index) {
    auto weak = weakSelf<SMSNotifierViewController>();
    kit::alert(os::Bundle::localizedString("alertTitle"), "您确定要删除嘛？", {"取消"},
               {kit::AlertButton("确定", [weak, index] {
                   if (auto self = weak.lock()) self->removeCard(index);
               })});
}

void SMSNotifierViewController::removeCard(int index) {
    if (index < 0 || static_cast<size_t>(index) >= serviceAmtArr_.size()) return;
    serviceAmtArr_.mutableItems().erase(serviceAmtArr_.mutableItems().begin() + index);
    // While any announcement is left, all cards are rebuilt, which renumbers and retags them;
    // otherwise the table is emptied and the picture is shown.
    if (!serviceAmtArr_.empty()) return buildCards();
    msgArr_.clear();
    tableView_->reloadData();
    showNoInform();
}

int SMSNotifierViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(msgArr_.size()); }

std::shared_ptr<ui::TableViewCell> SMSNotifierViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                    const ui::IndexPath& ip) {
    static const std::string kCell = "sNotifier";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    cell->selectionStyle = ui::TableViewCell::SelectionStyle::None;
    auto& content = cell->contentView();
    while (!content.subviews().empty()) content.subviews().back()->removeFromSuperview();
    content.addSubview(msgArr_.at(static_cast<size_t>(ip.row)));
    return cell;
}

std::optional<double> SMSNotifierViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto& card = msgArr_.at(static_cast<size_t>(ip.row));
    // The card sits at kCardY, so the row holds 10 above, the card, and 20 below: a card 140 high
    // gives a row 170 high.
    return card->frame().y() + card->frame().height() + 20;
}
