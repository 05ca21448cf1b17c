#pragma once
// The LevelPlay provider: this build has no LevelPlay SDK, so it shows nothing and answers false.
#include "Monetization/Core/UnavailableAdProvider.h"

namespace Velmor::Quenderholt::Monetization {

class LevelPlayHandler final : public UnavailableAdProvider {
public:
    LevelPlayHandler();
};

}  // namespace Velmor::Quenderholt::Monetization
