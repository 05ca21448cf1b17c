/*
 * Gives the base class the warning text that sets this provider apart; its behaviour is inherited.
 */
#include "Monetization/Providers/AppLovin/AppLovinHandler.h"

namespace Velmor::Quenderholt::Monetization {

AppLovinHandler::AppLovinHandler()
    : UnavailableAdProvider(
          "[AppLovin] XK_ADS_APPLOVIN define missing. Import the AppLovin MAX SDK to enable this provider.") {}

}  // namespace Velmor::Quenderholt::Monetization
