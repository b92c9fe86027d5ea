// Sprites read from PNG files: the header is checked when the sprite loads, the pixels arrive when
// they are first asked for (the first draw), and a file broken past its header draws clear.

#include <gtest/gtest.h>

#include "engine/core/asset_registry.h"
#include "engine/core/log_capture.h"
#include "engine_fixture.h"
#include "platform/rendering.h"

namespace {

class SpriteTest : public EngineFixture {
protected:
    SpriteTest() { config.assetsDir = FixturesDir() / "fixtures" / "render"; }
    std::shared_ptr<Sprite> Load(const std::string& name, std::string& error) {
        return std::static_pointer_cast<Sprite>(AssetRegistry::Load(Sprite::ASSET_KIND, name, error));
    }
};

TEST_F(SpriteTest, PixelsAreTheFilesRowsFromTheTop) {
    std::string error;
    std::shared_ptr<Sprite> sprite = Load("Stripes", error);
    ASSERT_TRUE(sprite) << error;
    EXPECT_EQ(sprite->width, 5);
    EXPECT_EQ(sprite->height, 3);
    // Stripes.png holds (40x+10, 80y+5, 37xy mod 256, 255-20x) at column x, row y from the top.
    std::vector<uint8_t> expected;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int v : {40 * x + 10, 80 * y + 5, (x * y * 37) % 256, 255 - 20 * x})
                expected.push_back(static_cast<uint8_t>(v));
    EXPECT_EQ(sprite->Pixels(), expected);
    EXPECT_EQ(sprite->Pixels(), expected) << "a second call gives the same rows";
    EXPECT_EQ(LogCapture::Count("Stripes"), 0);
}

TEST_F(SpriteTest, BrokenFilesAreReportedWhereTheyAreFound) {
    std::string error;
    EXPECT_FALSE(Load("NotAPicture", error)) << "a file that is no PNG fails the load";
    EXPECT_NE(error.find("sprites/NotAPicture.png: expected a readable PNG"), std::string::npos) << error;

    // A good header over cut-short data loads; its pixels come out clear, with one warning.
    error.clear();
    std::shared_ptr<Sprite> cut = Load("CutShort", error);
    ASSERT_TRUE(cut) << error;
    EXPECT_EQ(LogCapture::Count("CutShort"), 0) << "nothing is decoded before the pixels are asked for";
    EXPECT_EQ(cut->Pixels(), std::vector<uint8_t>(5 * 3 * 4, 0));
    cut->Pixels();
    EXPECT_EQ(LogCapture::Count("sprites/CutShort.png: expected a readable PNG"), 1);
}

}  // namespace
