/*
 * Builds the scene objects of a level from its LevelData, all under this object. BuildLevel
 * refuses unusable grids, clears the previous children, lays cells and then overlays, and goes on
 * to rivers, train, passenger zones, and sea and rocks. Cells are numbered x + y * gridSizeX, and
 * a piece is placed at the centre of its rotated footprint, which starts at its cell's lower
 * corner. Passenger zone elements are left out of the grid pass and handled by the merged zones.
 */
#include "LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "CoinsSpawner.h"
#include "LevelInScene.h"
#include "NameMatch.h"
#include "PassengerSpawnerZone.h"
#include "ProjectSetting.h"
#include "Rails.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(LevelBuilder);

// Half a turn about the vertical axis (w, x, y, z).
const engine::Quaternion LevelBuilder::FlippedRotation{0.0f, 0.0f, 1.0f, 0.0f};

namespace {

engine::Quaternion QuarterTurns(int turns) { return engine::Math::AngleAxis(90.0f * static_cast<float>(turns), engine::kUp); }

// Footprint extents for a rotation: swapped for one and three quarter turns.
engine::Vector2Int Extents(const LevelElement& element, int rotation) {
    // A size of (2, 3) covers 3 cells in x and 2 in y at rotation 1, and stays (2, 3) at rotation
    // 2.
    engine::Vector2Int s = element.size;
    return (rotation == 1 || rotation == 3) ? engine::Vector2Int(s.y, s.x) : s;
}

// The rotation list may be shorter than the list it belongs to; a missing entry means unrotated.
int RotationAt(const std::vector<int>& rotations, size_t i) { return i < rotations.size() ? rotations[i] : 0; }

}  // namespace

void LevelBuilder::Fields(engine::FieldVisitor& v) {
    v("worldTileSize", worldTileSize);
    v("levelDataToBuild", levelDataToBuild);
    v("deactivateDuplicateNormalRails", deactivateDuplicateNormalRails);
}

void LevelBuilder::Start() {
    // One build per load: a level manager that drives this builder builds the saved level itself (before or
    // after this start), and a build that already ran is not repeated.
    if (hasBuilt_ || WillBeBuiltByLevelManager()) return;
    if (levelDataToBuild) BuildLevel(levelDataToBuild);
}

// Null both when the scene has no builder and when the builder has no level assigned.
const LevelData* LevelInScene::BuilderLevel() {
    const LevelBuilder* builder = engine::FindObjectOfType<LevelBuilder>();
    return builder ? builder->levelDataToBuild : nullptr;
}

bool LevelBuilder::WillBeBuiltByLevelManager() const {
    return LevelInScene::IsBuiltByLevelFlow(this);
}

// Unlike Start, this ignores hasBuilt_ and builds again each time it is called.
void LevelBuilder::RebuildCurrentLevel() {
    if (!levelDataToBuild) {
        engine::Log::Warning("[LevelBuilder] Assign a LevelData asset to 'levelDataToBuild' to rebuild!");
        return;
    }
    BuildLevel(levelDataToBuild);
}

// The level is stored before the checks, and SpawnGridElement later reads coin settings from that
// member. A refused level therefore stays assigned, while the children of the last build remain in
// the scene.
void LevelBuilder::BuildLevel(LevelData* levelData) {
    levelDataToBuild = levelData;
    if (!levelData) {
        engine::Log::Warning("[LevelBuilder] LevelData is null!");
        return;
    }
    if (levelData->gridSizeX <= 0) {
        engine::Log::Error("[LevelBuilder] gridSizeX is 0 or less. Cannot build level grid. Aborting.");
        return;
    }
    // A depth of 0 or less gives no cells at all: refuse it the same way rather than build an empty field.
    if (levelData->gridSizeY <= 0) {
        engine::Log::Error("[LevelBuilder] gridSizeY is 0 or less. Cannot build level grid. Aborting.");
        return;
    }
    if (!levelData->FitsMaxGridSize()) {
        engine::Log::Error("[LevelBuilder] Level '{}' ({}): grid size {} x {} is larger than {} x {}. Cannot build "
                           "level grid. Aborting.",
                           engine::SafeForLog(levelData->Name()), engine::SafeForLog(levelData->SourcePath()), levelData->gridSizeX, levelData->gridSizeY,
                           LevelData::MaxGridSize, LevelData::MaxGridSize);
        return;
    }
    const long long cellCount = static_cast<long long>(levelData->gridSizeX) * levelData->gridSizeY;
    // Valid indices end at cellCount - 1, so in a 10 x 10 grid 100 is the first one outside. A
    // negative index is not caught here but by ReportMissingTrain.
    if (levelData->trainIndex >= cellCount) {
        engine::Log::Warning("[LevelBuilder] '{}': trainIndex {} is outside its {}x{} grid; building it without a train.",
                             engine::SafeForLog(levelData->Name()), levelData->trainIndex, levelData->gridSizeX, levelData->gridSizeY);
    }

    levelData->ValidateGrid();

    // Set only once the checks have passed, so a refused level does not keep Start from building.
    hasBuilt_ = true;
    engine::Transform* root = transform();
    // Removal has to be immediate: the duplicate rail search below works on the same root and
    // would otherwise meet old and new pieces together.
    engine::DestroyChildrenImmediate(root);

    BuildLevelGrid(levelData);
    // Runs after the whole grid is laid, since a rail in a cell and one in an overlay are both
    // spawned by then.
    if (deactivateDuplicateNormalRails) Rails::DeactivateDuplicateNormalRails(root, 0.05f);
    BuildRiverEdgeBleed(levelData);
    ReportMissingTrain(*levelData);
    BuildTrain(levelData);
    GenerateMergedSpawners(levelData);
    BuildEnvironmentExtras(levelData);
}

// A level without a train builds, but nothing in it can move: one error per build says which file and why
// (the camera and the screens then only note the train's absence once).
void LevelBuilder::ReportMissingTrain(const LevelData& levelData) {
    // These are the same three cases in which BuildTrain returns without placing anything, so keep
    // the two in step. Only the first that applies is reported.
    std::string reason;
    if (!levelData.levelTrain) reason = "it names no levelTrain";
    else if (!levelData.levelTrain->gamePrefab)
        reason = fmt::format("its train element '{}' has no template", engine::SafeForLog(levelData.levelTrain->Name()));
    else if (levelData.trainIndex < 0) reason = fmt::format("its trainIndex is {}", levelData.trainIndex);
    else return;
    engine::Log::Error("[LevelBuilder] Level '{}' ({}) has no train: {}. It cannot be played.",
                       engine::SafeForLog(levelData.Name()), engine::SafeForLog(levelData.SourcePath()), reason);
}

void LevelBuilder::BuildLevelGrid(LevelData* levelData) {
    const int sx = levelData->gridSizeX;
    const int sy = levelData->gridSizeY;
    const auto& cells = levelData->gridCells;

    // Two full passes, cells first and overlays second. The lists may be shorter than the grid: a
    // missing cell is skipped, a missing rotation counts as 0 and a missing scale as 1.
    for (int y = 0; y < sy; ++y) {
        for (int x = 0; x < sx; ++x) {
            // In a grid 10 wide, x 3 and y 2 give index 23.
            const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * sx;
            if (i >= cells.size()) continue;
            const LevelElement* e = cells[i];
            if (!e || !e->gamePrefab || IsPassengerSpawnerZoneElement(e)) continue;
            const int rot = RotationAt(levelData->gridRotations, i);
            const engine::Vector3 scale = i < levelData->gridScales.size() ? levelData->gridScales[i] : engine::Vector3(1.0f);
            SpawnGridElement(e, x, y, rot, scale, 0.0f, false);
        }
    }

    for (int y = 0; y < sy; ++y) {
        for (int x = 0; x < sx; ++x) {
            const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * sx;
            if (i >= levelData->tileOverlays.size()) continue;
            const TileOverlayData& stack = levelData->tileOverlays[i];
            for (size_t k = 0; k < stack.elements.size(); ++k) {
                const LevelElement* e = stack.elements[k];
                if (!e || !e->gamePrefab || IsPassengerSpawnerZoneElement(e)) continue;
                const int rot = RotationAt(stack.rotations, k);
                const engine::Vector3 scale = k < stack.scales.size() ? stack.scales[k] : engine::Vector3(1.0f);
                // Stacked overlays get rising heights, 0.05 for the first and 0.1 for the second,
                // so they do not lie in one plane. Skipped entries still count towards k.
                // SpawnGridElement may replace this lift.
                const float lift = IsGroundFiller(e) ? 0.0f : static_cast<float>(k + 1) * 0.05f;
                SpawnGridElement(e, x, y, rot, scale, lift, true);
            }
        }
    }
}

void LevelBuilder::SpawnGridElement(const LevelElement* cellData, int x, int y, int rotIndex,
                                    const engine::Vector3& scale, float yOffset, bool isOverlay) {
    int coinIndex = -1;
    int fillAmount = 1;
    engine::Vector3 coinOffset{0.0f};

    const bool isCoin = cellData->category == ElementCategory::Coin;
    // Overrides the lift from the caller: ground fillers lie at 0, and environment pieces,
    // spawners and coins that can be on top stand at 0.5 wherever they are in the stack. Other
    // pieces keep the lift they were given.
    if (IsGroundFiller(cellData)) {
        yOffset = 0.0f;
    } else if ((cellData->category == ElementCategory::Environment || cellData->category == ElementCategory::Spawner ||
                isCoin) &&
               cellData->railOverlapMode == RailOverlapMode::CanBeOnTop) {
        yOffset = 0.5f;
    }

    if (isCoin) {
        if (levelDataToBuild) coinIndex = x + y * levelDataToBuild->gridSizeX;
        // Asked before anything is spawned, so a collected coin leaves no object behind. The
        // overlay flag is part of the question because a cell and its overlay share one index.
        if (LevelInScene::IsCoinAlreadyCollected(coinIndex, isOverlay)) return;
        if (levelDataToBuild) {
            for (const CoinConfig& c : levelDataToBuild->coinConfigs) {
                // The first matching entry wins. A coin without an entry keeps a fill amount of 1
                // and no offset.
                if (c.gridIndex == coinIndex && c.isOverlay == isOverlay) {
                    fillAmount = c.fillAmount;
                    coinOffset = c.positionOffset;
                    break;
                }
            }
        }
    }

    const engine::Vector2Int ext = Extents(*cellData, rotIndex);
    const engine::Quaternion rotation = QuarterTurns(rotIndex);
    const float tile = worldTileSize;
    // With a tile size of 1, a (2, 1) element in cell (3, 4) is centred at x 4, z 4.5. Turned once
    // it covers 1 by 2 cells and is centred at x 3.5, z 5.
    engine::Vector3 position((static_cast<float>(x) + static_cast<float>(ext.x) / 2.0f) * tile, yOffset,
                             (static_cast<float>(y) + static_cast<float>(ext.y) / 2.0f) * tile);
    // spawnOffset turns with the piece, while coinOffset is added along the world axes whatever
    // the rotation.
    position += rotation * cellData->spawnOffset + coinOffset;

    engine::GameObject* piece = engine::Instantiate(foldedTemplates_->For(cellData->gamePrefab.Get()), position, rotation, transform());
    if (!piece) return;
    piece->transform()->SetLocalScale(scale);

    // When the element has no material, or the object is of another type, the cast gives null and
    // the piece keeps its own materials.
    if (auto* material = dynamic_cast<engine::Material*>(cellData->material)) {
        for (engine::MeshRenderer* r : piece->GetComponentsInChildren<engine::MeshRenderer>(true)) r->SetSharedMaterial(material);
    }

    if (isCoin) {
        // As triggers the coin's colliders report contact without blocking what runs into them.
        for (engine::Collider* c : piece->GetComponentsInChildren<engine::Collider>(false)) {
            if (c->Enabled()) c->SetIsTrigger(true);
        }
        auto* sphere = piece->GetOrAddComponent<engine::SphereCollider>();
        // A negative scale mirrors the piece; the pickup sphere still wants a positive radius.
        const float scaleX = std::max(std::abs(piece->transform()->LossyScale().x), 1e-4f);
        sphere->SetRadius(CoinPickupWorldRadius / scaleX);
        sphere->SetIsTrigger(true);
        auto* coin = piece->GetOrAddComponent<CoinsSpawner>();
        // The same index and overlay flag that IsCoinAlreadyCollected was asked about, so the coin
        // can be recognised in a later build.
        coin->fillAmount = fillAmount;
        coin->gridIndex = coinIndex;
        coin->isOverlayCoin = isOverlay;
    }
}

// An element qualifies by category and overlap mode, by its own name, or by its template's name.
// Names match in any letter case, so an element called "Grass_2X2" counts. Renaming an element or
// template can therefore change the height at which it is laid.
bool LevelBuilder::IsGroundFiller(const LevelElement* element) {
    if (!element) return false;
    if (element->category == ElementCategory::Environment && element->railOverlapMode != RailOverlapMode::CanBeOnTop)
        return true;
    auto named = [](std::string_view name) { return ContainsIgnoringCase(name, "Filler") || ContainsIgnoringCase(name, "2x2"); };
    if (named(element->Name())) return true;
    const engine::GameObject* prefab = element->gamePrefab.Get();
    return prefab && named(prefab->Name());
}

bool LevelBuilder::IsPassengerSpawnerZoneElement(const LevelElement* element) {
    return LevelElement::IsPassengerZoneElement(element);
}

// --- rivers -----------------------------------------------------------------------------------------------

void LevelBuilder::BuildRiverEdgeBleed(LevelData* levelData) {
    // All river tiles are gathered before any end is judged, because an end is open only if no
    // other tile continues it. Corners go into the list as possible neighbours but are not
    // extended themselves.
    const int sx = levelData->gridSizeX;
    const float tile = worldTileSize;
    std::vector<RiverTileInfo> rivers;
    const auto& cells = levelData->gridCells;
    for (size_t i = 0; i < cells.size(); ++i) {
        const LevelElement* e = cells[i];
        if (!e) continue;
        const bool straight = ContainsIgnoringCase(e->Name(), "River_Straight");
        if (!straight && !ContainsIgnoringCase(e->Name(), "River_Corner")) continue;
        RiverTileInfo info;
        info.element = e;
        info.rotation = RotationAt(levelData->gridRotations, i);
        const engine::Vector2Int ext = Extents(*e, info.rotation);
        const int x = static_cast<int>(i % sx);
        const int y = static_cast<int>(i / sx);
        info.center = {(static_cast<float>(x) + static_cast<float>(ext.x) / 2.0f) * tile, 0.0f,
                       (static_cast<float>(y) + static_cast<float>(ext.y) / 2.0f) * tile};
        info.forward = QuarterTurns(info.rotation) * engine::kForward;
        // The turned forward vector runs along x or z, and 0.5 tells the two apart despite
        // rounding. A size of (1, 2) gives half a length of one tile at rotation 0, from ext.y,
        // and at rotation 1, from ext.x.
        info.halfLengthAlongFlow = tile * static_cast<float>(std::abs(info.forward.x) > 0.5f ? ext.x : ext.y) * 0.5f;
        info.isStraight = straight;
        rivers.push_back(info);
    }
    for (const RiverTileInfo& t : rivers) {
        if (!t.isStraight || !t.element->gamePrefab) continue;
        // The two ends are judged separately, so a tile on its own is extended both ways.
        TryExtendRiverEnd(rivers, t, t.forward);
        TryExtendRiverEnd(rivers, t, -t.forward);
    }
}

void LevelBuilder::TryExtendRiverEnd(const std::vector<RiverTileInfo>& riverTiles, const RiverTileInfo& tile,
                                     const engine::Vector3& direction) {
    const float worldTile = worldTileSize;
    for (const RiverTileInfo& s : riverTiles) {
        const engine::Vector3 delta = s.center - tile.center;
        // Skips the tile itself, which is also in the list.
        if (glm::length(delta) < 0.01f) continue;
        // Splits the way to the other tile into a part along the flow and a part across it. The
        // other tile continues the river if it lies ahead, no more than eight tiles beyond this
        // end, and close enough to the flow's axis. With a half length of 1 and a tile size of 1,
        // the reach is 9 units from the centre.
        const float along = glm::dot(direction, delta);
        if (along <= 0.05f || along > tile.halfLengthAlongFlow + 8.0f * worldTile) continue;
        if (glm::length(delta - direction * along) > RiverNeighborPerpendicularTolerance * worldTile) continue;
        return;  // the river goes on: this end is connected
    }
    // One full tile length, so the copies join end to end: a half length of 1 puts their centres
    // 2, 4, 6 and so on from this tile's. The fallback keeps a tile without length from stacking
    // its copies in one spot.
    float step = 2.0f * tile.halfLengthAlongFlow;
    if (step <= 0.0f) step = worldTile;
    const engine::Quaternion rotation = QuarterTurns(tile.rotation);
    for (int k = 1; k <= RiverEdgeBleedRepeatCount; ++k) {
        engine::Instantiate(foldedTemplates_->For(tile.element->gamePrefab.Get()), tile.center + direction * (step * static_cast<float>(k)),
                            rotation, transform());
    }
}

// --- train ------------------------------------------------------------------------------------------------

void LevelBuilder::BuildTrain(LevelData* levelData) {
    const LevelElement* train = levelData->levelTrain;
    if (!train || !train->gamePrefab || levelData->trainIndex < 0) return;
    const int r = levelData->trainRotation;
    const engine::Vector2Int ext = (r == 1 || r == 3) ? engine::Vector2Int(train->size.y, train->size.x) : train->size;
    const engine::Quaternion rotation = QuarterTurns(r);
    // Reverses the cell numbering: index 47 in a grid 10 wide is column 7, row 4.
    const int x = levelData->trainIndex % levelData->gridSizeX;
    const int y = levelData->trainIndex / levelData->gridSizeX;
    const float tile = worldTileSize;
    engine::Vector3 position((static_cast<float>(x) + static_cast<float>(ext.x) / 2.0f) * tile, 0.0f,
                             (static_cast<float>(y) + static_cast<float>(ext.y) / 2.0f) * tile);
    position += rotation * train->spawnOffset;
    engine::Instantiate(train->gamePrefab.Get(), position, rotation, transform());
}

// --- passenger zones --------------------------------------------------------------------------------------

void LevelBuilder::GenerateMergedSpawners(LevelData* levelData) {
    if (!levelData || levelData->gridSizeX <= 0) return;
    const int sx = levelData->gridSizeX;
    const float tile = worldTileSize;

    std::optional<PassengerSpawnerZone::LevelLookups> lookups;  // once, for the first zone
    for (const std::vector<int>& zone : levelData->GetMergedSpawnerZones()) {
        if (zone.empty()) continue;
        // The lowest cell index names the zone whatever order the cells come in: 14, 12 and 13
        // give "Zone_ID_12". A zone that gains a lower cell gets a new id and no longer matches
        // its earlier configuration.
        const int n = *std::min_element(zone.begin(), zone.end());

        const LevelElement* firstOrigin = nullptr;
        bool hasBox = false;
        // The box starts inside out, so the first call to grow sets both corners.
        engine::Vector2 boxMin(std::numeric_limits<float>::max());
        engine::Vector2 boxMax(std::numeric_limits<float>::lowest());
        float height = 0.0f;
        auto grow = [&](float x0, float z0, float x1, float z1) {
            boxMin = glm::min(boxMin, engine::Vector2(x0, z0));
            boxMax = glm::max(boxMax, engine::Vector2(x1, z1));
            hasBox = true;
        };

        for (int i : zone) {
            const size_t idx = static_cast<size_t>(i);
            const LevelElement* origin = nullptr;
            int rot = 0;
            // A spawner in the cell itself takes precedence; otherwise the lowest one in the
            // overlay stack is used. An index outside both lists finds none.
            if (idx < levelData->gridCells.size() && levelData->gridCells[idx] &&
                levelData->gridCells[idx]->category == ElementCategory::Spawner) {
                origin = levelData->gridCells[idx];
                rot = RotationAt(levelData->gridRotations, idx);
            } else if (idx < levelData->tileOverlays.size()) {
                const TileOverlayData& stack = levelData->tileOverlays[idx];
                for (size_t k = 0; k < stack.elements.size(); ++k) {
                    if (stack.elements[k] && stack.elements[k]->category == ElementCategory::Spawner) {
                        origin = stack.elements[k];
                        rot = RotationAt(stack.rotations, k);
                        break;
                    }
                }
            }
            if (!origin) continue;
            if (!firstOrigin) firstOrigin = origin;
            const engine::Vector2Int ext = Extents(*origin, rot);
            const float x = static_cast<float>(i % sx), y = static_cast<float>(i / sx);
            // In a grid 10 wide with a tile size of 1, a (2, 1) spawner in cell 12 stretches the
            // box from (2, 1) to (4, 2).
            grow(x * tile, y * tile, (x + ext.x) * tile, (y + ext.y) * tile);
            // One spawner that can be on top raises the whole zone to 0.5.
            if (origin->railOverlapMode == RailOverlapMode::CanBeOnTop) height = 0.5f;
        }
        // No cell of the zone yielded a spawner element, so the box is made from the bare cells,
        // one tile each.
        if (!hasBox) {
            for (int i : zone) {
                const float x = static_cast<float>(i % sx), y = static_cast<float>(i / sx);
                grow(x * tile, y * tile, (x + 1) * tile, (y + 1) * tile);
            }
        }
        const engine::Vector2 size = boxMax - boxMin;

        engine::GameObject* go = engine::GameObject::Create("Merged_SpawnerZone_" + std::to_string(n), gameObject()->GetScene());
        go->transform()->SetPosition({boxMin.x + size.x / 2.0f, height, boxMin.y + size.y / 2.0f});
        go->transform()->SetParent(transform(), true);

        auto* spawner = go->AddComponent<PassengerSpawnerZone>();
        // Passenger models come from the first spawner found in the zone, even if others in it
        // have different templates.
        if (firstOrigin && firstOrigin->gamePrefab) {
            if (auto* source = firstOrigin->gamePrefab->GetComponentInChildren<PassengerSpawnerZone>(true))
                spawner->passengerModelPrefabs = source->passengerModelPrefabs;
        }
        spawner->zoneSize = size;

        const std::string zoneId = "Zone_ID_" + std::to_string(n);
        auto it = std::find_if(levelData->zoneConfigs.begin(), levelData->zoneConfigs.end(),
                               [&](const SpawnerZoneConfig& c) { return c.zoneID == zoneId; });
        // The new entry is stored in the level data itself, so another build of the same loaded
        // level finds it. push_back may move the list's storage, which is why the iterator is
        // taken again from the end.
        if (it == levelData->zoneConfigs.end()) {
            SpawnerZoneConfig fresh;
            fresh.zoneID = zoneId;
            levelData->zoneConfigs.push_back(fresh);
            it = levelData->zoneConfigs.end() - 1;
        }
        const SpawnerZoneConfig config = *it;  // a copy: the zone may outlive changes to the list
        // Looked up on the first zone and reused for the rest; a level without zones skips the
        // work.
        if (!lookups) lookups = PassengerSpawnerZone::LookUpLevel();
        spawner->InitializeZone(config, size, *lookups);
    }
}

// --- sea and rocks ----------------------------------------------------------------------------------------

void LevelBuilder::BuildEnvironmentExtras(LevelData* levelData) {
    // Without project settings, sea and rocks are both left out and no warning is logged.
    if (!ProjectSetting::Instance()) return;
    const engine::Quaternion identity = engine::Math::Identity();
    // Sea and rocks get opposite rotations: the sea is turned half round on the top edge, the
    // rocks on the bottom one.
    SpawnEnvironmentExtra("Sea", SeaReferenceX, identity, FlippedRotation, SeaExpansionOffsetX, levelData->seaPlacement,
                          levelData);
    SpawnEnvironmentExtra("Rock", RockReferenceX, FlippedRotation, identity, RockExpansionOffsetX,
                          levelData->rocksPlacement, levelData);
}

void LevelBuilder::SpawnEnvironmentExtra(std::string_view elementName, float referenceX,
                                         const engine::Quaternion& bottomRotation, const engine::Quaternion& topRotation,
                                         float expansionOffsetX, EnvironmentExtraPlacement placement,
                                         LevelData* levelData) {
    if (placement == EnvironmentExtraPlacement::None) return;
    ProjectSetting* settings = ProjectSetting::Instance();
    const LevelElement* element = settings ? settings->FindElementByName(elementName) : nullptr;
    if (!element || !element->gamePrefab) {
        engine::Log::Warning(
            "[LevelBuilder] Could not find a LevelElement named '{}' with a template in the data folder; it is not placed.",
            engine::SafeForLog(elementName));
        return;
    }
    // On the board's edges, in world units: a prop further out leaves sky between it and the board, and one
    // further in lies over the board's own ground.
    const float tile = worldTileSize;
    // The reference x belongs to a board of the reference width and is scaled in proportion, so a
    // board twice as wide doubles it.
    const float x = referenceX / static_cast<float>(EnvironmentReferenceGridSizeX) * static_cast<float>(levelData->gridSizeX) * tile;
    if (placement == EnvironmentExtraPlacement::BottomOnly || placement == EnvironmentExtraPlacement::Both)
        SpawnEnvironmentExtraAt(element, x, 0.0f, bottomRotation, expansionOffsetX * tile, levelData);
    // The top edge lies at the full depth of the grid: 12 rows with a tile size of 1 put it at z
    // 12, while the bottom edge is z 0.
    if (placement == EnvironmentExtraPlacement::TopOnly || placement == EnvironmentExtraPlacement::Both)
        SpawnEnvironmentExtraAt(element, x, static_cast<float>(levelData->gridSizeY) * tile, topRotation,
                                expansionOffsetX * tile, levelData);
}

void LevelBuilder::SpawnEnvironmentExtraAt(const LevelElement* element, float worldX, float worldZ,
                                           const engine::Quaternion& rotation, float expansionOffsetX,
                                           LevelData* levelData) {
    engine::Instantiate(element->gamePrefab.Get(), {worldX, 0.0f, worldZ}, rotation, transform());
    // A board wider than the reference gets a second copy beside the first; at exactly the
    // reference width one is placed.
    if (levelData->gridSizeX > EnvironmentReferenceGridSizeX)
        engine::Instantiate(element->gamePrefab.Get(), {worldX + expansionOffsetX, 0.0f, worldZ}, rotation, transform());
}

}  // namespace Velmor::Quenderholt
