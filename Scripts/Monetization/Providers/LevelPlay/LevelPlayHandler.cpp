/*
 * Passes the missing-SDK warning to UnavailableAdProvider, whose constructor stores it; the
 * constructor body does nothing more.
 */
#include "Monetization/Providers/LevelPlay/LevelPlayHandler.h"

namespace Velmor::Quenderholt::Monetization {

LevelPlayHandler::LevelPlayHandler()
    : UnavailableAdProvider(
          "[LevelPlay] XK_ADS_LEVELPLAY define missing. Import the LevelPlay SDK to enable this provider.") {}

}  // namespace Velmor::Quenderholt::Monetization
