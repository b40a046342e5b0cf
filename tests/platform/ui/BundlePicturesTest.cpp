// The pictures the build renders into the bundle: every name a screen asks for loads, at the
// size in points the screen lays it out and sharp on a 2x screen, and each picture with two
// forms (normal and highlighted, off and on) shows two different drawings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/Bundle.h"
#include "platform/ui/Image.h"

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Picture {
    std::string name;
    // The size the screens lay the picture out at, not its pixel count.
    double width, height;  // points
};

// Builds the two forms of one picture from a shared stem and two suffixes, at one size.
std::vector<Picture> twoForms(const std::string& stem, const char* first, const char* second, double w, double h) {
    return {{stem + first, w, h}, {stem + second, w, h}};
}

// The canon_ pictures come as _up and _down at 94 by 78 points; the even_ ones have a bare first
// form and a _down form at 24 by 24; the four tab pictures carry @2x in the names asked for.
std::vector<std::pair<Picture, Picture>> pairs() {
    std::vector<std::pair<Picture, Picture>> out;
    auto add = [&](const std::vector<Picture>& two) { out.emplace_back(two[0], two[1]); };
    for (const char* p : {"section_exercise", "simulate_exam", "examgride", "random_exercise", "fast_learning", "myfav",
                          "errorredo", "learning_records", "test_chart", "findtest", "analy", "note", "examinfo", "freevideo",
                          "videoteaching", "dictionary", "lecture_teach", "test_yati"})
        add(twoForms(std::string("canon_") + p, "_up", "_down", 94, 78));
    for (const char* p : {"selectsubject", "setting", "searchtest", "feedback", "softshare", "checkupdate", "aboutsoft"})
        add(twoForms(std::string("even_") + p, "", "_down", 24, 24));
    for (const char* p : {"homepage", "chapter", "exam", "more"}) add(twoForms(p, "_up@2x", "_down@2x", 30, 30));
    // more_up@2x is paired with its marked variant as well as with more_down@2x.
    add({{"more_up@2x", 30, 30}, {"more_up_new@2x", 30, 30}});
    add(twoForms("btn_favdict", "_up.png", "_down.png", 25, 25));
    add(twoForms("word_choose", "_up.png", "_down.png", 25, 25));
    add(twoForms("login_switch", "_off", "_on", 20, 20));
    // The question page's (its HTML sets their size: the files are at twice it, scale 1).
    add({{"ic_t_fav_false.png", 40, 40}, {"ic_t_fav_true.png", 40, 40}});
    add({{"ic_t_analysis.png", 40, 40}, {"ic_t_analysis_s.png", 40, 40}});
    add({{"favBtn.png", 128, 128}, {"favCancelBtn.png", 128, 128}});
    add({{"testpass", 100, 100}, {"testnopass", 100, 100}});
    add({{"right.png", 36, 36}, {"wrong.png", 36, 36}});
    return out;
}

// Pictures with a single form, checked only for loading, format and size.
std::vector<Picture> singles() {
    return {{"newContent.png", 30, 20},
            {"even_item_background", 2, 44},
            {"even_cellbackground", 2, 44},
            {"even_item_split", 2, 2},
            {"barButtonItem_50", 50, 30},
            {"barButtonItem_70", 75, 30},
            {"defalut_userheader", 80, 80},
            {"center_data", 35, 28},
            {"center_safety", 35, 28},
            {"center_message", 35, 28},
            {"center_down", 20, 20},
            {"center_delect", 30, 30},
            {"center_topbluegrey", 280, 15},
            {"center_noinform", 320, 480},
            {"center_nofeedback", 320, 480},
            {"center_up", 20, 20},
            {"feedback_delect", 40, 40},
            {"ic_Notenot_bg", 300, 48},
            {"ic_t_submit", 40, 40},
            {"ic_t_wrongredo", 40, 40},
            {"testcard_white_btn", 52, 52},
            {"testcard_blue_btn", 52, 52},
            {"testcard_green_btn", 52, 52},
            {"testcard_red_btn", 52, 52},
            {"testcard_text_background", 30, 30},
            {"testcard_line", 14, 14},
            {"word_read.png", 25, 25},
            {"ic_t_note.png", 128, 128},
            {"ic_chongzuo.png", 128, 128},
            {"ic_t_submit2.png", 128, 128}};
}

void expectLoads(const Picture& p) {
    auto image = ui::Image::imageNamed(p.name);
    ASSERT_TRUE(image) << p.name << " is not in the bundle";
    EXPECT_EQ(image->format(), ui::Image::Format::Png) << p.name;
    // A name with ".png" outside images/ is the question page's: pixels the page halves.
    bool pagePicture = image->path().parent_path() == os::Bundle::resourcePath();
    EXPECT_EQ(image->scale(), pagePicture ? 1 : 2) << p.name;
    // Widths and heights are compared exactly, so a size off by a fraction of a point fails.
    EXPECT_EQ(image->size().width, p.width) << p.name;
    EXPECT_EQ(image->size().height, p.height) << p.name;
}

}  // namespace

TEST(BundlePicturesTest, EveryNamedPictureIsRenderedAtItsSize) {
    for (const auto& p : singles()) expectLoads(p);
    for (const auto& [a, b] : pairs()) {
        expectLoads(a);
        expectLoads(b);
    }
}

TEST(BundlePicturesTest, BothFormsOfAPictureDiffer) {
    for (const auto& [a, b] : pairs()) {
        auto first = ui::Image::imageNamed(a.name), second = ui::Image::imageNamed(b.name);
        ASSERT_TRUE(first && second) << a.name << " / " << b.name;
        // Comparing the files' bytes catches a second form that is a copy of the first.
        EXPECT_NE(bytesOf(first->path()), bytesOf(second->path())) << a.name << " and " << b.name << " are one drawing";
    }
}

TEST(BundlePicturesTest, TheBundleHoldsTheDictionaryNotItsWordList) {
    // The dictionary ships as english.db, and its word list english.tsv must not be in the bundle.
    EXPECT_TRUE(std::filesystem::is_regular_file(os::Bundle::resourcePath() / "english.db"));
    EXPECT_FALSE(std::filesystem::exists(os::Bundle::resourcePath() / "english.tsv"));
}
