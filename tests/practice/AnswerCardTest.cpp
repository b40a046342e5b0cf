// The answer card over the answering screen: its lists, filters, colours and geometry, and the
// jump to a question.
#include "core/session/ScreenKit.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tests/practice/ExammingFixture.h"

namespace practicetest {
namespace {

class AnswerCardTest : public ExammingTest {
protected:
    // A run with these states and styles ('A', 'B', ...), opened at start.
    std::shared_ptr<QuestionCardViewController> card(int mode, const std::vector<int>& states, const std::string& styles,
                                                     int start = 0) {
        // The helper requires styles to have at least as many characters as states. Each question
        // whose state is nonzero gets the reply "A", and each state-0 question gets an empty
        // reply.
        auto questions = run(static_cast<int>(states.size()));
        for (size_t i = 0; i < states.size(); ++i) {
            questions[i]->state = states[i];
            questions[i]->reply = states[i] ? "A" : "";
            questions[i]->style = std::string(1, styles[i]);
        }
        auto vc = open(questions, mode, start);
        // The card button only exists inside the options panel, so the panel has to be opened
        // first.
        ui::testing::tap(*vc->navigationItem().rightBarButtonItem());  // the options panel
        ui::testing::tap(*vc->btnCardForTesting());
        ui::testing::settle();
        // The cast is null when the top screen is not a card, which is why callers ASSERT on the
        // result.
        return std::dynamic_pointer_cast<QuestionCardViewController>(ui::testing::topViewController());
    }
    // Each section's buttons: number and picture.
    static std::vector<std::vector<std::pair<std::string, std::string>>> shown(QuestionCardViewController& c) {
        // Each section has one cell at row 0 that holds all of its buttons. The section's list is
        // read from that cell's button subviews in order.
        std::vector<std::vector<std::pair<std::string, std::string>>> out;
        for (int s = 0; s < c.contentTableVCForTesting()->numberOfSections(); ++s) {
            auto cell = ui::testing::cellAt(*c.contentTableVCForTesting(), 0, s);
            std::vector<std::pair<std::string, std::string>> row;
            for (const auto& v : cell->contentView().subviews())
                if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) {
                    // The picture stays empty when the background matches none of the four names.
                    std::string picture;
                    for (const char* name :
                         {"testcard_white_btn", "testcard_blue_btn", "testcard_green_btn", "testcard_red_btn"})
                        if (b->currentBackgroundImage() == ui::Image::imageNamed(name)) picture = name;
                    row.emplace_back(b->currentTitle(), picture);
                }
            out.push_back(row);
        }
        return out;
    }
};

// The card's own title bar stands where every screen's does: right under the status bar, with the
// filters just below it; no strip of the card's white shows above or below the bar.
TEST_F(AnswerCardTest, TheTitleBarLiesRightUnderTheStatusBar) {
    auto c = card(0, {0, 0}, "AA");
    ASSERT_TRUE(c);
    auto barAt = [&](double y) {
        // Starting from the view hit at x=160, this walks up the superviews until it finds a
        // navigation bar.
        for (ui::View* v = env.window().hitTest({160, y}); v; v = v->superview())
            if (dynamic_cast<ui::NavigationBar*>(v)) return true;
        return false;
    };
    EXPECT_FALSE(barAt(ui::Screen::kStatusBarHeight - 1));
    // The scan goes every 4 points from the status bar's bottom edge up to, but not including,
    // kBarsHeight.
    for (double y = ui::Screen::kStatusBarHeight; y < kit::kBarsHeight; y += 4) EXPECT_TRUE(barAt(y)) << y;
    EXPECT_FALSE(barAt(kit::kBarsHeight));
    // The segmented filter must start between 0 and 8 points below the bars.
    double gap = c->trainSegmentedForTesting()->frame().y() - kit::kBarsHeight;
    EXPECT_GE(gap, 0);
    EXPECT_LE(gap, 8);
}

TEST_F(AnswerCardTest, FiltersAndColoursByModeAndState) {
    using Row = std::vector<std::pair<std::string, std::string>>;
    const std::vector<int> states = {2, 3, 0, 1, 2, 3};
    // Opening at start 1 puts question 2 on screen. Sections follow the first appearance of each
    // style, so A holds 1, 2 and 6, and B holds 3, 4 and 5.
    auto c = card(0, states, "AABBBA", 1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->arrSectionForTesting(), (std::vector<std::string>{"A", "B"}));
    // In mode 0, state 2 shows green, state 3 red, and states 0 and 1 white.
    EXPECT_EQ(shown(*c),
              (std::vector<Row>{{{"1", "testcard_green_btn"}, {"2", "testcard_red_btn"}, {"6", "testcard_red_btn"}},
                                {{"3", "testcard_white_btn"}, {"4", "testcard_white_btn"}, {"5", "testcard_green_btn"}}}));
    // The segment counts come from the states: 6 questions in all, two with state 3 and one with
    // state 0.
    EXPECT_EQ(c->trainSegmentedForTesting()->titleForSegmentAtIndex(0), "全部(6)");
    EXPECT_EQ(c->trainSegmentedForTesting()->titleForSegmentAtIndex(1), "答错(2)");
    EXPECT_EQ(c->trainSegmentedForTesting()->titleForSegmentAtIndex(2), "未答(1)");
    EXPECT_TRUE(ui::testing::isVisible(*c->hintViewForTesting()));
    EXPECT_FALSE(ui::testing::isVisible(*c->testSegmentedForTesting()));
    // In mode 0 the hint is visible and the table starts at 131. In mode 1 the hint is hidden and
    // the table starts at 104.
    EXPECT_EQ(c->contentTableVCForTesting()->frame().y(), 131);
    // The question on screen is black, the others light grey.
    auto cell = ui::testing::cellAt(*c->contentTableVCForTesting(), 0, 0);
    // Index 1 in section A is question 2, the one opened at start 1.
    auto second = std::dynamic_pointer_cast<ui::Button>(cell->contentView().subviews()[1]);
    EXPECT_EQ(second->titleColorForState(ui::StateNormal), ui::Color::blackColor());
    auto first = std::dynamic_pointer_cast<ui::Button>(cell->contentView().subviews()[0]);
    EXPECT_EQ(first->titleColorForState(ui::StateNormal), ui::Color::lightGrayColor());

    // A section header's picture keeps its caps to its edges: none reaches the style's name.
    for (int s = 0; s < c->contentTableVCForTesting()->numberOfSections(); ++s) {
        auto header = c->viewForHeaderInSection(*c->contentTableVCForTesting(), s);
        auto back = std::dynamic_pointer_cast<ui::ImageView>(header->subviews().at(0));
        auto name = std::dynamic_pointer_cast<ui::Label>(header->subviews().at(1));
        ASSERT_TRUE(back && back->image() && name);
        auto caps = back->image()->capInsets();
        ui::Rect f = back->frame();
        ui::Size picture = back->image()->size();
        // The caps in each direction must sum to less than both the frame and the image size,
        // leaving a stretchable middle.
        EXPECT_LT(caps.top + caps.bottom, std::min(f.height(), picture.height)) << "section " << s;
        EXPECT_LT(caps.left + caps.right, std::min(f.width(), picture.width)) << "section " << s;
        // The style's label must sit inside the stretchable middle, between the left and right
        // caps.
        EXPECT_GE(name->frame().minX(), f.minX() + caps.left);
        EXPECT_LE(name->frame().maxX(), f.maxX() - caps.right);
        EXPECT_FALSE(ui::testing::isCutOff(*name));
    }

    ui::testing::chooseSegment(*c->trainSegmentedForTesting(), 1);
    // The wrong-answer filter keeps only the state-3 questions, and the section for style B
    // disappears.
    EXPECT_EQ(shown(*c), (std::vector<Row>{{{"2", "testcard_red_btn"}, {"6", "testcard_red_btn"}}}));
    ui::testing::chooseSegment(*c->trainSegmentedForTesting(), 2);
    // The unanswered filter keeps only question 3, the single state-0 question.
    EXPECT_EQ(shown(*c), (std::vector<Row>{{{"3", "testcard_white_btn"}}}));
    // The card is closed before another run opens its own card.
    ui::testing::tapBack();
    ui::testing::settle();

    c = card(1, states, "AABBBA");
    // In mode 1, every nonzero state shows blue and state 0 shows white.
    EXPECT_EQ(shown(*c),
              (std::vector<Row>{{{"1", "testcard_blue_btn"}, {"2", "testcard_blue_btn"}, {"6", "testcard_blue_btn"}},
                                {{"3", "testcard_white_btn"}, {"4", "testcard_white_btn"}, {"5", "testcard_blue_btn"}}}));
    EXPECT_EQ(c->testSegmentedForTesting()->titleForSegmentAtIndex(1), "未答(1)");
    EXPECT_FALSE(ui::testing::isVisible(*c->hintViewForTesting()));
    EXPECT_FALSE(ui::testing::isVisible(*c->trainSegmentedForTesting()));
    EXPECT_EQ(c->contentTableVCForTesting()->frame().y(), 104);
    ui::testing::tapBack();
    ui::testing::settle();

    // Every question answered: 未答 is empty; no wrong answer: 答错 is empty.
    c = card(0, {2, 2}, "AA");
    ui::testing::chooseSegment(*c->trainSegmentedForTesting(), 1);
    // An empty filter leaves the table with zero sections, not an empty section.
    EXPECT_EQ(c->contentTableVCForTesting()->numberOfSections(), 0);
    ui::testing::chooseSegment(*c->trainSegmentedForTesting(), 2);
    EXPECT_EQ(c->contentTableVCForTesting()->numberOfSections(), 0);
}

TEST_F(AnswerCardTest, RowsHoldFiveNumbersAndANumberTurnsTheScreen) {
    auto c = card(0, std::vector<int>(11, 0), "AAAAABBBBBB");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->buttonsPerLine(), 5);
    // Row height is 10 + 52 + 10 = 72 for one line of five buttons. A second line starts at 72,
    // giving 72 + 52 + 10 = 134 for style B's six buttons.
    EXPECT_EQ(c->contentTableVCForTesting()->rectForRowAtIndexPath({0, 0}).height(), 72);
    EXPECT_EQ(c->contentTableVCForTesting()->rectForRowAtIndexPath({1, 0}).height(), 134);
    auto cell = ui::testing::cellAt(*c->contentTableVCForTesting(), 0, 1);
    // Section 1 starts at question 6, so its second button is question 7.
    auto seventh = std::dynamic_pointer_cast<ui::Button>(cell->contentView().subviews()[1]);
    EXPECT_EQ(seventh->currentTitle(), "7");
    // Each step along a line is a 52-point button plus a 10-point gap, so the second button starts
    // at x = 72.
    EXPECT_EQ(seventh->frame(), (ui::Rect{72, 10, 52, 52}));
    auto sixth = std::dynamic_pointer_cast<ui::Button>(cell->contentView().subviews()[5]);
    // Index 5 is style B's sixth button, which wraps to x 10 and y 72.
    EXPECT_EQ(sixth->frame(), (ui::Rect{10, 72, 52, 52})) << "the sixth of a style opens a second line";
    // The answering screen is taken before the tap so it can be compared once the card has closed.
    auto exam = screen();
    ui::testing::tap(*seventh);
    ui::testing::settle();
    pagesLoaded();
    // The index is zero-based, so question 7 is index 6.
    EXPECT_EQ(currentIndex(), 6);
    // Pages are 320 points wide, so the scroll offset is 6 × 320.
    EXPECT_EQ(exam->myScrollViewForTesting()->contentOffset().x, 6 * 320);
    EXPECT_EQ(ui::testing::topViewController(), exam) << "the card has closed";
}

}  // namespace
}  // namespace practicetest
