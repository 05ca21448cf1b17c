#pragma once
// The locomotive: one component on the train's object, next to its rigid body. It runs the whole train: the
// motion along the rail pieces, the decisions at stoppers and intersections, the wagons that follow it, the
// skins and the crash and victory sequences. Other parts find it by a scene search; it is not a singleton.
//
// The state of each concern is a plain part the component owns, which takes arguments and answers with an
// outcome: the steering (TrainSteering), the path taken at a stopper (PathChain), the intersection being
// crossed (IntersectionCrossing), the sensor's recent contacts (ContactMemory) and sweep (SensorSweep), the
// swipe (SwipeGesture), the tutorial hand's wait (HelperHandTimer), the car lengths (CarSpacing) and the
// skins (TrainSkinState). The component's own methods are the one place that reads input, queries physics
// and calls the audio, screens, level and haptics from those outcomes. They are split by concern over
// TrainController.cpp (set-up, pause and resume, cruise speed), TrainControllerMotion.cpp (the physics step),
// TrainControllerDecisions.cpp (the front sensor's contacts, the path choice, intersections and the decision
// log), TrainControllerSwipe.cpp (the per-frame step), TrainControllerWagons.cpp, TrainControllerSkins.cpp and
// TrainControllerSequences.cpp (crash, victory, car bounce).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CarSpacing.h"
#include "ContactMemory.h"
#include "HelperHandTimer.h"
#include "IntersectionCrossing.h"
#include "PathChain.h"
#include "RailNetwork.h"
#include "Rails.h"
#include "SensorSweep.h"
#include "SwipeGesture.h"
#include "TrainSensor.h"
#include "TrainSkinState.h"
#include "TrainSteering.h"
#include "WagonController.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class Rigidbody;
}  // namespace engine

namespace Velmor::Quenderholt {

class LevelElement;
class ParticlesSystem;
class UIGameplay;

class TrainController : public TrainSensorListener {
public:
    // The spacing of the rail pieces along a track; the default sweep radius lies below half of it.
    static constexpr float DestinationPointSpacing = 0.5f;
    // A rail piece reported again within this much travel since it was last acted on is the same contact
    // seen a second time (by the trigger and by the sweep of the same stretch): it is not acted on again.
    static constexpr float RepeatContactTravel = ContactMemory::RepeatTravel;

    // --- saved fields, in declaration order ---
    LevelElement* trainSkinData = nullptr;
    LevelElement* wagonSkinData = nullptr;
    engine::Ref<engine::Transform> trainPlaceholder;
    engine::Ref<engine::GameObject> selectedWagonPrefab;
    engine::Ref<TrainSensor> sensorFront;
    engine::Ref<TrainSensor> sensorBack;
    float sensorSweepRadius = 0.2f;
    ParticlesSystem* particlesData = nullptr;
    engine::Ref<engine::GameObject> Particles_SpawnPoint;
    float locomotiveSpacing = 4.3f;
    float wagonSpacing = 2.7f;
    float wagonCouplingGap = 0.1f;
    float turnDegreesPerSecondAtReferenceSpeed = 900.0f;
    float referenceSpeedForTurnRate = 10.0f;
    float waypointReachedDistance = 0.3f;
    float intersectionSpeedMultiplier = 0.5f;
    bool logIntersectionDecisions = false;
    float coinNoseRadius = 0.3f;
    float railNodeHeightAboveTrainPivot = 0.5f;
    float maxClimbSlope = 1.0f;
    int curveChainLength = 3;
    float pathNodeReachDistance = 0.3f;
    bool isLevelComplete = false;
    float intersectionClearSafetyMargin = 1.2f;
    float intersectionReleaseDistance = 2.5f;
    int coinsCollectedThisLevel = 0;
    float manualRailConnectionRadius = 0.0f;

    TrainController();

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

    // --- set-up and state ---
    const std::vector<engine::Ref<engine::Transform>>& TrainSegments() const { return run_->trainSegments; }
    bool HasStartedMoving() const { return run_->currentSpeed > 0.01f; }
    void PauseForGoalCompletionPickup();
    void ResumeAfterGoalCompletionPickup();

    // --- the front sensor and the path choice ---
    // A contact of the front sensor (its trigger or the sweep). A rail piece acted on within
    // RepeatContactTravel of travel is not acted on again.
    void OnFrontSensorEnter(engine::Transform* hitWaypoint) override;
    void OnRearSensorEnter(engine::Transform*) override {}
    void OnRearSensorExit(engine::Transform*) override {}
    // Takes one path group of the stopper the train waits on; the swipe input calls it.
    void ExecutePathTransition(engine::Transform* chosenPath);

    // --- wagons ---
    void AddNewWagon(bool isGoldRail);
    void AddNewWagons(int count, bool isGoldRail);
    void OnCoinCollected(int coinsPerWagon, int amount);

    // --- skins ---
    void ApplySkins(int locoIndex, int wagonIndex);
    void ApplySkinById(const std::string& locoID, const std::string& wagonID);
    void FetchSkinDataFromProjectSettings();
    void FetchParticlesDataFromProject();

    // --- sequences ---
    void TriggerCrashSequence();
    void TriggerVictorySequence(std::function<void()> onComplete);
    void TriggerCarBounce(engine::Transform* car);

    // --- read-only views for the level flow and the screens ---
    bool IsWaitingAtStopper() const { return run_->isWaitingAtStopper; }
    bool IsCrashed() const { return run_->isCrashed; }
    bool HasWon() const { return isLevelComplete; }
    Rails* CurrentStopperRail() const { return run_->currentStopperRail.Get(); }
    // The skin pair last asked for through ApplySkins (-1 before any), as requested, before clamping.
    int AppliedLocomotiveSkin() const { return skins_.requestedLocomotive; }

private:
    // Tests read the rest of the train's state through it (tests/support/TrainProbe.h).
    friend struct TrainProbe;

    // set-up
    float GetCruiseSpeed() const;
    void CheckForStartingRailOverlap();
    void EndIntersectionStopperCooldown();
    void DiscoverWagons();
    void CacheUIGameplay();
    void ClearRailState();
    // The tuning values the motion divides by or steps with, made safe once at start.
    void SanitizeTuning();

    // motion
    void SpeedControlEngine();
    void AdvancePathChain();
    void MoveTowards(const engine::Vector3& direction);
    void CatchUpSensorDetection();
    void SyncSensorSweepPosition();
    void RecordLocomotiveHistory();
    void UpdateIntersectionStopperCooldown();
    void SetBodyRotation(const engine::Quaternion& rotation);
    void StopBody();

    // decisions
    void HandleFrontContact(engine::Transform* hitWaypoint);
    void RememberContact(engine::Transform* piece, bool actedOn = true) { contacts_->Remember(piece, actedOn); }
    void SteerTowards(engine::Transform* piece);
    void IgnoreActiveIntersectionStopper(Rails* stopper);
    void HaltOnStopper(Rails* stopper);
    void LogCrashContact(engine::Transform* hit) const;
    void BuildPathChain(engine::Transform* chosenPath);
    void PickRailAfterPathChain(const std::vector<engine::Ref<engine::Transform>>& finishedNodes);
    void CheckForOverlappingNormalRailAfterCurveLock();
    void DeactivateOverlappingNormals(engine::Transform* stopperTransform);
    void EnterIntersection(IntersectionManager* intersection);
    void TurnStoppersBackOn(IntersectionManager* intersection);
    void ReleaseActiveIntersection(IntersectionManager* released, bool snapToFullSpeed);
    float IntersectionTurnDistance() const { return static_cast<float>(curveChainLength) * 0.5f; }
    float CalculateIntersectionClearDistance() const { return intersectionClearSafetyMargin * IntersectionTurnDistance(); }
    void LogIntersection(std::string_view message) const;
    void LogRunState() const;

    // wagons
    engine::GameObject* ResolveWagonPrefab(bool isGoldRail);
    float GetSegmentMeasuredLength(engine::Transform* segment);
    float GetOrMeasurePrefabLength(engine::GameObject* prefab, float fallbackLength);
    void ResolvePositionAlongRail(engine::Transform* referenceSegment, float distance, engine::Vector3& position,
                                  engine::Quaternion& rotation);
    void IgnoreCollisionsWithTrain(engine::GameObject* newWagon);
    void RepositionDiscoveredWagons();
    void WarmUpPhysicsForLevel();
    // A length or spacing that is not a positive finite number falls back to `fallback`, with one warning.
    float UsableLength(float value, float fallback, std::string_view what);

    // skins
    void FindSpawnPoint();
    static engine::Transform* FindChildByNameRecursive(engine::Transform* parent, std::string_view targetName);
    void EnsureCoinNose();
    void InitializeAllSkins();
    void ApplySkinsUnremembered(int locoIndex, int wagonIndex);

    // swipe input (TrainControllerSwipe.cpp)
    void TrackSwipeInput();
    engine::Transform* ParseSwipeToRelativePath(const engine::Vector2& delta) const;
    void UpdateMovingAudioState();
    void UpdateHelperTimer();
    void HideHelperHand();

    // sequences
    engine::Routine DelayedLoseSequence();
    engine::Routine VictoryWaveRoutine(std::function<void()> onComplete);
    engine::Routine AnimateElevateWave(engine::Ref<engine::Transform> segment, float speedScale);
    engine::Routine AnimateCarBounce(engine::Ref<engine::Transform> activeSkin);
    std::string CrashTrainId() const;

    // --- run-time state: a copy of the train starts it afresh ---
    struct RunState {
        engine::Ref<engine::Rigidbody> rb;
        std::vector<engine::Ref<engine::Transform>> trainSegments;  // the locomotive, then each wagon in order
        engine::Ref<engine::Transform> steeringTarget;
        float currentSpeed = 0.0f;
        float targetSpeed = 0.0f;
        bool isCrashed = false;
        bool isPausedForGoalPickup = false;
        bool isWaitingAtStopper = false;
        engine::Ref<Rails> currentStopperRail;
        engine::Ref<engine::GameObject> lastActivatedPath;
        engine::Ref<UIGameplay> cachedUIGameplay;
        engine::Ref<engine::Camera> cachedUICamera;
        engine::Ref<engine::GameObject> sessionGoldWagonPrefab;
        RailNetwork railNetwork;
        std::vector<HistoryPoint> locomotiveHistory;
    };
    engine::NonCopied<RunState> run_;

    engine::NonCopied<TrainSteering> steering_;
    engine::NonCopied<PathChain> pathChain_;
    engine::NonCopied<IntersectionCrossing> crossing_;
    engine::NonCopied<ContactMemory> contacts_;
    engine::NonCopied<SensorSweep> sensorSweep_;
    engine::NonCopied<SwipeGesture> swipe_;
    engine::NonCopied<HelperHandTimer> helperHand_;
    engine::NonCopied<CarSpacing> spacing_;
    // Copied: the pair asked for on a template (the station re-skins the train's template) stands in its copies.
    TrainSkinState skins_;
};

}  // namespace Velmor::Quenderholt
