#pragma once
// The AppLovin MAX provider: this build has no AppLovin SDK, so it shows nothing and answers false.
#include "Monetization/Core/UnavailableAdProvider.h"

namespace Velmor::Quenderholt::Monetization {

class AppLovinHandler final : public UnavailableAdProvider {
public:
    AppLovinHandler();
};

}  // namespace Velmor::Quenderholt::Monetization
