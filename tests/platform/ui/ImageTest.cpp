#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/Paths.h"
#include "platform/ui/Image.h"

TEST(ImageTest, PicturesLoadFromFilesWithTheirScale) {
    os::TempHome home;
    // 4 × 6 × 4 = 96 bytes, four per pixel, every byte 200.
    auto made = ui::Image::fromPixels(4, 6, std::vector<std::uint8_t>(4 * 6 * 4, 200));
    ASSERT_TRUE(made);
    auto png = made->pngData();
    ASSERT_TRUE(png);
    struct Case {
        const char* file;
        double scale;
    };
    for (const Case& c : {Case{"dot.png", 1}, Case{"dot@2x.png", 2}}) {
        std::filesystem::create_directories(os::Paths::tmp());
        auto path = os::Paths::tmp() / c.file;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        auto image = ui::Image::imageWithContentsOfFile(path);
        ASSERT_TRUE(image) << c.file;
        EXPECT_EQ(image->format(), ui::Image::Format::Png);
        EXPECT_EQ(image->pixelWidth(), 4);
        EXPECT_EQ(image->size().height, 6 / c.scale);
        EXPECT_EQ(image->path(), path);
    }
    // A file that does not exist gives an empty result, not a throw.
    EXPECT_FALSE(ui::Image::imageWithContentsOfFile(os::Paths::tmp() / "none.png"));

    // A bundle picture by name, its @2x file found in the "images" folder.
    auto named = ui::Image::imageNamed("category_qita");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->scale(), 2);
    EXPECT_EQ(named->name(), "category_qita");
}
