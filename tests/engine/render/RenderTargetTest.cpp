// Render targets, blits, read-back, PNG files and screenshots.
#include "RenderTestSupport.h"

#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"

using namespace engine;
using render_test::Near;

namespace {

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    bool ok = false;
};

Decoded DecodePng(const std::filesystem::path& file) {
    Decoded d;
    int channels = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &d.width, &d.height, &channels, 4);
    if (!data) return d;
    d.rgba.assign(data, data + static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 4);
    stbi_image_free(data);
    d.ok = true;
    return d;
}

class RenderTargets : public render_test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("qh_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        RenderTexture::ClearTemporaryPool();
        RenderFixture::TearDown();
    }

    std::filesystem::path folder_;
};

TEST_F(RenderTargets, CameraDrawsIntoItsTargetAndTheScreenStaysUntouched) {
    RenderTexture* target = DrawIntoTarget(32, 16);
    std::vector<uint8_t> pixels = target->ReadBack();
    ASSERT_EQ(pixels.size(), 32u * 16u * 4u);
    auto at = [&](int x, int y) { return render_test::Rgba{pixels[(y * 32 + x) * 4], pixels[(y * 32 + x) * 4 + 1], pixels[(y * 32 + x) * 4 + 2], 255}; };
    EXPECT_TRUE(Near(at(16, 2), 255, 0, 0)) << at(16, 2);
    EXPECT_TRUE(Near(at(16, 13), 255, 255, 255)) << at(16, 13);
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 0, 0)) << "no camera draws to the screen " << At(0.5f, 0.5f);
}

TEST_F(RenderTargets, BlitAndReadPixelsCopyATarget) {
    RenderTexture* target = DrawIntoTarget(32, 16);
    RenderTexture* copy = RenderTexture::GetTemporary(32, 16, 0);
    Graphics::Blit(target, copy);
    RenderTexture::SetActive(copy);
    Texture image(32, 16);
    image.ReadPixels({0, 0, 32, 16}, 0, 0);
    RenderTexture::SetActive(nullptr);
    RenderTexture::ReleaseTemporary(copy);
    EXPECT_EQ(image.GetPixel(16, 2), Color(1, 0, 0, 1));
    EXPECT_EQ(image.GetPixel(16, 13), Color(1, 1, 1, 1));
    EXPECT_EQ(RenderTexture::GetTemporary(32, 16, 0), copy) << "released targets are reused";
}

TEST_F(RenderTargets, PngKeepsSizeAndPutsTheTopRowFirst) {
    Texture image(3, 2);
    image.SetPixel(0, 1, Color(1, 0, 0, 1));  // top-left
    image.SetPixel(2, 0, Color(0, 0, 1, 1));  // bottom-right
    std::string error;
    std::filesystem::path file = folder_ / "image.png";
    ASSERT_TRUE(WritePng(file, image.width(), image.height(), image.GetPixels(), error)) << error;
    Decoded d = DecodePng(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.rgba[0], 255);
    EXPECT_EQ(d.rgba[2], 0);
    EXPECT_EQ(d.rgba[(1 * 3 + 2) * 4 + 2], 255);

    // And back: a loaded PNG has row 0 at the bottom again.
    Texture loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file, error)) << error;
    EXPECT_EQ(loaded.GetPixel(0, 1), Color(1, 0, 0, 1));
    EXPECT_EQ(loaded.GetPixel(2, 0), Color(0, 0, 1, 1));

    EXPECT_FALSE(WritePng(folder_ / "no" / "such" / "dir.png", 3, 2, image.GetPixels(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(RenderTargets, PngFilesAreTextureAssetsNamedByStem) {
    Texture image(4, 4);
    std::string error;
    ASSERT_TRUE(WritePng(folder_ / "grass_tile.png", 4, 4, image.GetPixels(), error));
    {
        std::ofstream broken(folder_ / "broken.png", std::ios::binary);
        broken << "not an image";
    }
    LogCapture log;
    EXPECT_EQ(AssetDatabase::LoadDirectory(folder_), 1);
    EXPECT_TRUE(log.Contains("broken.png"));
    Texture* texture = AssetDatabase::Load<Texture>("grass_tile");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 4);
}

TEST_F(RenderTargets, ScreenshotSavesTheFramebuffer) {
    MakeCamera(Color(0, 1, 0, 1));
    std::filesystem::path file = folder_ / "shot.png";
    render_->RequestScreenshot(file.string());
    Frames(1);
    EXPECT_TRUE(render_->LastScreenshotWritten());
    Decoded d = DecodePng(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, kWidth);
    EXPECT_EQ(d.height, kHeight);
    EXPECT_EQ(d.rgba[1], 255);
    EXPECT_EQ(d.rgba[0], 0);
}

}  // namespace
