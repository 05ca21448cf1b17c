// Render targets, blits, read-back, PNG files and screenshots.
#include "RenderTestSupport.h"

#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

using namespace engine;
using render_test::Near;

namespace {

// On failure ok stays false and rgba stays empty, so tests assert ok before they index into rgba.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    bool ok = false;
};

Decoded DecodePng(const std::filesystem::path& file) {
    Decoded d;
    int channels = 0;
    // The last argument makes the decoder return four channels whatever the file stores, which the
    // size sum and the tests' byte offsets count on.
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
        // The test's name is part of the path, so two tests of this fixture never share a folder
        // within a run.
        folder_ = std::filesystem::temp_directory_path() /
                  ("qh_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        // Released temporaries stay in a pool that outlives the test body, so it is emptied before
        // the base fixture tears down.
        RenderTexture::ClearTemporaryPool();
        RenderFixture::TearDown();
    }

    std::filesystem::path folder_;
};

TEST_F(RenderTargets, CameraDrawsIntoItsTargetAndTheScreenStaysUntouched) {
    RenderTexture* target = DrawIntoTarget(32, 16);
    // The rows start at the bottom: row 2 of 16 lies in the red lower half, row 13 in the white
    // box.
    std::vector<uint8_t> pixels = target->ReadBack();
    ASSERT_EQ(pixels.size(), 32u * 16u * 4u);
    // Example: at(16, 2) starts at byte (2 * 32 + 16) * 4 = 320. Alpha is filled in as 255, and
    // Near doesn't compare it.
    auto at = [&](int x, int y) { return render_test::Rgba{pixels[(y * 32 + x) * 4], pixels[(y * 32 + x) * 4 + 1], pixels[(y * 32 + x) * 4 + 2], 255}; };
    EXPECT_TRUE(Near(at(16, 2), 255, 0, 0)) << at(16, 2);
    EXPECT_TRUE(Near(at(16, 13), 255, 255, 255)) << at(16, 13);
    EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 0, 0)) << "no camera draws to the screen " << At(0.5f, 0.5f);
}

TEST_F(RenderTargets, BlitAndReadPixelsCopyATarget) {
    RenderTexture* target = DrawIntoTarget(32, 16);
    RenderTexture* copy = RenderTexture::GetTemporary(32, 16, 0);
    Graphics::Blit(target, copy);
    // ReadPixels takes its pixels from the active target, so copy is made active first, and it is
    // let go again before it returns to the pool.
    RenderTexture::SetActive(copy);
    Texture image(32, 16);
    image.ReadPixels({0, 0, 32, 16}, 0, 0);
    RenderTexture::SetActive(nullptr);
    RenderTexture::ReleaseTemporary(copy);
    EXPECT_EQ(image.GetPixel(16, 2), Color(1, 0, 0, 1));
    EXPECT_EQ(image.GetPixel(16, 13), Color(1, 1, 1, 1));
    // The arguments match those of the released target, so the pool hands out the same object
    // rather than a new one.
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
    // Row 1, column 2 of the file, third byte: (3 + 2) * 4 + 2 = 22, the blue of the pixel set at
    // (2, 0).
    EXPECT_EQ(d.rgba[(1 * 3 + 2) * 4 + 2], 255);

    // And back: a loaded PNG has row 0 at the bottom again.
    Texture loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file, error)) << error;
    EXPECT_EQ(loaded.GetPixel(0, 1), Color(1, 0, 0, 1));
    EXPECT_EQ(loaded.GetPixel(2, 0), Color(0, 0, 1, 1));

    // WritePng doesn't create missing parent folders; it returns false and fills in error.
    EXPECT_FALSE(WritePng(folder_ / "no" / "such" / "dir.png", 3, 2, image.GetPixels(), error));
    EXPECT_FALSE(error.empty());
}

TEST(TextureFiles, AnImageTooLargeForATextureOrWithoutPixelsIsRefused) {
    // An uncompressed true-colour image file: its 18-byte header, then two pixels where it claims many more.
    auto image = [](uint16_t width, uint16_t height) {
        // Twelve fixed bytes, two for each side and the two that open the tail make 18; six bytes
        // of pixels follow. Sides are stored low byte first, so 16000 (0x3E80) becomes 0x80, 0x3E.
        std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (uint16_t side : {width, height}) {
            bytes.push_back(static_cast<uint8_t>(side));
            bytes.push_back(static_cast<uint8_t>(side >> 8));
        }
        bytes.insert(bytes.end(), {24, 0, 255, 0, 0, 0, 255, 0});
        return bytes;
    };
    struct Case {
        uint16_t width, height;
        const char* error;  // null: it loads
    };
    // The second case has few pixels but one side over the limit, so the limit holds per side and
    // not by area. The third matches its pixel data and shows that the header itself is accepted.
    const Case cases[] = {
        {16000, 16000, "the image is 16000 x 16000 pixels; a texture is at most 4096 on a side"},
        {5000, 1, "the image is 5000 x 1 pixels; a texture is at most 4096 on a side"},
        {2, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Texture texture;
        std::string error;
        std::vector<uint8_t> bytes = image(c.width, c.height);
        EXPECT_EQ(texture.LoadFromMemory(bytes.data(), bytes.size(), error), c.error == nullptr);
        if (c.error) EXPECT_EQ(error, c.error);
        else EXPECT_EQ(texture.width(), 2);
    }

    // A grey-map file may declare a width of zero, and the decoder hands back an empty image.
    const std::string empty = "P5\n0 5\n255\n";
    Texture texture;
    std::string error;
    EXPECT_FALSE(texture.LoadFromMemory(reinterpret_cast<const uint8_t*>(empty.data()), empty.size(), error));
    EXPECT_EQ(error, "the image is 0 x 5 pixels: it has none");
}

// A chunk that claims more bytes than the file holds (found by fuzzing: the decoder reserved the claimed size,
// up to 2 GB, for a file of a few bytes) is refused before decoding; the same file intact loads.
TEST(TextureFiles, APngChunkRunningPastTheFileIsRefused) {
    std::ifstream in(std::string(QH_TEST_FIXTURES_DIR) + "/../fuzz/corpus/png/rgba8_4x4.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    Texture intact;
    std::string error;
    // Loading the untouched bytes first shows that the refusal below comes from the four changed
    // bytes alone.
    ASSERT_TRUE(intact.LoadFromMemory(bytes.data(), bytes.size(), error)) << error;
    // The chunk after the 8-byte signature and the 25-byte header chunk claims 2 GB.
    bytes[33] = 0x7F;
    // The length is stored high byte first, so bytes 33 to 36 now read 0x7FFFFFFF, which is
    // 2147483647.
    bytes[34] = bytes[35] = bytes[36] = 0xFF;
    Texture damaged;
    EXPECT_FALSE(damaged.LoadFromMemory(bytes.data(), bytes.size(), error));
    EXPECT_EQ(error, "the PNG file is cut short or damaged (a chunk runs past its end)");
}

TEST(TextureFiles, SixteenBitGreyMapsLoadTheirOwnPixels) {
    // 3 x 5 samples of 16 bits (the maximum is above 255); sample i has i * 16 in both bytes.
    std::string file = "P5\n3 5\n65535\n";
    // Both bytes are equal, so byte order doesn't matter. The largest value is 14 * 16 = 224,
    // which still fits in a byte.
    for (int i = 0; i < 15; ++i) file += std::string(2, static_cast<char>(i * 16));
    Texture texture;
    std::string error;
    ASSERT_TRUE(texture.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), error)) << error;
    ASSERT_EQ(texture.width(), 3);
    ASSERT_EQ(texture.height(), 5);
    for (int i = 0; i < 15; ++i) {
        // Two equal bytes v make the sample v * 257, and 65535 is 255 * 257, so its brightness is
        // v / 255.
        const float grey = static_cast<float>(i * 16) / 255.0f;
        EXPECT_EQ(texture.GetPixel(i % 3, 4 - i / 3), Color(grey, grey, grey, 1)) << i;  // the file's top row first
    }
}

TEST_F(RenderTargets, PngFilesAreTextureAssetsNamedByStem) {
    Texture image(4, 4);
    std::string error;
    ASSERT_TRUE(WritePng(folder_ / "grass_tile.png", 4, 4, image.GetPixels(), error));
    {
        // The inner scope closes the stream, so the bytes are written out before the folder is
        // loaded.
        std::ofstream broken(folder_ / "broken.png", std::ios::binary);
        broken << "not an image";
    }
    LogCapture log;
    // The result counts the files that failed: broken.png is logged and skipped, and the valid
    // image beside it still loads.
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
    // The request is carried out while a frame runs, so the file is looked for after one.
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
