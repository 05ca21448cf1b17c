#pragma once
// A headless engine for the ads: the UI and the ads SDK's dispatch run each frame, the network answers
// what the test says, and helpers build the settings, the ads manager, the message overlay and the
// settings manager the ads flow reports to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameMessage.h"
#include "GameSettingsManager.h"
#include "Monetization/Core/AdSettings.h"
#include "Monetization/Core/AdsManager.h"
#include "Monetization/Providers/Dummy/DummyAdController.h"
#include "SceneBootstrapper.h"
#include "engine/core/Input.h"
#include "engine/platform/AdsSdk.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIModule.h"
#include "engine/platform/testing/FixedNetworkBackend.h"
#include "engine/platform/testing/ScriptedAdsBackend.h"
#include "game/services/ServicesFixture.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt::testing {

using Monetization::AdProvider;
using Monetization::AdSettings;
using Monetization::AdsManager;

// Every result a caller got, in order.
struct Answers {
    std::vector<bool> values;
    Monetization::AdResultCallback Callback() {
        return [this](bool result) { values.push_back(result); };
    }
};

class AdsFixture : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        engine::MobileAds::Reset();
        engine::MobileAds::SetBackend(std::make_unique<engine::ScriptedAdsBackend>());
        auto network = std::make_unique<engine::FixedNetworkBackend>();
        network_ = network.get();
        engine::Network::SetBackend(std::move(network));
        engine::Screen::SetSize(1080, 1920);
        engine::Input::Reset();
        Engine().AddModule(std::make_unique<engine::UIModule>());
        Engine().AddModule(std::make_unique<engine::AdsSdkModule>());
        GameTestHooks::ResetSceneBootstrapper();
    }
    void TearDown() override {
        engine::Input::Reset();
        ServicesFixture::TearDown();
        engine::MobileAds::Reset();
        GameTestHooks::ResetSceneBootstrapper();
    }

    // Loads an AdSettings from JSON fields ("" for all defaults).
    AdSettings* MakeSettings(const std::string& fields, const std::string& path = "data/AdsSettings.json") {
        std::string json = R"({ "type": "AdSettings", "name": "AdsSettings")";
        if (!fields.empty()) json += ", " + fields;
        json += " }";
        EXPECT_EQ(engine::AssetDatabase::LoadJson(json, path), 0) << json;
        return engine::AssetDatabase::Load<AdSettings>("AdsSettings");
    }

    // A component as a scene holds it: its settings set before it wakes.
    template <class T>
    T* MakeWithSettings(const char* name, AdSettings* settings) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto* component = go->AddComponent<T>();
        component->SetSettings(settings);
        go->SetActive(true);
        return component;
    }
    AdsManager* MakeManager(AdSettings* settings) { return MakeWithSettings<AdsManager>("AdsManager", settings); }


    // The settings applier with its no-internet texts; no monitor runs unless asked.
    GameSettingsManager* MakeSettingsManager(bool requireNetwork = false) {
        LoadSettings(requireNetwork ? "" : R"("requireNetworkToPlay": false)");
        GameSettingsManager::AutoInitialize();
        return GameSettingsManager::Instance();
    }

    bool MessageUp() const {
        GameMessage* message = GameMessage::Instance();
        return message && message->messagePanel && message->messagePanel->ActiveSelf();
    }
    std::string MessageLine() const {
        GameMessage* message = GameMessage::Instance();
        return message && message->messageText01 ? message->messageText01->text : "";
    }

    engine::ScriptedAdsBackend& Scripted() { return *engine::MobileAds::BackendAs<engine::ScriptedAdsBackend>(); }
    // Answers every pending load of the format.
    void FillAll(engine::AdFormat format, bool filled) {
        while (Scripted().CompleteLoad(format, filled)) {
        }
        Frames(1);
    }

    // Lets the test provider's opening guard pass, as a player's look at a freshly opened ad does; the
    // seconds waited.
    double WaitPastOpeningGuard() {
        const double seconds = Monetization::DummyAdController::OpeningTapGuardSeconds + 0.05;
        RunFor(seconds);
        return seconds;
    }

    void Tap(engine::Vector2 at) {
        engine::Input::InjectPress(at);
        Frames(1);
        engine::Input::InjectRelease(at);
        Frames(1);
    }

    engine::FixedNetworkBackend* network_ = nullptr;
};

// The button with this text on a shown panel under `root`.
inline engine::Button* FindButton(engine::GameObject* root, const std::string& name) {
    for (engine::Button* button : root->GetComponentsInChildren<engine::Button>(true)) {
        if (button->gameObject()->Name() == name + " Button") return button;
    }
    return nullptr;
}

}  // namespace Velmor::Quenderholt::testing
