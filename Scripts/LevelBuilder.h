#pragma once
// Turns one LevelData into scene objects under the builder's own object: the grid's base cells and overlay
// stacks, the open ends of straight rivers continued past the edge, the train, one object per connected
// passenger zone, and the sea and rocks props. Every build first destroys all of the builder's children, so
// a level is always rebuilt in place.
#include <string_view>
#include <vector>

#include "FoldedTemplates.h"
#include "LevelData.h"
#include "LevelElement.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

class LevelBuilder : public engine::Component {
public:
    static constexpr float CoinPickupWorldRadius = 0.6f;
    // The sea and rocks stand on the board's near and far edges, facing it; their x was designed for a grid
    // this wide. Their templates have their origin in the middle of the edge that faces the board (the board
    // lies towards +z of the unturned sea and towards -z of the unturned rocks).
    static constexpr int EnvironmentReferenceGridSizeX = 28;
    static constexpr float SeaReferenceX = 17, SeaExpansionOffsetX = 64;
    static constexpr float RockReferenceX = 12, RockExpansionOffsetX = 52;
    static const engine::Quaternion FlippedRotation;
    static constexpr int RiverEdgeBleedRepeatCount = 15;
    static constexpr float RiverNeighborPerpendicularTolerance = 1.5f;

    float worldTileSize = 1.0f;
    LevelData* levelDataToBuild = nullptr;
    // When two Normal rail points end up at the same spot (e.g. the shared edge between two adjacent
    // straight pieces), deactivate all but one at build time.
    bool deactivateDuplicateNormalRails = true;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;

    void BuildLevel(LevelData* levelData);
    void RebuildCurrentLevel();
    void GenerateMergedSpawners(LevelData* levelData);

private:
    bool WillBeBuiltByLevelManager() const;

    bool hasBuilt_ = false;
    // Grid pieces are copied from folded templates: far fewer objects per level, the same picture.
    engine::NonCopied<FoldedTemplates> foldedTemplates_;

    struct RiverTileInfo {
        const LevelElement* element = nullptr;
        engine::Vector3 center{0.0f};
        engine::Vector3 forward{0.0f};
        float halfLengthAlongFlow = 0.0f;
        int rotation = 0;
        bool isStraight = false;
    };

    void BuildLevelGrid(LevelData* levelData);
    void SpawnGridElement(const LevelElement* cellData, int x, int y, int rotIndex, const engine::Vector3& scale,
                          float yOffset, bool isOverlay);
    static bool IsGroundFiller(const LevelElement* element);
    static bool IsPassengerSpawnerZoneElement(const LevelElement* element);

    void BuildRiverEdgeBleed(LevelData* levelData);
    void TryExtendRiverEnd(const std::vector<RiverTileInfo>& riverTiles, const RiverTileInfo& tile,
                           const engine::Vector3& direction);
    void BuildTrain(LevelData* levelData);
    static void ReportMissingTrain(const LevelData& levelData);
    void BuildEnvironmentExtras(LevelData* levelData);
    void SpawnEnvironmentExtra(std::string_view elementName, float referenceX, const engine::Quaternion& bottomRotation,
                               const engine::Quaternion& topRotation, float expansionOffsetX,
                               EnvironmentExtraPlacement placement, LevelData* levelData);
    void SpawnEnvironmentExtraAt(const LevelElement* element, float worldX, float worldZ,
                                 const engine::Quaternion& rotation, float expansionOffsetX, LevelData* levelData);
};

}  // namespace Velmor::Quenderholt
