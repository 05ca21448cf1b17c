/*
 * Gives the level catalogue its asset name and passes its level list, element lists, thumbnails,
 * current index and colour palettes to a field visitor.
 */
#include "LevelDatabase.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_ASSET(LevelDatabase);

LevelDatabase::LevelDatabase() { SetName("LevelDatabase"); }

// Each member is paired with a string key, so the key and the member are separate names: renaming
// the member alone leaves the key the visitor sees unchanged.
void LevelDatabase::Fields(engine::FieldVisitor& v) {
    v("allLevels", allLevels);
    v("availableEnvironment", availableEnvironment);
    v("availableTrains", availableTrains);
    v("availableRails", availableRails);
    v("availableSpawners", availableSpawners);
    v("availableColors", availableColors);
    v("availableCoins", availableCoins);
    v("placeholderEnvironmentTexture", placeholderEnvironmentTexture);
    v("placeholderRailTexture", placeholderRailTexture);
    v("placeholderTrainTexture", placeholderTrainTexture);
    v("placeholderSpawnerTexture", placeholderSpawnerTexture);
    v("placeholderColorTexture", placeholderColorTexture);
    v("placeholderCoinTexture", placeholderCoinTexture);
    v("currentLevelIndex", currentLevelIndex);
    v("colorPresetDatabase", colorPresetDatabase);
}

}  // namespace Velmor::Quenderholt
