// The render-target exporter: the PNG goes into the app's data folder (never the asset folder, which the
// next start would load it from), replaces an older export, keeps the target's size, and an absolute name
// is taken as it stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RenderTextureExporter.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/render/RenderTestSupport.h"

namespace {

namespace fs = std::filesystem;

class Exporter : public render_test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // Stands for the folder the game is given with --data-dir.
        folder_ = fs::temp_directory_path() / ("qh_export_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        engine::Device::SetDataFolder(folder_);
        exporter_ = engine::GameObject::Create("Exporter")->AddComponent<RenderTextureExporter>();
    }
    void TearDown() override {
        fs::remove_all(folder_);
        engine::Device::Reset();
        engine::RenderTexture::ClearTemporaryPool();
        RenderFixture::TearDown();
    }
    fs::path folder_;
    RenderTextureExporter* exporter_ = nullptr;
};

TEST_F(Exporter, WritesTheTargetIntoTheDataFolderNotTheAssets) {
    const fs::path inAssets = fs::path(QH_ASSETS_DIR) / "RenderOutput.png";
    const bool assetsHadOne = fs::exists(inAssets);
    exporter_->targetRenderTexture = DrawIntoTarget(40, 20);
    engine::LogCapture log;
    exporter_->ExportToPNG();
    exporter_->ExportToPNG();  // replaces the file

    const fs::path file = folder_ / "RenderOutput.png";
    EXPECT_EQ(log.CountContaining(file.string()), 2);
    if (!assetsHadOne) {
        EXPECT_FALSE(fs::exists(inAssets));
        fs::remove(inAssets);  // an exporter that wrote there must not leave the picture for the next start
    }
    engine::Texture image;
    std::string error;
    ASSERT_TRUE(image.LoadFromFile(file, error)) << error;
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 20);
    EXPECT_EQ(image.GetPixel(20, 17), engine::Color(1, 1, 1, 1)) << "the top rows hold the white box";
    EXPECT_EQ(image.GetPixel(20, 2), engine::Color(1, 0, 0, 1)) << "the bottom rows the red background";

    const fs::path elsewhere = folder_ / "elsewhere" / "absolute.png";
    fs::create_directories(elsewhere.parent_path());
    exporter_->fileName = elsewhere.string();
    exporter_->ExportToPNG();
    EXPECT_TRUE(fs::exists(elsewhere));
}

TEST_F(Exporter, WithoutATargetOnlyLogs) {
    engine::LogCapture log;
    exporter_->ExportToPNG();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("targetRenderTexture"));
    EXPECT_FALSE(fs::exists(folder_ / "RenderOutput.png"));
}

}  // namespace
