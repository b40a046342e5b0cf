// The practice engine's figures, each against the bank reads it cannot do without, on a
// bank made by the bank maker, both sides measured in the same run:
//  run:  a 100-question run of all seven types built by TestBuilder from its description,
//        against TestDAO reading the same id lists (one read per session, as the builder does);
//  page: one question page's HTML (texts cleaned, picture tokens, one cached picture, the
//        policy and the template) from the question already read, against the same HTML written
//        from the same question with the least string work (BarePage below), byte for byte;
//  quick: quick practice on a 2,000-question chapter, from the reply to the first page's rows
//        (every question built, every row made, the page cut), against the bare read loop
//        (sqlite3, nettle, nlohmann JSON) of the same questions;
//  resume: the resume point written after an answer in a 1,000-question run (its text written
//        from the run, atomically), against os::writeFileAtomically of the same bytes,
//        sides alternating, the ratio the median of the rounds' ratios;
//  open: the answering screen opened headless over a 1,000-question run until its three pages
//        have loaded, against the same over a 10-question run.
// Prints each figure's median, the ratio, the target and whether it was met.
// Usage: bench_practice [--runs N] [--smoke]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BareRead.h"
#include "bench/Stats.h"
#include "core/session/QBHelper.h"
#include "core/store/BaseDAO.h"
#include "core/store/TestDAO.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Value.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Dispatch.h"
#include "platform/os/PropertyList.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Testing.h"
#include "practice/pages/ATestHtmlViewController.h"
#include "practice/pages/PictureFetch.h"
#include "practice/pages/TestPageTemplate.h"
#include "practice/text/PageText.h"
#include "practice/functions/CreateTestsList.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/PracticeRecords.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"
#include "tools/bankmaker/BankWriter.h"
#include "tools/bankmaker/Pictures.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using os::Value;
using bench::bareRead;
using bench::median;

namespace {

// Used twice when the bank is made: in the version entry's time and to encipher each question's
// JSON. Both calls go through .value(), so a failure in either throws bad_optional_access instead
// of writing a bank.
const std::string kKey = "Pr4#mark";

// Wall time of one call of fn on the steady clock, in seconds. Each figure below wraps only the
// work it measures, so set-up outside the lambda is not counted.
template <class Fn>
double seconds(Fn fn) {
    auto began = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// Text of about n bytes, Chinese and Latin mixed, with a little markup, as question texts are.
std::string text(std::mt19937& rng, size_t n) {
    // There are ten pieces and rng() % 10 picks among them. Each piece is whole, so the text
    // reaches at least n bytes and can run one piece over; the Chinese pieces are three bytes a
    // character in UTF-8.
    static const char* pieces[] = {"题目", "阅读", "下列", "<b>选项</b>", "正确", "the ", "answer ", "which ", "句子", "意思"};
    std::string s;
    while (s.size() < n) s += pieces[rng() % 10];
    return s;
}

// Options are named from 'A' upward, so a count of 4 gives A to D and a count of 5 gives A to E,
// each with about 40 bytes of text.
Value options(std::mt19937& rng, int count) {
    Value items = Value::array();
    for (int i = 0; i < count; ++i)
        items.push_back(Value::object({{"Name", std::string(1, static_cast<char>('A' + i))}, {"Text", text(rng, 40)}}));
    return items;
}

// AID and ID are the same value, and the answer is always "B". JDTEST and TKTEST questions are
// made with no options.
Value single(std::mt19937& rng, std::int64_t aid, bool withOptions) {
    Value q = Value::object(
        {{"AID", aid}, {"ID", aid}, {"Title", text(rng, 200)}, {"Answer", "B"}, {"Explain", text(rng, 300)}});
    if (withOptions) q.set("Items", options(rng, 4));
    return q;
}

// Members of a group get IDs aid * 10 + i, so group 2041 holds 20411 to 20413. Each member links
// back to the group's aid under BTestID when the options are shared, and under A3TestID when each
// member has its own.
Value group(std::mt19937& rng, std::int64_t aid, bool sharedOptions) {
    Value items = Value::array();
    for (int i = 1; i <= 3; ++i) {
        Value e = Value::object({{sharedOptions ? "BTestID" : "A3TestID", aid},
                                 {"ID", aid * 10 + i},
                                 {"Title", text(rng, 120)},
                                 {"Answer", "C"},
                                 {"Explain", text(rng, 200)}});
        if (!sharedOptions) e.set("Items", options(rng, 4));
        items.push_back(e);
    }
    // The group's stem goes in FrontTitle, and its members go in Items.
    Value g = Value::object({{"AID", aid}, {"ID", aid}, {"FrontTitle", text(rng, 600)}, {"Items", items}});
    // With shared options, the five options sit once on the group under ChoiseItems instead of on
    // each member.
    if (sharedOptions) g.set("ChoiseItems", options(rng, 5));
    return g;
}

// The page's floor: a practice page of a single-choice question, not a favourite, by day, written
// from the same input with the least string work. What every page shares is cut once: the
// template at its places, the policy's text at its nonce (the fixed handlers' hashes made once),
// the fixed rows. A page then cleans each text once, knows a picture by its file's header (its
// width is all the page needs of it), and appends each piece once into one buffer.
class BarePage {
public:
    // Set-up runs once, before any round is timed, so none of the template or policy cutting
    // counts against the floor.
    explicit BarePage(const std::string& pictureFolder) : folderUrl_(BaseTestHtmlViewController::createWebPath(pictureFolder)) {
        testpage::Parts places;
        for (auto& [name, slot] : kPlaces) places.*slot = name;
        // Each place in Parts holds its own bracketed name, so the filled template shows each
        // place exactly where the real page puts its content.
        const std::string page = testpage::fill(places);  // the script inline, each place its name
        size_t at = 0;
        // Scans every '[' in turn; those that open no known place name are passed over.
        for (size_t open = page.find('['); open != std::string::npos; open = page.find('[', open + 1)) {
            auto place = std::find_if(std::begin(kPlaces), std::end(kPlaces),
                                      [&](const auto& p) { return page.compare(open, p.first.size(), p.first) == 0; });
            if (place == std::end(kPlaces)) continue;  // a bracket of the script
            // Stores the template text since the previous place, then moves past the name. For
            // "ab[Page_Nonce]cd", the piece is "ab" with the nonce slot, and the scan goes on at
            // "cd".
            pieces_.push_back({page.substr(at, open - at), place->second});
            at = open + place->first.size();
        }
        // Whatever follows the last place is appended after every piece.
        tail_ = page.substr(at);

        // NONCEMARK only marks where each page's own nonce will go; the real nonce is given to
        // build.
        web::PagePolicy policy("NONCEMARK");
        for (auto handler : testpage::handlers()) policy.allowInlineHandler(handler);
        for (auto picture : testpage::pictures())
            policy.allowPicture(BaseTestHtmlViewController::bundleBaseURL() + std::string(picture));
        std::string folder = pictureFolder;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        policy.allowPicture(BaseTestHtmlViewController::createWebPath(folder) + "/");
        const std::string meta = policy.metaTag();
        // NONCEMARK is 9 bytes, so from = mark + 9 goes on just past it. For "a NONCEMARK b",
        // meta_ becomes {"a ", " b"}. The last piece is cut at npos, which takes the rest of the
        // text.
        for (size_t from = 0, mark;; from = mark + 9) {
            mark = meta.find("NONCEMARK", from);
            meta_.push_back(meta.substr(from, mark - from));
            if (mark == std::string::npos) break;
        }
    }

    // Writes one page in template order into a single buffer. pictures gets each oversized
    // picture's name and URL, in the same form as the controller's imgDic.
    std::string build(const BaseTestHtmlViewController::PageInput& in, const std::string& nonce,
                      std::map<std::string, std::string>& pictures) const {
        const Questions& q = in.question;
        std::string out;
        // Reserves the tail plus 16 KB, so a page of this size seldom needs to grow the buffer.
        out.reserve(tail_.size() + 16384);
        auto text = [&](const std::optional<std::string>& t) { appendText(out, t, in, pictures); };
        for (const auto& [before, slot] : pieces_) {
            out += before;
            if (slot == &testpage::Parts::policyMeta) {
                // Puts the nonce before every meta piece except the first, which rebuilds the meta
                // element with the nonce wherever NONCEMARK stood.
                for (size_t i = 0; i < meta_.size(); ++i) append(out, i ? nonce : std::string(), meta_[i]);
            } else if (slot == &testpage::Parts::nonce) {
                out += nonce;
            } else if (slot == &testpage::Parts::styleArea) {
                // The font size is rounded to a whole number of pixels, so 18 gives "18px". The
                // style element carries the page nonce too.
                append(out, "<style type=\"text/css\" nonce=\"", nonce,
                       "\">#Description_Area, #FrontTitle_Area, #MainTitle_Area, #Reply_Area, #Explain_Area { font-size: ",
                       std::to_string(static_cast<int>(std::lround(in.fontSize))), "px; }</style>");
            } else if (slot == &testpage::Parts::descriptionArea) {
                append(out, kRowOpen, " <TD class=\"TestStyleExplain\"> ");
                // Only the first question of a session shows its style line; every other page
                // keeps the empty cell.
                if (q.IsFirst) text(q.styleID.value_or("") + "、" + q.Style_Explain.value_or(""));
                append(out, " </TD>", kRowClose);
            } else if (slot == &testpage::Parts::frontTitleArea) {
                append(out, kRowOpen, "<TD class=\"TestContent\">");
                text(q.FrontTitle);
                append(out, "</TD>", kRowClose);
            } else if (slot == &testpage::Parts::mainTitleArea) {
                // Shows the position as number/count followed by "、"; the page input here gives
                // "1/100、".
                append(out, kRowOpen,
                       "<TD class=\"TestMainTitle\"><input type=\"image\" id=\"fav\" width=\"20px\" height=\"20px\" "
                       "src=\"ic_t_fav_false.png\" onclick=\"favClick()\" />",
                       std::to_string(in.number), "/", std::to_string(in.count), "、");
                text(q.MainTitle);
                append(out, "</TD>", kRowClose);
            } else if (slot == &testpage::Parts::replyArea) {
                append(out, kRowOpen, "<TD class=\"TestContent\">");
                // With no ChoiceItems the reply cell stays empty. Each option name is escaped once
                // and used in its id, value, label and two marker images.
                if (q.ChoiceItems)
                    for (const auto& item : *q.ChoiceItems) {
                        const std::string o = pagetext::escapeHtml(item.Name.value_or(""));
                        append(out, "<div class=\"Option\"><input type=\"radio\" id=\"radio_", o, "\" name=\"radiogroup\" value=\"", o,
                               "\" onclick=\"radioReplyClick(this)\" /><label for=\"radio_", o,
                               "\" onclick=\"javascript:void(0)\"> ", o, ".");
                        text(item.Text);
                        append(out, " </label><img name=\"right_", o, "\" src=\"right.png\" style=\"display:none;\" /><img name=\"wrong_",
                               o, "\" src=\"wrong.png\" style=\"display:none;\" /></div>");
                    }
                append(out, "</TD>", kRowClose);
            } else if (slot == &testpage::Parts::explainArea) {
                append(out, "<div class=\"Answer\">", kRowOpen, "<TD class=\"HideAnswer\"> 正确答案: ");
                text(q.Answer);
                out += "\u3000<br/>";
                // A missing Explain still writes the label with no text after it. An empty
                // Explain, or one that is just "略", writes neither.
                if (!q.Explain || (!q.Explain->empty() && *q.Explain != "略")) {
                    out += "解题思路: ";
                    text(q.Explain);
                }
                append(out, " </TD>", kRowClose, "</div>");
            } else if (slot == &testpage::Parts::hiddenAnswerArea) {
                // Unlike the visible answer, which goes through appendText, the hidden answer is
                // escaped only.
                append(out, "<input name=\"test_answer\" type=\"hidden\" value=\"", pagetext::escapeHtml(q.Answer.value_or("")), "\">");
            } else if (slot == &testpage::Parts::belowView) {
                out += kPracticeButtons;
            }  // the mark button: only a test's last page has one
        }
        out += tail_;
        return out;
    }

private:
    using Slot = std::string testpage::Parts::*;
    static constexpr std::pair<std::string_view, Slot> kPlaces[] = {
        {"[Policy_Meta]", &testpage::Parts::policyMeta},
        {"[Page_Nonce]", &testpage::Parts::nonce},
        {"[Style_Area]", &testpage::Parts::styleArea},
        {"[Description_Area]", &testpage::Parts::descriptionArea},
        {"[FrontTitle_Area]", &testpage::Parts::frontTitleArea},
        {"[MainTitle_Area]", &testpage::Parts::mainTitleArea},
        {"[Reply_Area]", &testpage::Parts::replyArea},
        {"[Explain_Area]", &testpage::Parts::explainArea},
        {"[HiddenAnswer_Area]", &testpage::Parts::hiddenAnswerArea},
        {"[belowView]", &testpage::Parts::belowView},
        {"[MarkBtn_Area]", &testpage::Parts::markBtnArea},
    };
    static constexpr const char* kRowOpen =
        "<table width=\"95%\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"3\"><tr>";
    static constexpr const char* kRowClose = "</tr></table>";
    static constexpr const char* kPracticeButtons =
        "<table id=\"belowView\" height=\"64px\" align=\"right\" border=\"0\" cellpadding=\"0\" cellspacing=\"3\"><tr>"
        "<td align=\"center\"><input type=\"image\" name=\"收藏\" id=\"favStrBtn\" src=\"favBtn.png\" height=\"64px\" "
        "width=\"64px\" onclick=\"favClick()\" /></td>"
        "<td align=\"center\"><input type=\"image\" name=\"笔记\" src=\"ic_t_note.png\" height=\"64px\" width=\"64px\" "
        "onclick=\"noteClick(this)\" /></td>"
        "<td align=\"center\"><input type=\"image\" name=\"批阅\" src=\"ic_t_submit2.png\" height=\"64px\" width=\"64px\" "
        "onclick=\"markClick(this)\" /></td></tr></table>";

    // A fold over the comma operator appends each part left to right, with no temporary strings
    // joined in between.
    template <class... Parts>
    static void append(std::string& out, const Parts&... parts) {
        (out.append(parts), ...);
    }

    // A PNG's width in points, from its header: nothing where no such file is.
    static std::optional<double> pngWidth(const std::string& file, std::string_view name) {
        // O_CLOEXEC keeps the descriptor out of any child that starts while the file is open.
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        std::array<unsigned char, 24> head{};
        // 24 bytes cover the 8-byte PNG signature, the first chunk's length and type, then the
        // 4-byte width and 4-byte height of IHDR. A shorter file counts as not a picture.
        const bool read = ::read(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
        ::close(fd);
        // Only bytes 1 to 3 of the signature ("PNG") are checked.
        if (!read || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return std::nullopt;
        // The width is big-endian at bytes 16 to 19. For the 480-pixel chart made below, this
        // gives 480.
        const double pixels = (std::uint32_t(head[16]) << 24) | (std::uint32_t(head[17]) << 16) | (std::uint32_t(head[18]) << 8) | head[19];
        return name.substr(0, name.rfind('.')).ends_with("@2x") ? pixels / 2 : pixels;
    }

    void appendText(std::string& out, const std::optional<std::string>& text, const BaseTestHtmlViewController::PageInput& in,
                    std::map<std::string, std::string>& pictures) const {
        // A missing text writes nothing at all, not even an empty cleaned string.
        if (!text) return;
        const std::string clean = pagetext::cleanMarkup(*text);
        // A text with no '[' can hold no picture token, so it is copied as it is.
        if (clean.find('[') == std::string::npos) {
            out += clean;
            return;
        }
        size_t at = 0;
        for (const auto& t : pagetext::pictureTokens(clean)) {
            // Copies the text between the previous token and this one.
            out.append(clean, at, t.begin - at);
            at = t.end;
            // The token includes its brackets, so "[chart.png]" gives the name "chart.png".
            const std::string name = clean.substr(t.begin + 1, t.end - t.begin - 2);
            // The file is opened only when the name passes isSafeName.
            auto width = pictures::isSafeName(name) ? pngWidth(*in.pictureFolder + "/" + name, name) : std::nullopt;
            // An unsafe name, a missing file or a non-PNG file leaves the token in the page as
            // written.
            if (!width) {
                out.append(clean, t.begin, t.end - t.begin);
                continue;
            }
            const std::string url = folderUrl_ + "/" + os::percentEncode(name);
            // A picture wider than the page is drawn at pageWidth - 40, so a 480-point picture on
            // a 320 page gets width '280' and a click handler. try_emplace keeps the first URL
            // when the same name appears twice.
            if (*width > in.pageWidth) {
                pictures.try_emplace(name, url);
                append(out, "<img name='", pagetext::escapeHtml(name), "' src='", pagetext::escapeHtml(url), "' width='",
                       std::to_string(static_cast<int>(in.pageWidth) - 40), "'  onclick='imageclick(this)'/>");
            } else {
                // A picture that fits the page is shown at its own size and is not recorded in
                // pictures.
                append(out, "<img src='", pagetext::escapeHtml(url), "'></img>");
            }
        }
        // Copies the text after the last token.
        out.append(clean, at, std::string::npos);
    }

    struct Piece {
        std::string before;  // the template's text before the place
        Slot slot;
    };
    // These are kept in template order; build walks them front to back and then adds tail_.
    std::vector<Piece> pieces_;
    std::string tail_;
    std::string folderUrl_;          // the picture folder's file URL
    std::vector<std::string> meta_;  // the policy's meta element, cut at its nonce
};

}  // namespace

int main(int argc, char** argv) {
    // Unless --runs is given, each figure's round count is a multiple of 9.
    int runs = 9;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[i + 1]);
    const bool smoke = bench::smoke(argc, argv);
    // Counted rounds: times per run, one in the smoke run; warm-up rounds: none in the smoke run.
    auto rounds = [&](int times) { return smoke ? 1 : std::max(runs, 1) * times; };
    auto warmUp = [&](int n) { return smoke ? 0 : n; };

    // Both the user defaults and the bank below are written under the temporary home made here.
    os::RunLoop::main().reset(true);
    os::TempHome home;
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "基准"}, {"Value", "benchpractice"}}),
                                                       "saveAppName");

    // 100 records: 40 single, 10 multiple-answer, 10 true-or-false, 4 groups of three sharing a
    // stem, 4 sharing options, 8 translations and 8 fill-ins; 2,000 other questions around them.
    std::mt19937 rng(5);
    bankmaker::Bank bank;
    // The bank has a single version entry, numbered 3.
    bank.versions = {{3, bankmaker::versionTime(kKey, 3, "Kp2xQ").value(), 1}};
    struct Session {
        const char* type;
        const char* idKey;
        int count;
        std::string ids;
    };
    // 40 + 10 + 10 + 4 + 4 + 8 + 8 = 84 stored objects. Each of the 8 groups counts as three
    // records, so they make 40 + 10 + 10 + 12 + 12 + 8 + 8 = 100 records.
    std::vector<Session> sessions = {{"ATEST", "ATestid", 40, ""},   {"XTEST", "XTestid", 10, ""},
                                     {"PDTEST", "PDTestid", 10, ""}, {"A3TEST", "A3Testid", 4, ""},
                                     {"BTEST", "BTestid", 4, ""},    {"JDTEST", "JDTestid", 8, ""},
                                     {"TKTEST", "TKTestid", 8, ""}};
    std::int64_t aid = 1;
    auto add = [&](const Value& object, const char* type) {
        // Every question's JSON is stored enciphered with kKey, so each read pays for the
        // decipher.
        bank.questions.push_back(
            {aid, "g" + std::to_string(aid), type, aid, std::nullopt, 0, bankmaker::encipher(object.toJson(), kKey).value()});
    };
    // ATEST singles with ids 1 to 2000 fill the quick-practice chapter. The session questions
    // follow from 2001, so ATEST's 40 are 2001 to 2040.
    for (; aid <= 2000; ++aid) add(single(rng, aid, true), "ATEST");
    for (auto& s : sessions)
        for (int i = 0; i < s.count; ++i, ++aid) {
            std::string type = s.type;
            Value object = type == "A3TEST"  ? group(rng, aid, false)
                           : type == "BTEST" ? group(rng, aid, true)
                                             : single(rng, aid, type != "JDTEST" && type != "TKTEST");
            add(object, s.type);
            // Builds the comma-separated id list that the paper and TestDAO both read.
            s.ids += (s.ids.empty() ? "" : ",") + std::to_string(aid);
        }
    bank.otherContent = {{1, "Chapter", 1, "ChapterList", R"({"Body":[]})"}};
    bank.chapters = {{1, "一", "v", "<p>handout</p>"}};
    // The bank is written where BaseDAO reads it; if it cannot be written, nothing is measured.
    if (!bankmaker::writeBank(BaseDAO().getDBPath("").value(), bank)) return 1;

    // One session per type, with its ids under the type's own key; the resume record below reuses
    // this paper.
    Value paper = Value::object({{"Sessions", Value::array()}});
    for (const auto& s : sessions)
        paper.member("Sessions")
            .push_back(Value::object({{"Type", s.type}, {"StyleID", 1}, {"Description", "说明"}, {s.idKey, s.ids}}));

    int failures = 0;
    // ---- run
    std::vector<double> built, read;
    const int runRuns = rounds(10), runWarmUp = warmUp(3);
    for (int i = 0; i < runRuns + runWarmUp; ++i) {  // warm-up rounds first, not counted
        size_t records = 0, objects = 0;
        double tb = 0, tr = 0;
        // As the resume comment below says, each side goes first in alternate rounds, so neither
        // always meets a warm cache.
        bench::inTurn(
            i,
            [&] {
                tb = seconds([&] {
                    records = TestBuilder::changeJSonToTestArrayByDB(paper).value_or(TestBuilder::QuestionList{}).size();
                });
            },
            [&] {
                tr = seconds([&] {
                    // The builder reads once per session, so the floor does the same: seven reads,
                    // summed into one figure.
                    for (const auto& s : sessions) objects += TestDAO().getTestListWithType(s.type, s.ids).size();
                });
            });
        // Proves both sides read the full run (100 records against 84 objects). One failure stops
        // this figure.
        if (records != 100 || objects != 84) {
            std::fprintf(stderr, "run %d: %zu records, %zu objects\n", i, records, objects);
            ++failures;
            break;
        }
        if (i >= runWarmUp) {
            built.push_back(tb);
            read.push_back(tr);
        }
    }
    // The ratio is taken between the two medians; the page and resume figures below use the median
    // of per-round ratios instead.
    if (!built.empty())
        std::printf(
            "run of 100 questions, seven types (%d runs, %s): TestBuilder %.3f ms, floor (TestDAO reads) %.3f ms, "
            "ratio %.2f (target <= 1.2: %s)\n",
            runRuns, bench::loadAverage().c_str(), median(built) * 1e3, median(read) * 1e3, median(built) / median(read),
            bench::verdict(median(built) / median(read), 1.2));

    // ---- page: a single question with a cached picture in its title
    std::ofstream(fs::path(QBHelper::imageSavePath().value()) / "chart.png", std::ios::binary)
        << bankmaker::makePng(480, 200, 3);
    // 2001 is the first ATEST question in the sessions, stored with four options.
    std::int64_t pageAid = 2001;
    auto controller = std::make_shared<ATestHtmlViewController>();
    BaseTestHtmlViewController::PageInput in;
    auto list = TestBuilder::changeJSonToTestArrayByDB(Value::object(
        {{"Sessions",
          Value::array({Value::object(
              {{"Type", "ATEST"}, {"StyleID", 1}, {"Description", "说明"}, {"ATestid", std::to_string(pageAid)}})})}}));
    // Without that one question, neither the page nor the open figure can be measured.
    if (!list || list->size() != 1) return 1;
    in.question = *list->front();
    // Putting the chart's token in the title gives every page exactly one picture to find.
    in.question.MainTitle = "见图[chart.png]：" + in.question.MainTitle.value_or("");
    in.number = 1;
    in.count = 100;
    in.position = 0;
    in.fontSize = 18;
    // At 320 wide, the 480-pixel chart is wider than the page, so both sides take the enlarged
    // form and record it (imgDic size 1).
    in.pageWidth = 320;
    in.pictureFolder = QBHelper::imageSavePath();
    in.pictureBaseUrl = "http://127.0.0.1:9/tk_img/imgdir_benchpractice/";

    // Each round's page gets its own nonce, given to both sides (as a page's policy is made with
    // its build): their pages must then be the same bytes.
    const BarePage barePage(*in.pictureFolder);
    std::vector<double> pages, floors;
    const int pageRuns = rounds(50), pageWarmUp = warmUp(5);
    for (int i = 0; i < pageRuns + pageWarmUp; ++i) {
        // Every round gets its own nonce ("n1000000", "n1000001", and so on), so a page cached
        // from an earlier round could not match.
        const std::string nonce = "n" + std::to_string(1000000 + i);
        BaseTestHtmlViewController::PageBuild b;
        b.in = in;
        // The controller's page takes its nonce from this policy, and BarePage is given the same
        // string.
        b.policy = web::PagePolicy(nonce);
        std::map<std::string, std::string> barePictures;
        std::string ours, floor;
        double tp = 0, tf = 0;
        bench::inTurn(
            i, [&] { tp = seconds([&] { ours = controller->loadWebViewHtml(b); }); },
            [&] { tf = seconds([&] { floor = barePage.build(in, nonce, barePictures); }); });
        // The pages must match byte for byte, with the same single picture, or the floor is not
        // measuring the same output.
        if (ours.empty() || ours != floor || b.imgDic.size() != 1 || b.imgDic != barePictures) {
            // Finds the first differing byte. The floor's snippet is clamped because at can lie
            // past the end of the floor.
            const size_t at = std::mismatch(ours.begin(), ours.end(), floor.begin(), floor.end()).first - ours.begin();
            std::fprintf(stderr, "page run %d: %zu against %zu bytes, first unlike at %zu (ours \"%s\", the floor's \"%s\"); %zu and %zu pictures\n",
                         i, ours.size(), floor.size(), at, ours.substr(at, 60).c_str(), floor.substr(std::min(at, floor.size()), 60).c_str(),
                         b.imgDic.size(), barePictures.size());
            ++failures;
            break;
        }
        if (i >= pageWarmUp) {
            pages.push_back(tp);
            floors.push_back(tf);
        }
    }
    if (!pages.empty()) {
        // The median of each round's own ratio, so drift between rounds affects both sides of a
        // ratio alike.
        const double ratio = median(bench::ratios(pages, floors));
        std::printf(
            "one page's HTML with one cached picture (%zu runs, %s): %s ms; floor, the same bytes written from the same "
            "question with the least string work %s ms; ratio %.2f (target <= 1.5: %s)\n",
            pages.size(), bench::loadAverage().c_str(), bench::spread(pages, 1e3, 3).c_str(), bench::spread(floors, 1e3, 3).c_str(),
            ratio, bench::verdict(ratio, 1.5));
    }

    // ---- quick practice: a chapter of the 2,000 single questions
    std::string chapterIds;
    std::vector<std::int64_t> ids;
    for (std::int64_t id = 1; id <= 2000; ++id) {
        chapterIds += (chapterIds.empty() ? "" : ",") + std::to_string(id);
        ids.push_back(id);
    }
    Value chapter = Value::object(
        {{"Sessions", Value::array({Value::object(
                          {{"Type", "ATEST"}, {"StyleID", 1}, {"Description", "说明"}, {"ATestid", chapterIds}})})}});
    const std::string bankPath = BaseDAO().getDBPath("").value();
    std::vector<double> quick, bare;
    // There is one counted round per run and two warm-up rounds, because each round builds all
    // 2,000 questions.
    const int quickRuns = rounds(1), quickWarmUp = warmUp(2);
    for (int i = 0; i < quickRuns + quickWarmUp; ++i) {
        size_t rows = 0, shown = 0, objects = 0;
        double tq = 0, tb = 0;
        bench::inTurn(
            i,
            [&] {
                tq = seconds([&] {
                    auto tests = TestBuilder::changeJSonToTestArrayByDB(chapter).value_or(TestBuilder::QuestionList{});
                    Value::Array all;
                    for (const auto& q : tests) all.push_back(CreateTestsList::analysisListItem(*q));
                    // Only the first page of rows is cut. The check below expects 20 rows on it.
                    auto [first, end] = paging::pageRange(all.size(), 1);
                    Value::Array page(all.begin() + static_cast<std::ptrdiff_t>(first),
                                      all.begin() + static_cast<std::ptrdiff_t>(end));
                    rows = all.size();
                    shown = page.size();
                });
            },
            [&] { tb = seconds([&] { objects = bareRead(bankPath, ids); }); });
        // Every question must become a row, and the bare loop must read all 2,000 objects.
        if (rows != 2000 || shown != 20 || objects != 2000) {
            std::fprintf(stderr, "quick run %d: %zu rows, %zu shown, %zu objects\n", i, rows, shown, objects);
            ++failures;
            break;
        }
        if (i >= quickWarmUp) {
            quick.push_back(tq);
            bare.push_back(tb);
        }
    }
    if (!quick.empty())
        std::printf(
            "quick practice on 2,000 questions to the first page's rows (%d runs): %.3f ms, floor (bare read "
            "loop) %.3f ms, ratio %.2f (target <= 1.5: %s)\n",
            quickRuns, median(quick) * 1e3, median(bare) * 1e3, median(quick) / median(bare),
            bench::verdict(median(quick) / median(bare), 1.5));
    // ---- resume: a 1,000-question run with every other question answered
    std::vector<Questions::Ptr> thousand;
    // Odd-numbered questions get the reply "B", so 500 of the 1,000 are answered.
    for (int i = 0; i < 1000; ++i) {
        auto q = Questions::make();
        q->AllTestID = std::to_string(100000 + i);
        q->type = "ATEST";
        if (i % 2) q->reply = "B";
        thousand.push_back(q);
    }
    // Saved with question 500 as the current one, alongside the paper used for the run figure.
    learning::RecordInput record{ExamMode::Practice, std::string("第一章 一般现在时"), thousand, thousand[500], paper};
    fs::path resumeFile = fs::path(QBHelper::lastLearningRecordSavePath()) / "bench";
    fs::path plainFile = fs::path(QBHelper::lastLearningRecordSavePath()) / "plain";
    std::vector<double> resumes, plains;
    // Unlike the other figures, this count is not cut to one by --smoke.
    const int resumeRuns = std::max(runs, 1) * 10;
    for (int i = 0; i < resumeRuns + 3; ++i) {
        // The bytes ours wrote in the previous round; the floor writes those same bytes to its own
        // file.
        std::string bytes = os::readWholeFile(resumeFile).value_or("");
        double tw = 0, tp = 0;
        auto ours = [&] {
            tw = seconds([&] {
                learning::writeLastLearningRecord(resumeFile, "benchpractice", record, "2014-03-05 10:00:00",
                                                  StudyFunction::ChapterPractice, "qbank");
            });
        };
        auto floor = [&] { tp = seconds([&] { os::writeFileAtomically(plainFile, bytes); }); };
        // Each side first in every other round; the floor writes what ours wrote the round before.
        bench::inTurn(i, ours, floor);
        // Round 0 has no earlier write to copy, so it is neither checked nor counted.
        if (i == 0) continue;  // the floor had no bytes yet
        // Every round saves the same record, so the file must come out byte for byte the same; at
        // least 40 bytes a question, 40,000 in all, shows the whole run was written.
        if (bytes.size() < 1000 * 40 || os::readWholeFile(resumeFile) != bytes) {
            std::fprintf(stderr, "resume run %d: %zu bytes, or not the same\n", i, bytes.size());
            ++failures;
            break;
        }
        // Rounds 1 and 2 are checked but serve as warm-up.
        if (i >= 3) {
            resumes.push_back(tw);
            plains.push_back(tp);
        }
    }
    if (!resumes.empty()) {
        const double ratio = median(bench::ratios(resumes, plains));
        std::vector<double> beyond;
        // What building the text costs on top of the write, round by round.
        for (size_t k = 0; k < resumes.size(); ++k) beyond.push_back(resumes[k] - plains[k]);
        std::printf(
            "resume point of a 1,000-question run (%zu runs, %s): %s ms; floor, writeFileAtomically of its bytes "
            "(fsync of the file and the folder) %s ms; ratio %.2f (target <= 1.5: %s); the text written from the "
            "run, beyond the write: %.3f ms\n",
            resumes.size(), bench::loadAverage().c_str(), bench::spread(resumes, 1e3, 3).c_str(),
            bench::spread(plains, 1e3, 3).c_str(), ratio, ratio <= 1.5 ? "met" : "missed", median(beyond) * 1e3);
    }

    // ---- open: the screen over 1,000 questions and over 10, headless
    ui::testing::Environment env;
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "基准"}, {"Value", "benchpractice"}}),
                                                       "saveAppName");
    // A root screen under the answering screen, so it can be pushed and popped each time.
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    env.show(nav);
    // Every copy has its own AllTestID, from "1" up, so the pager holds n distinct questions of
    // the same content.
    auto open = [&](size_t n) {
        std::vector<Questions::Ptr> questions;
        for (size_t i = 0; i < n; ++i) {
            auto q = Questions::make();
            *q = *list->front();
            q->AllTestID = std::to_string(i + 1);
            q->Style_Explain = "说明";
            questions.push_back(q);
        }
        auto vc = std::make_shared<ExammingViewController>();
        vc->setUp({.testPager = std::make_shared<TestPager>(questions)});
        return seconds([&] {
            nav->pushViewController(vc, false);
            // Waits until no pages are left loading and the first HUD is gone. The pop, the wait
            // for idle and the pump are inside the timing, so closing the screen is counted too.
            os::RunLoop::main().runUntil([&] { return vc->loadNumberForTesting() == 0 && !vc->isFirstHud(); }, 10);
            nav->popViewControllerAnimated(false);
            os::dispatch::waitForGlobalIdle();
            ui::testing::pump();
        });
    };
    std::vector<double> big, small;
    const int openRuns = rounds(5), openWarmUp = warmUp(2);
    // The 1,000-question and 10-question runs alternate which goes first, as in the other figures.
    for (int i = 0; i < openRuns + openWarmUp; ++i) {
        double tb = 0, ts = 0;
        bench::inTurn(
            i, [&] { tb = open(1000); }, [&] { ts = open(10); });
        if (i >= openWarmUp) {
            big.push_back(tb);
            small.push_back(ts);
        }
    }
    // This figure is printed even with no counted rounds. With --smoke, rounds(5) still gives one.
    std::printf(
        "opening a 1,000-question run (%d runs): %.3f ms, floor (a 10-question run) %.3f ms, ratio %.2f "
        "(target <= 1.2: %s)\n",
        openRuns, median(big) * 1e3, median(small) * 1e3, median(big) / median(small),
        bench::verdict(median(big) / median(small), 1.2));
    // Any failed check makes the whole bench fail, even when other figures met their targets.
    return failures ? 1 : 0;
}
