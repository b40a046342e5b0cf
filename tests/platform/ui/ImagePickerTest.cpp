// The photo picker headless: the checks a chosen file goes through (format, size, decoding,
// EXIF orientation), the picker's screens and what its delegate hears.
#include <gtest/gtest.h>

#include "platform/os/Dispatch.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Testing.h"

namespace t = ui::testing;

namespace {

// A picture whose left half is red and right half blue, so a turn shows in its corners.
ui::Image::Bitmap halves(int w, int h) {
    ui::Image::Bitmap b{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4, 255)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &b.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = x < w / 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < w / 2 ? 0 : 255;
        }
    return b;
}

os::Data jpeg(int w, int h) { return *ui::Image::fromPixels(w, h, halves(w, h).rgba)->jpegData(0.9); }
os::Data png(int w, int h) { return *ui::Image::fromPixels(w, h, halves(w, h).rgba)->pngData(); }

// The JPEG with an APP1 segment naming an EXIF orientation, big- or little-endian.
os::Data withOrientation(os::Data j, int orientation, bool little = false) {
    auto u16 = [&](int v) {
        return little ? os::Data{std::uint8_t(v), std::uint8_t(v >> 8)} : os::Data{std::uint8_t(v >> 8), std::uint8_t(v)};
    };
    os::Data tiff = little ? os::Data{'I', 'I', 42, 0, 8, 0, 0, 0} : os::Data{'M', 'M', 0, 42, 0, 0, 0, 8};
    os::Data entry;
    for (auto part : {u16(1), u16(0x0112), u16(3)}) entry.insert(entry.end(), part.begin(), part.end());
    os::Data count = little ? os::Data{1, 0, 0, 0} : os::Data{0, 0, 0, 1};
    entry.insert(entry.end(), count.begin(), count.end());
    auto value = u16(orientation);
    entry.insert(entry.end(), value.begin(), value.end());
    entry.insert(entry.end(), {0, 0, 0, 0, 0, 0});  // value padding, no next directory
    os::Data seg{'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    seg.insert(seg.end(), entry.begin(), entry.end());
    size_t len = seg.size() + 2;
    os::Data app1{0xFF, 0xE1, std::uint8_t(len >> 8), std::uint8_t(len)};
    app1.insert(app1.end(), seg.begin(), seg.end());
    j.insert(j.begin() + 2, app1.begin(), app1.end());
    return j;
}

// A PNG header claiming a size, followed by nothing that decodes.
os::Data claimedPng(std::uint32_t w, std::uint32_t h) {
    os::Data d{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) d.push_back(std::uint8_t(v >> s));
    d.resize(d.size() + 64, 0);
    return d;
}

// Red at the top-left corner of the decoded picture.
bool redTopLeft(const ui::Image::Bitmap& b) { return b.rgba[0] > 200 && b.rgba[2] < 60; }

// The mean difference of two pictures' bytes.
double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

struct PickLog : ui::ImagePickerControllerDelegate {
    std::vector<ui::ImagePickerMediaInfo> picked;
    int cancels = 0;
    void didFinishPickingMediaWithInfo(ui::ImagePickerController& p, const ui::ImagePickerMediaInfo& info) override {
        picked.push_back(info);
        p.dismissViewControllerAnimated(true);
    }
    void imagePickerControllerDidCancel(ui::ImagePickerController& p) override {
        ++cancels;
        p.dismissViewControllerAnimated(true);
    }
};

class ImagePickerTest : public ::testing::Test {
protected:
    t::Environment env;
    std::shared_ptr<ui::ViewController> opener = std::make_shared<ui::ViewController>();
    std::shared_ptr<PickLog> log = std::make_shared<PickLog>();
    std::shared_ptr<ui::ImagePickerController> picker;

    void SetUp() override { env.show(opener); }
    void TearDown() override { ui::AlertView::forgetAllShown(); }

    void present(bool editing = true) {
        picker = std::make_shared<ui::ImagePickerController>();
        picker->setSourceType(ui::ImagePickerControllerSourceType::SavedPhotosAlbum);
        picker->setAllowsEditing(editing);
        picker->setDelegate(log);
        opener->presentViewController(picker, true);
        t::settle();
    }
    // The picker's worker ends and the main thread takes its result in.
    static void finishWork() {
        os::dispatch::waitForGlobalIdle();
        t::pump();
        t::settle();
    }
};

}  // namespace

TEST_F(ImagePickerTest, AChosenFileIsCheckedBeforeItIsDecoded) {
    ui::Image::Limits limits{8192, 24'000'000};
    auto good = jpeg(40, 30);
    auto truncated = good;
    truncated.resize(truncated.size() / 2);
    auto gif = os::Data{'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0, 0, 0};
    struct Case {
        const char* name;
        os::Data bytes;
        bool decodes;
        int width = 0, height = 0;
    };
    const std::vector<Case> cases = {
        {.name = "a JPEG", .bytes = good, .decodes = true, .width = 40, .height = 30},
        {.name = "a PNG", .bytes = png(17, 9), .decodes = true, .width = 17, .height = 9},
        {.name = "a JPEG turned a quarter", .bytes = withOrientation(good, 6), .decodes = true, .width = 30, .height = 40},
        {.name = "a JPEG past an eighth of the preview",
         .bytes = withOrientation(jpeg(400, 104), 3),
         .decodes = true,
         .width = 400,
         .height = 104},
        {.name = "little-endian EXIF", .bytes = withOrientation(good, 8, true), .decodes = true, .width = 30, .height = 40},
        {.name = "an orientation past 8", .bytes = withOrientation(good, 9), .decodes = true, .width = 40, .height = 30},
        {.name = "a GIF", .bytes = gif, .decodes = false},
        {.name = "a JPEG cut in half", .bytes = truncated, .decodes = false},
        {.name = "no picture at all", .bytes = os::Data(100, 'x'), .decodes = false},
        {.name = "nothing", .bytes = {}, .decodes = false},
        {.name = "a side past 8192", .bytes = claimedPng(8193, 10), .decodes = false},
        {.name = "more than 24 Mpx", .bytes = claimedPng(6000, 4001), .decodes = false},
        {.name = "a header that does not decode", .bytes = claimedPng(64, 64), .decodes = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = ui::Image::decodeUpright(c.bytes, limits);
        ASSERT_EQ(b.has_value(), c.decodes);
        // The picker's preview goes through the same checks, decoded at a smaller scale.
        ui::Image::Header whole;
        auto small = ui::Image::decodeUprightScaled(c.bytes, limits, 20, &whole);
        ASSERT_EQ(small.has_value(), c.decodes);
        if (!b) continue;
        EXPECT_EQ(b->width, c.width);
        EXPECT_EQ(b->height, c.height);
        EXPECT_EQ(b->rgba.size(), size_t(c.width) * c.height * 4);
        EXPECT_EQ(whole.width, c.width);
        EXPECT_EQ(whole.height, c.height);
        // The whole picture upright, at most 20 pixels a side: the full decode brought to that size.
        EXPECT_LE(std::max(small->width, small->height), 20);
        EXPECT_NEAR(small->height, double(small->width) * c.height / c.width, 1.0);
        auto expected = ui::Image::fromPixels(b->width, b->height, b->rgba)
                            ->scaledToSize({double(small->width), double(small->height)})
                            ->rgba();
        EXPECT_LT(meanDifference(small->rgba, *expected), 8);
        // Room for the whole picture: the same pixels as the full decode.
        EXPECT_EQ(ui::Image::decodeUprightScaled(c.bytes, limits, 8192)->rgba, b->rgba);
    }
}

TEST_F(ImagePickerTest, OrientationsTurnThePictureUpright) {
    // The stored picture is red left, blue right; each orientation says how to show it.
    struct Case {
        int orientation;
        bool swapsSides;
        bool redTopLeft;
    };
    for (const Case& c : {Case{1, false, true}, Case{2, false, false}, Case{3, false, false}, Case{4, false, true},
                          Case{5, true, true}, Case{6, true, true}, Case{7, true, false}, Case{8, true, false}}) {
        SCOPED_TRACE(c.orientation);
        auto b = ui::Image::orient(halves(6, 4), c.orientation);
        EXPECT_EQ(b.width, c.swapsSides ? 4 : 6);
        EXPECT_EQ(redTopLeft(b), c.redTopLeft);
        EXPECT_EQ(ui::Image::exifOrientation(withOrientation(jpeg(8, 8), c.orientation)), c.orientation);
    }
    // EXIF that lies about its offsets is read as no orientation, never past the data.
    auto j = withOrientation(jpeg(8, 8), 6);
    struct Lie {
        const char* name;
        size_t at;
        std::uint8_t value;
    };
    for (const Lie& lie : {Lie{"a directory past the segment", 19, 0xFF}, Lie{"a segment past the data", 4, 0xFF},
                           Lie{"a segment too short for its directory", 5, 10}, Lie{"no byte order", 12, 'X'}}) {
        SCOPED_TRACE(lie.name);
        auto broken = j;
        broken[lie.at] = lie.value;
        EXPECT_EQ(ui::Image::exifOrientation(broken), 1);
    }

    // Shrinking averages whole blocks, the last ones partial.
    auto s = ui::Image::shrink(halves(10, 3), 4);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 1);
    EXPECT_TRUE(redTopLeft(s));
}

TEST_F(ImagePickerTest, ACropIsDecodedFromTheStoredPictureAtTheScaleItNeeds) {
    // Red grows to the right and green downwards, so a square from the wrong place or turned the
    // wrong way shows.
    const int w = 160, h = 96;
    std::vector<std::uint8_t> px(size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            px[(size_t(y) * w + x) * 4] = std::uint8_t(x * 255 / (w - 1));
            px[(size_t(y) * w + x) * 4 + 1] = std::uint8_t(y * 255 / (h - 1));
        }
    const auto stored = *ui::Image::fromPixels(w, h, px)->jpegData(0.95);
    const ui::Image::Limits limits{8192, 24'000'000};
    const ui::Rect square{8, 24, 64, 64};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const auto file = withOrientation(stored, orientation);
        auto upright = ui::Image::decodeUprightCrop(file, limits, {0, 0, 1e4, 1e4}, 1 << 20);
        auto whole = ui::Image::decodeUpright(file, limits);
        ASSERT_TRUE(upright && whole);
        EXPECT_EQ(upright->rgba, whole->rgba);
        auto exact = ui::Image::fromPixels(whole->width, whole->height, whole->rgba)->croppedToRect(square);
        // Room for every pixel: the square as the full decode has it.
        auto full = ui::Image::decodeUprightCrop(file, limits, square, 640);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->width, 64);
        EXPECT_EQ(full->rgba, *exact->rgba());
        // 20 pixels needed: a smaller scale that still gives at least that many.
        auto scaled = ui::Image::decodeUprightCrop(file, limits, square, 20);
        ASSERT_TRUE(scaled);
        EXPECT_GE(std::min(scaled->width, scaled->height), 20);
        EXPECT_LT(scaled->width, 64);
        auto expected = exact->scaledToSize({double(scaled->width), double(scaled->height)})->rgba();
        EXPECT_LT(meanDifference(scaled->rgba, *expected), 6);
    }
    // The same checks as a whole decode: a truncated file gives no square.
    auto cut = stored;
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(ui::Image::decodeUprightCrop(cut, limits, square, 20));
    EXPECT_FALSE(ui::Image::decodeUprightCrop(stored, limits, {500, 500, 10, 10}, 20));
}

TEST_F(ImagePickerTest, OnlyTheLibraryAndSavedPhotosAreOffered) {
    EXPECT_FALSE(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerControllerSourceType::Camera));
    EXPECT_TRUE(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerControllerSourceType::PhotoLibrary));
    EXPECT_TRUE(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerControllerSourceType::SavedPhotosAlbum));
}

TEST_F(ImagePickerTest, APictureIsMovedZoomedAndCropped) {
    // No picker on screen takes no file.
    EXPECT_FALSE(t::pickImage(jpeg(10, 10)));
    present();
    auto chooser = picker->chooserButton();
    ASSERT_TRUE(t::isVisible(*chooser));
    EXPECT_EQ(chooser->currentTitle(), "选择照片");
    EXPECT_TRUE(ui::ImagePickerController::isWaitingForFile(chooser->viewId()));

    // A file that is no picture: the alert, and the picker waits for another.
    ASSERT_TRUE(t::pickImage(os::Data(300, 'x')));
    EXPECT_EQ(t::visibleAlertMessage(), "无法读取该图片");
    t::pressAlertButton("确定");
    EXPECT_FALSE(picker->isEditing());
    EXPECT_TRUE(ui::ImagePickerController::isWaitingForFile(chooser->viewId()));

    // A photo 1600 wide and 1200 high: the frame fills with its middle.
    ASSERT_TRUE(t::pickImage(jpeg(1600, 1200)));
    ASSERT_TRUE(picker->isEditing());
    EXPECT_FALSE(ui::ImagePickerController::isWaitingForFile(chooser->viewId()));
    auto crop = picker->cropView();
    ASSERT_TRUE(t::isVisible(*crop));
    EXPECT_EQ(crop->cropRect(), (ui::Rect{200, 0, 1200, 1200}));

    // Zoomed twice: a square half as wide about the same centre; dragged left as far as it goes.
    t::slide(*picker->zoomSlider(), 2);
    EXPECT_EQ(crop->cropRect(), (ui::Rect{500, 300, 600, 600}));
    t::drag(*crop, {-2000, 0});
    EXPECT_EQ(crop->cropRect(), (ui::Rect{0, 300, 600, 600}));

    t::tap("选取");
    finishWork();
    ASSERT_EQ(log->picked.size(), 1u);
    const auto& info = log->picked[0];
    EXPECT_EQ(info.cropRect, (ui::Rect{0, 300, 600, 600}));
    ASSERT_TRUE(info.editedImage);
    EXPECT_EQ(info.editedImage->pixelWidth(), 600);
    auto px = info.editedImage->rgba();
    ASSERT_TRUE(px);
    EXPECT_GT((*px)[0], 200);  // the red half
    ASSERT_TRUE(info.originalImage);
    EXPECT_EQ(info.originalImage->pixelWidth(), 1600);
    EXPECT_FALSE(picker->presentingViewController());
    // Once the picker has gone its chooser takes nothing.
    EXPECT_FALSE(t::pickImage(jpeg(10, 10)));
}

// On the pad's screen the chooser stands in the middle, and the picture takes the screen's width
// above the zoom and the bar, 选取 at the bar's right end.
TEST_F(ImagePickerTest, OnThePadThePickerLaysOutForItsScreen) {
    env.useScreen(ui::Screen::kPadSize);
    present();
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    EXPECT_EQ(inWindow(*picker->chooserButton()).midX(), 384);
    EXPECT_EQ(inWindow(*t::findByText("从照片中选择一张作为头像")).midX(), 384);
    ASSERT_TRUE(t::pickImage(jpeg(1600, 1200)));
    ASSERT_TRUE(picker->isEditing());
    auto crop = picker->cropView();
    EXPECT_EQ(inWindow(*crop), (ui::Rect{0, 50, 768, 884}));
    EXPECT_EQ(crop->cropRect(), (ui::Rect{200, 0, 1200, 1200})) << "the frame fills with the photo's middle";
    EXPECT_EQ(inWindow(*picker->zoomSlider()), (ui::Rect{40, 942, 688, 23}));
    EXPECT_EQ(inWindow(*t::findByText("选取")).maxX(), 758);
    EXPECT_EQ(inWindow(*t::findByText("移动和缩放")).width(), 768);
    t::tap("选取");
    finishWork();
    ASSERT_EQ(log->picked.size(), 1u);
    EXPECT_EQ(log->picked[0].cropRect, (ui::Rect{200, 0, 1200, 1200}));
}

TEST_F(ImagePickerTest, ACropIsAtMost640PixelsAndTurnedUpright) {
    present();
    // 2000 high and 1000 wide once turned: the frame shows 1000 pixels, scaled to 640.
    ASSERT_TRUE(t::pickImage(withOrientation(jpeg(2000, 1000), 6)));
    ASSERT_TRUE(picker->isEditing());
    EXPECT_EQ(picker->cropView()->cropRect(), (ui::Rect{0, 500, 1000, 1000}));
    t::tap("选取");
    finishWork();
    ASSERT_EQ(log->picked.size(), 1u);
    auto edited = log->picked[0].editedImage;
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->pixelWidth(), 640);
    EXPECT_EQ(edited->pixelHeight(), 640);
}

TEST_F(ImagePickerTest, CancelsComeFromTheButtonAndTheClosedChooser) {
    present();
    t::tap("取消");
    t::settle();
    EXPECT_EQ(log->cancels, 1);
    EXPECT_FALSE(picker->presentingViewController());

    present();
    picker->chooserButton()->chooserCancelled();
    t::settle();
    EXPECT_EQ(log->cancels, 2);

    // On the editing screen "取消" goes back to the chooser, which waits again.
    present();
    ASSERT_TRUE(t::pickImage(png(400, 400)));
    ASSERT_TRUE(picker->isEditing());
    t::tap("取消");
    t::settle();
    EXPECT_FALSE(picker->isEditing());
    EXPECT_EQ(log->cancels, 2);
    EXPECT_TRUE(ui::ImagePickerController::isWaitingForFile(picker->chooserButton()->viewId()));
}

TEST_F(ImagePickerTest, OneFileAtATime) {
    present();
    auto id = picker->chooserButton()->viewId();
    ASSERT_TRUE(ui::ImagePickerController::takeFile(id, jpeg(200, 200)));
    // While the first is checked the picker takes no other.
    EXPECT_FALSE(ui::ImagePickerController::takeFile(id, jpeg(200, 200)));
    finishWork();
    EXPECT_TRUE(picker->isEditing());
    EXPECT_FALSE(ui::ImagePickerController::takeFile(id, jpeg(200, 200)));

    // A file refused before it came (too long) says so on a waiting picker.
    t::tap("取消");
    t::settle();
    ui::ImagePickerController::refuseFile(id);
    t::pump();
    EXPECT_EQ(t::visibleAlertMessage(), "无法读取该图片");
}

TEST_F(ImagePickerTest, WithoutEditingTheFileIsTheResult) {
    present(false);
    ASSERT_TRUE(t::pickImage(png(30, 20)));
    ASSERT_EQ(log->picked.size(), 1u);
    EXPECT_FALSE(log->picked[0].editedImage);
    EXPECT_EQ(log->picked[0].originalImage->pixelWidth(), 30);
}
