/*
 * Eases the camera towards a wanted position at every physics step and aims it at a smoothed look
 * target. Both goals come either from the train's position plus an offset, or from a fixed view of
 * the whole board found by bisection. FixedUpdate drives this: it looks for a train when it has
 * none, fills the cached level metrics and board frame when they are missing, then eases, shakes
 * and aims. Finding a train clears both caches, so its level is measured afresh. Update only
 * copies the terrain colour to the background.
 */
#include "CameraController.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "LevelBuilder.h"
#include "LevelData.h"
#include "LevelManager.h"
#include "TrainController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(CameraController);

namespace {
// After this many consecutive failed look-ups the absence is logged, once until a train is found again.
constexpr int SilentTrainLookups = 5;
// Bisection rounds of the board framing; each halves the remaining error.
constexpr int FrameSearchRounds = 40;

struct Extent {
    // Starts inside out, so the first value added sets both ends.
    float low = INFINITY, high = -INFINITY;
    void Add(float v) { low = std::min(low, v), high = std::max(high, v); }
};

// Where the board's corners land on screen, in normalised device units (-1 to 1 over the screen), for a
// camera at `eye` turned by `turn`; behind the camera counts as off the screen.
struct BoardOnScreen {
    Extent x, y;
    bool inFront = true;
};
BoardOnScreen ProjectBoard(const std::array<engine::Vector3, 4>& corners, const engine::Vector3& eye,
                           const engine::Quaternion& turn, float tanHalfFov, float aspect) {
    BoardOnScreen out;
    const engine::Quaternion toView = engine::Math::Inverse(turn);
    for (const engine::Vector3& corner : corners) {
        const engine::Vector3 v = toView * (corner - eye);
        // A depth near zero would blow up the division, and a negative one would mirror the
        // corner. Such corners are missing from the extents, so inFront has to be tested before
        // the extents are trusted.
        if (v.z <= 0.01f) {
            out.inFront = false;
            continue;
        }
        out.x.Add(v.x / (v.z * tanHalfFov * aspect));
        out.y.Add(v.y / (v.z * tanHalfFov));
    }
    return out;
}
}  // namespace

void CameraController::Fields(engine::FieldVisitor& v) {
    v("smoothSpeed", smoothSpeed);
    v("offset", offset);
    v("terrainMaterial", terrainMaterial);
    v("centerOnLevelX", centerOnLevelX);
    v("adaptiveZoom", adaptiveZoom);
    v("referenceGridWidth", referenceGridWidth);
    v("minZoomMultiplier", minZoomMultiplier);
    v("frameWholeBoard", frameWholeBoard);
    v("boardFrameBottom", boardFrameBottom);
    v("boardFrameTop", boardFrameTop);
    v("boardFrameSideMargin", boardFrameSideMargin);
}

void CameraController::Start() {
    cam = GetComponent<engine::Camera>();
    FindTrain();
}

// A new shake replaces a running one instead of adding to it. The full duration is kept apart, as
// the measure for the fade.
void CameraController::TriggerShake(float duration, float magnitude) {
    shakeDuration = duration;
    maxShakeDuration = duration;
    shakeMagnitude = magnitude;
}

void CameraController::FindTrain() {
    if (TrainController* found = engine::FindObjectOfType<TrainController>(false)) {
        train = found->transform();
        framesWithoutTrain = 0;
        hasCalculatedMetrics = false;
        hasBoardFrame = false;
        return;
    }
    // Runs once per failed look-up. The first five pass silently, the sixth raises the counter to
    // 6 and logs, and after that the left-hand test stops both counting and logging.
    if (framesWithoutTrain <= SilentTrainLookups && ++framesWithoutTrain > SilentTrainLookups) {
        engine::Log::Warning("CameraController: No object with TrainController found in the scene.");
    }
}

// Tries the level manager first, then a level builder with data, then the children of the
// environment object. When none is there the flag stays false, and the next physics step tries
// again.
void CameraController::UpdateLevelMetrics() {
    float width = 0.0f;
    if (LevelManager* manager = LevelManager::Instance()) {
        levelCenterX = manager->GetLevelCenterX();
        width = manager->GetLevelGridSizeX();
    } else if (LevelBuilder* builder = engine::FindObjectOfType<LevelBuilder>(false);
               builder && builder->levelDataToBuild) {
        const float gridX = static_cast<float>(builder->levelDataToBuild->gridSizeX);
        // Tiles are centred on multiples of the tile size, so the middle lies half-way between the
        // first and the last: five tiles of size 1 give 2, four give 1.5.
        levelCenterX = builder->worldTileSize * (gridX - 1.0f) * 0.5f;
        width = gridX;
    } else if (engine::GameObject* environment = engine::FindGameObject("Level_Environment");
               environment && environment->transform()->ChildCount() > 0) {
        float smallest = INFINITY;
        float largest = -INFINITY;
        for (engine::Transform* child : environment->transform()->Children()) {
            const float x = child->Position().x;
            smallest = std::min(smallest, x);
            largest = std::max(largest, x);
        }
        levelCenterX = (smallest + largest) * 0.5f;
        // The lower limit keeps a single child, or several at the same x, from giving a width of
        // 0.
        width = std::max(10.0f, largest - smallest);
    } else {
        return;
    }
    levelGridWidth = width;
    hasCalculatedMetrics = true;
}

void CameraController::UpdateBoardFrame(float boardHeight) {
    // Cleared first, so that any early return leaves no frame. The camera then follows the train,
    // and the next step tries again.
    hasBoardFrame = false;
    const engine::Camera* camera = cam.Get();
    LevelManager* manager = LevelManager::Instance();
    const LevelData* level = manager ? manager->CurrentLevelData() : nullptr;
    const float tile = manager ? manager->tileSize : 1.0f;
    const engine::Vector3 viewFrom = engine::Math::Normalized(offset);
    // The projection used here holds only for a perspective camera, and a zero offset gives no
    // direction to look from. Writing the tile test as a negation also rejects NaN.
    if (!camera || camera->orthographic || !level || !(tile > 0.0f) || viewFrom == engine::Vector3(0.0f)) return;

    // The board's outer edges: cells are centred on multiples of the tile size.
    const float x0 = -0.5f * tile, x1 = (static_cast<float>(level->gridSizeX) - 0.5f) * tile;
    // The grid's second size runs along world z: six tiles of size 1 reach from -0.5 to 5.5.
    const float z0 = -0.5f * tile, z1 = (static_cast<float>(level->gridSizeY) - 0.5f) * tile;
    const std::array<engine::Vector3, 4> corners{engine::Vector3(x0, boardHeight, z0), engine::Vector3(x1, boardHeight, z0),
                                                 engine::Vector3(x0, boardHeight, z1), engine::Vector3(x1, boardHeight, z1)};
    // The viewing direction stays the same during the search; only the distance and the gaze point
    // vary.
    const engine::Quaternion turn = engine::Math::LookRotation(-viewFrom, engine::kUp);
    const float tanHalfFov = std::tan(camera->fieldOfView * 0.5f * engine::Math::Deg2Rad);
    const float aspect = camera->aspect();
    // Turns fractions of the screen height into device units: 0.2 becomes -0.6 and 0.8 becomes
    // 0.6.
    const float bandLow = boardFrameBottom * 2.0f - 1.0f, bandHigh = boardFrameTop * 2.0f - 1.0f;
    const float bandCentre = (bandLow + bandHigh) * 0.5f;
    // A side margin of 0.05 leaves 0.9 on either side of the middle. The clamp keeps at least 0.1,
    // so the width never closes completely.
    const float halfWidth = 1.0f - 2.0f * std::clamp(boardFrameSideMargin, 0.0f, 0.45f);
    if (!(bandHigh > bandLow) || !(tanHalfFov > 0.0f) || !(aspect > 0.0f)) return;

    const float centreX = (x0 + x1) * 0.5f + offset.x;
    const float span = std::max(x1 - x0, z1 - z0);
    // The gaze point's depth that centres the board in the band at this distance: the board moves down the
    // screen as the gaze moves on past it.
    const auto centred = [&](float distance) {
        float nearZ = z0 - span, farZ = z1 + span;
        for (int i = 0; i < FrameSearchRounds; ++i) {
            const float z = (nearZ + farZ) * 0.5f;
            const engine::Vector3 target(centreX, boardHeight, z);
            const BoardOnScreen s = ProjectBoard(corners, target + viewFrom * distance, turn, tanHalfFov, aspect);
            const bool tooHigh = !s.inFront || (s.y.low + s.y.high) * 0.5f > bandCentre;
            (tooHigh ? nearZ : farZ) = z;
        }
        return engine::Vector3(centreX, boardHeight, (nearZ + farZ) * 0.5f);
    };
    // Recentres the board for each distance, so vertically only its height has to match the band.
    // The sides are tested one by one, because the sideways offset can put the board off centre.
    const auto fits = [&](float distance) {
        const engine::Vector3 target = centred(distance);
        const BoardOnScreen s = ProjectBoard(corners, target + viewFrom * distance, turn, tanHalfFov, aspect);
        return s.inFront && s.y.high - s.y.low <= bandHigh - bandLow && s.x.low >= -halfWidth && s.x.high <= halfWidth;
    };
    // The nearest distance at which the board fits: the board only shrinks on screen as the camera backs off.
    float nearD = 0.0f, farD = span * 20.0f + 10.0f;
    // The bisection needs a far end that fits. For a board 6 units across that end is 130; if even
    // this fails, no frame is set.
    if (!fits(farD)) return;
    // farD holds a distance that fits throughout, which is why the result is taken from it and not
    // from nearD.
    for (int i = 0; i < FrameSearchRounds; ++i) {
        const float d = (nearD + farD) * 0.5f;
        (fits(d) ? farD : nearD) = d;
    }
    boardFrameLookTarget = centred(farD);
    boardFramePosition = boardFrameLookTarget + viewFrom * farD;
    // Kept so that FixedUpdate notices a change of the screen's shape and computes the frame
    // again.
    boardFrameAspect = aspect;
    hasBoardFrame = true;
}

float CameraController::CurrentZoom() const {
    if (!adaptiveZoom || !hasCalculatedMetrics || !(referenceGridWidth > 0.0f)) return 1.0f;
    // A level 12 wide against a reference of 8 gives 1.5. One 4 wide gives 0.5, or the minimum
    // multiplier where that is larger.
    return std::max(minZoomMultiplier, levelGridWidth / referenceGridWidth);
}

void CameraController::FixedUpdate() {
    engine::Transform* followed = train.Get();
    if (!followed) {
        FindTrain();
        return;
    }
    if ((centerOnLevelX || adaptiveZoom) && !hasCalculatedMetrics) UpdateLevelMetrics();

    const float zoom = CurrentZoom();
    const engine::Vector3 trainPos = followed->Position();
    const float followX = centerOnLevelX && hasCalculatedMetrics ? levelCenterX : trainPos.x;
    // Zoom stretches height and depth but not the sideways offset. With offset (0, 10, -8), zoom
    // 1.5 and a train at y 0, z 4, the camera goes to y 15, z -8.
    engine::Vector3 desired(followX + offset.x, trainPos.y + zoom * offset.y, trainPos.z + zoom * offset.z);
    engine::Vector3 rawLookTarget(followX + offset.x, trainPos.y, trainPos.z);
    if (frameWholeBoard) {
        const engine::Camera* camera = cam.Get();
        // The exact comparison works because the stored aspect is a copy of the same reading, so
        // it differs only after a real change.
        if (!hasBoardFrame || (camera && camera->aspect() != boardFrameAspect)) UpdateBoardFrame(trainPos.y);
        if (hasBoardFrame) {
            desired = boardFramePosition;
            rawLookTarget = boardFrameLookTarget;
        }
    }

    engine::Transform* self = transform();
    // The share of the remaining way covered in one physics step: 0.1 moves a tenth of it.
    // Clamping to 1 prevents overshooting.
    const float ease = engine::Math::Clamp01(smoothSpeed);
    engine::Vector3 position = engine::Math::Lerp(self->Position(), desired, ease);

    if (shakeDuration > 0.0f) {
        // Fades the shake in a straight line, from 1 at the start to 0.5 half-way through.
        const float k = maxShakeDuration > 0.0f ? shakeDuration / maxShakeDuration : 0.0f;
        const float now = engine::Time::time();
        position.x += k * shakeMagnitude * std::sin(now * 50.0f);
        position.y += k * shakeMagnitude * std::cos(now * 45.0f);
        position.z += k * engine::Random::Range(-1.0f, 1.0f) * shakeMagnitude * 0.5f;
        shakeDuration -= engine::Time::fixedDeltaTime();
    }
    self->SetPosition(position);

    // The first step takes the target as it is; easing from an unset value would swing the view
    // across the level.
    if (!hasLookTarget) {
        smoothedLookTarget = rawLookTarget;
        hasLookTarget = true;
    } else {
        smoothedLookTarget = engine::Math::Lerp(smoothedLookTarget, rawLookTarget, ease);
    }
    self->LookAt(smoothedLookTarget, engine::kUp);
}

void CameraController::Update() {
    engine::Camera* camera = cam.Get();
    if (!camera || !terrainMaterial) return;
    // Shaders name their main colour differently, so both names are tried. With neither, the
    // background keeps its colour.
    const char* property = terrainMaterial->HasProperty("_BaseColor") ? "_BaseColor"
                           : terrainMaterial->HasProperty("_Color")  ? "_Color"
                                                                     : nullptr;
    if (!property) return;
    engine::Color colour = terrainMaterial->GetColor(property);
    // The terrain colour may carry transparency, which the background should not take over.
    colour.a = 1.0f;
    camera->backgroundColor = colour;
}

}  // namespace Velmor::Quenderholt
