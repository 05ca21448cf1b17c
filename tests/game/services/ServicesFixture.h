#pragma once
// A headless engine for the game's services: a fresh save store on a memory "disk" the test can inspect,
// log lines captured, and the services' static state back to a fresh run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <random>
#include <string>

#include "AudioManager.h"
#include "GameMessage.h"
#include "GameSetting.h"
#include "GameSettingsManager.h"
#include "SaveController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Device.h"
#include "engine/platform/Http.h"
#include "engine/platform/Network.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"
#include "engine/platform/testing/TestDeviceBackend.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::testing {

class ServicesFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        engine::AssetDatabase::Clear();
        GameTestHooks::ResetSaveController();
        disk_ = std::make_shared<engine::MemoryPreferencesDisk>();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>(disk_));
        auto device = std::make_unique<engine::TestDeviceBackend>();
        device_ = device.get();
        engine::Device::SetBackend(std::move(device));
        // No test reaches the internet: a probe that nobody answered times out at once.
        engine::Http::SetBackend(std::make_unique<engine::ScriptedHttpBackend>());
        engine::Network::SetBackend(std::make_unique<engine::FixedNetworkBackend>());
        log_ = std::make_unique<engine::LogCapture>();
        EngineFixture::SetUp();
        // The engine starts (and runs its start-up hooks) before its first frame; start it now, with no
        // assets loaded, and take away the services the hooks spawned, so each test builds its own.
        Engine().Start(-1);
        RemoveAutoSpawnedServices();
        log_->Clear();
    }
    static void RemoveAutoSpawnedServices() {
        if (auto* manager = GameSettingsManager::Instance()) engine::DestroyImmediate(manager->gameObject());
        if (auto* audio = AudioManager::Instance()) engine::DestroyImmediate(audio->gameObject());
    }
    void TearDown() override {
        EngineFixture::TearDown();
        log_.reset();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
        engine::Device::Reset();
        engine::Http::SetBackend(nullptr);
        engine::Network::SetBackend(nullptr);
        // What a frozen game leaves behind must not reach the next test.
        engine::Time::setTimeScale(1.0f);
        engine::AudioListener::SetPause(false);
    }

    // Loads a GameSetting from JSON fields ("" for all defaults); fails the test on a load error.
    GameSetting* LoadSettings(const std::string& fields, const std::string& name = "Game Settings",
                              const std::string& path = "data/GameSettings.json") {
        std::string json = R"({ "type": "GameSetting", "name": ")" + name + "\"";
        if (!fields.empty()) json += ", " + fields;
        json += " }";
        EXPECT_EQ(engine::AssetDatabase::LoadJson(json, path), 0) << json;
        return engine::AssetDatabase::Load<GameSetting>(name);
    }

    // The value last flushed to the "disk" under `key`, if any.
    // The message overlay with a panel and its two lines.
    GameMessage* MakeOverlay() {
        engine::GameObject* root = engine::CreateUIObject("GameMessage");
        root->SetActive(false);
        auto* message = root->AddComponent<GameMessage>();
        engine::GameObject* panel = engine::CreateUIObject("MessagePanel", root->transform());
        message->messagePanel = panel;
        message->messageText01 = engine::CreateUIObject("Line1", panel->transform())->AddComponent<engine::Text>();
        message->messageText02 = engine::CreateUIObject("Line2", panel->transform())->AddComponent<engine::Text>();
        root->SetActive(true);
        return message;
    }

    const engine::PreferenceValue* OnDisk(const std::string& key) const {
        auto it = disk_->saved.find(key);
        return it == disk_->saved.end() ? nullptr : &it->second;
    }

    engine::LogCapture& Log() { return *log_; }

    std::shared_ptr<engine::MemoryPreferencesDisk> disk_;
    engine::TestDeviceBackend* device_ = nullptr;
    std::unique_ptr<engine::LogCapture> log_;
};

// Loads one shipped asset file from the source tree's assets (on its own: other files there may reference
// assets outside the folder). Returns the number of load errors.
inline int LoadShippedAsset(const std::string& relativePath) {
    std::ifstream in(std::filesystem::path(QH_ASSETS_DIR) / relativePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().empty()) return 1;
    return engine::AssetDatabase::LoadJson(text.str(), relativePath);
}

// A folder under the system's temporary folder, removed with its contents at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("qh-services-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace Velmor::Quenderholt::testing
