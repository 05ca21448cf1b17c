#pragma once
// An engine with an offscreen window of kWidth by kHeight pixels and the shipped assets loaded, for tests that
// draw shipped content and read the pixels back; skipped where no GL context can be made.
#include <gtest/gtest.h>

#include "support/EngineFixture.h"
#include "support/OffscreenRenderer.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/render/RenderModule.h"

namespace Velmor::Quenderholt {

template <int Width, int Height>
class OffscreenAssetsFixture : public testing_support::EngineFixture {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    void SetUp() override {
        EngineFixture::SetUp();
        auto offscreen = testing_support::AddOffscreenRenderer(Engine(), kWidth, kHeight);
        if (!offscreen.renderer) GTEST_SKIP() << "no offscreen GL context: " << offscreen.error;
        render_ = offscreen.renderer;
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
    }

    engine::RenderModule* render_ = nullptr;
};

}  // namespace Velmor::Quenderholt
