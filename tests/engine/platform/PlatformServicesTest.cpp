/*
 * Checks what AddPlatformModules sets up: the modules it adds to an engine and the backends it
 * puts behind the static Preferences, Http, Network, MobileAds and JavaBridge calls. One test
 * follows a preference to disk through the engine's destruction; the other selects the scripted
 * backends and steps an HTTP request frame by frame. Those backends outlive a single test unless
 * cleared, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/AdsSdk.h"
#include "engine/platform/Device.h"
#include "engine/platform/Http.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/Network.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/desktop/DesktopJavaBridge.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedAdsBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/platform/testing/DesktopJavaBridgeProbe.h"

using namespace engine;

namespace {

class PlatformSetUp : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the preferences backend is dropped while
    // its folder still exists.
    void TearDown() override {
        Preferences::SetBackend(nullptr);
        Http::SetBackend(nullptr);
        Network::SetBackend(nullptr);
        JavaBridge::SetBackend(nullptr);
        MobileAds::Reset();
        Device::Reset();
    }
    static std::unique_ptr<Engine> MakeEngine() {
        EngineOptions options;
        options.clock = std::make_unique<ManualClock>();
        return std::make_unique<Engine>(std::move(options));
    }
    testing_support::TempFolder folder_;
    LogCapture log_;
};

TEST_F(PlatformSetUp, DesktopStoresPreferencesInTheDataFolderAndSavesThemAtStop) {
    {
        auto engine = MakeEngine();
        PlatformOptions options;
        options.dataFolder = folder_.Path();
        AddPlatformModules(*engine, options);
        EXPECT_EQ(Device::DataFolder(), folder_.Path());
        EXPECT_TRUE(engine->GetModule<HttpModule>());
        EXPECT_TRUE(engine->GetModule<AdsSdkModule>());
        EXPECT_TRUE(engine->GetModule<FramePacer>());
        EXPECT_TRUE(DesktopJavaBridgeProbe::IsInstalled());
        Preferences::SetInt("Quenderholt_UnlockedLevel", 4);
    }  // the engine stops: the preferences are saved
    // Drops the live store first, so the value found below must come from the file. The test never
    // calls Save itself; leaving the engine's scope is what wrote it.
    Preferences::SetBackend(nullptr);
    auto reopened = SqlitePreferences::Open(folder_.Path() / "preferences.db");
    EXPECT_EQ(reopened->Find("Quenderholt_UnlockedLevel"), PreferenceValue(4));
}

TEST_F(PlatformSetUp, TestBackendsAreScriptable) {
    auto engine = MakeEngine();
    PlatformOptions options;
    options.backends = PlatformBackends::Test;
    options.javaApiLevel = 25;
    options.paceFrames = false;
    AddPlatformModules(*engine, options);
    // The pointer cast gives null for any other backend type, so this checks which class was
    // installed.
    EXPECT_TRUE(dynamic_cast<MemoryPreferences*>(&Preferences::Backend()));
    EXPECT_TRUE(dynamic_cast<ScriptedHttpBackend*>(&Http::Backend()));
    EXPECT_TRUE(dynamic_cast<FixedNetworkBackend*>(&Network::Backend()));
    EXPECT_TRUE(MobileAds::BackendAs<ScriptedAdsBackend>());
    // Follows from paceFrames = false; the desktop test leaves that option alone and does get a
    // pacer.
    EXPECT_FALSE(engine->GetModule<FramePacer>());
    EXPECT_EQ(JavaClass("android.os.Build$VERSION").GetStatic("SDK_INT").AsInt(), 25);

    // The HTTP module completes requests as frames run.
    dynamic_cast<ScriptedHttpBackend&>(Http::Backend()).SetStatus("https://probe.test/generate_204", 204, 1);
    HttpRequest probe = Http::Get("https://probe.test/generate_204", 2);
    engine->Frame();
    EXPECT_FALSE(probe.IsDone());
    engine->Frame();
    EXPECT_TRUE(probe.Succeeded());
}

}  // namespace
