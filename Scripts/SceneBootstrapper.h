#pragma once
// The game scene's cold-start check: a game scene opened directly, before the loading scene has brought
// the ads manager up, goes back to the loading scene. It does so at most once a run, so a loading scene
// that cannot create the ads manager still leads to a playable game, without ads.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

class SceneBootstrapper : public engine::Component {
public:
    static constexpr int LoadingSceneIndex = 0;

    void Awake() override;

private:
    // Tests put the redirect back as a fresh run has it (tests/support/GameTestHooks.h).
    friend struct GameTestHooks;
    static bool redirected_;
};

}  // namespace Velmor::Quenderholt
