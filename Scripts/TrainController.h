#pragma once
// The locomotive: one component on the train's object, next to its rigid body. It runs the whole train: the
// motion along the rail pieces, the decisions at stoppers and intersections, the wagons that follow it, the
// skins and the crash and victory sequences. Other parts find it by a scene search; it is not a singleton.
//
// Its code is split by concern: TrainController.cpp (set-up, pause and resume, cruise speed),
// TrainControllerMotion.cpp (the physics step), TrainControllerDecisions.cpp (the front sensor's contacts,
// the path choice, intersections and the decision log), TrainControllerWagons.cpp, TrainControllerSkins.cpp
// and TrainControllerSequences.cpp (crash, victory, car bounce).
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "IntersectionManager.h"
#include "LevelElement.h"
#include "ParticlesSystem.h"
#include "RailNetwork.h"
#include "Rails.h"
#include "TrainSensor.h"
#include "WagonController.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class Rigidbody;
}  // namespace engine

namespace Velmor::Quenderholt {

class UIGameplay;

class TrainController : public TrainSensorListener {
public:
    // The spacing of the rail pieces along a track; the default sweep radius lies below half of it.
    static constexpr float DestinationPointSpacing = 0.5f;
    // A rail piece reported again within this much travel since it was last acted on is the same contact
    // seen a second time (by the trigger and by the sweep of the same stretch): it is not acted on again.
    static constexpr float RepeatContactTravel = 1.0f;

    // --- fields, in declaration order ---
private:
    engine::Ref<engine::Rigidbody> rb;

public:
    LevelElement* trainSkinData = nullptr;
    LevelElement* wagonSkinData = nullptr;
    engine::Ref<engine::Transform> trainPlaceholder;
    engine::Ref<engine::GameObject> selectedWagonPrefab;

private:
    std::vector<engine::Ref<engine::GameObject>> spawnedSkinModels;
    std::vector<engine::Ref<engine::Transform>> trainSegments;

public:
    engine::Ref<TrainSensor> sensorFront;
    engine::Ref<TrainSensor> sensorBack;
    float sensorSweepRadius = 0.2f;

private:
    engine::Vector3 lastSensorFrontWorldPos{0.0f};
    bool hasSensorFrontHistory = false;

public:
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

private:
    engine::Ref<engine::Transform> steeringTarget;
    engine::Vector3 lastHeading{0.0f, 0.0f, 1.0f};
    float lastSlope = 0.0f;

public:
    int curveChainLength = 3;

private:
    int curveLockRemainingCount = 0;

public:
    float pathNodeReachDistance = 0.3f;

private:
    std::vector<engine::Ref<engine::Transform>> pathChainNodes;
    int pathChainNext = 0;
    engine::Ref<engine::Transform> pendingRailAfterChain;
    float currentSpeed = 0.0f;
    float targetSpeed = 0.0f;

public:
    bool isLevelComplete = false;

private:
    bool isCrashed = false;
    bool isPausedForGoalPickup = false;
    bool isWaitingAtStopper = false;
    engine::Ref<Rails> currentStopperRail;
    engine::Ref<engine::GameObject> lastActivatedPath;
    engine::Ref<IntersectionManager> activeIntersection;
    engine::Ref<Rails> intersectionEntryStopper;
    bool intersectionSpeedRestored = false;

public:
    float intersectionClearSafetyMargin = 1.2f;

private:
    float intersectionClearDistanceRemaining = 0.0f;
    engine::Ref<IntersectionManager> intersectionCooldownTarget;

public:
    float intersectionReleaseDistance = 2.5f;

private:
    float intersectionReleaseRemaining = 0.0f;
    std::vector<engine::Ref<IntersectionManager>> allIntersections;
    // The swipe input reads these (built with the screens).
    engine::Vector2 swipeStartPos{0.0f};
    bool isTrackingSwipe = false;
    float stopperWaitTimer = 0.0f;
    bool helperUIShown = false;
    engine::Ref<UIGameplay> cachedUIGameplay;
    engine::Ref<engine::Camera> cachedUICamera;

public:
    int coinsCollectedThisLevel = 0;

private:
    engine::Ref<engine::GameObject> sessionGoldWagonPrefab;
    std::unordered_map<const engine::GameObject*, float> measuredPrefabLengthCache;
    float cachedLocomotiveLength = -1.0f;

public:
    float manualRailConnectionRadius = 0.0f;

private:
    RailNetwork railNetwork;
    std::vector<HistoryPoint> locomotiveHistory;

public:
    TrainController();

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

    // --- set-up and state ---
    const std::vector<engine::Ref<engine::Transform>>& TrainSegments() const { return trainSegments; }
    bool HasStartedMoving() const { return currentSpeed > 0.01f; }
    void PauseForGoalCompletionPickup();
    void ResumeAfterGoalCompletionPickup();

    // --- the front sensor and the path choice ---
    // A contact of the front sensor (its trigger or the sweep). A rail piece acted on within
    // RepeatContactTravel of travel is not acted on again.
    void OnFrontSensorEnter(engine::Transform* hitWaypoint);
    void OnRearSensorEnter(engine::Transform*) {}
    void OnRearSensorExit(engine::Transform*) {}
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

    // --- read-only views for the level flow, the screens and tests ---
    float CurrentSpeed() const { return currentSpeed; }
    float TargetSpeed() const { return targetSpeed; }
    bool IsWaitingAtStopper() const { return isWaitingAtStopper; }
    bool IsPausedForGoalPickup() const { return isPausedForGoalPickup; }
    bool IsCrashed() const { return isCrashed; }
    bool HasWon() const { return isLevelComplete; }
    Rails* CurrentStopperRail() const { return currentStopperRail.Get(); }
    engine::Transform* SteeringTarget() const { return steeringTarget.Get(); }
    IntersectionManager* ActiveIntersection() const { return activeIntersection.Get(); }
    IntersectionManager* IntersectionCooldownTarget() const { return intersectionCooldownTarget.Get(); }
    int CurveLockRemainingCount() const { return curveLockRemainingCount; }
    const std::vector<engine::Ref<engine::Transform>>& PathChainNodes() const { return pathChainNodes; }
    const std::vector<HistoryPoint>& LocomotiveHistory() const { return locomotiveHistory; }
    const std::vector<engine::Ref<engine::GameObject>>& SpawnedSkinModels() const { return spawnedSkinModels; }
    const RailNetwork& Network() const { return railNetwork; }
    // The skin pair last asked for through ApplySkins (-1 before any), as requested, before clamping.
    int AppliedLocomotiveSkin() const { return appliedLocomotiveSkin_; }
    int AppliedWagonSkin() const { return appliedWagonSkin_; }
    // The names of the rail pieces the front sensor acted on, in order (for checks of a run).
    const std::vector<std::string>& ContactLog() const { return contactLog_; }
    void SetContactLogEnabled(bool enabled) { contactLogEnabled_ = enabled; }

private:
    // set-up
    bool IsFollowingPathChain() const { return pathChainNext < static_cast<int>(pathChainNodes.size()); }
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
    bool IsRepeatContact(const engine::Transform* piece) const;
    // actedOn: the contact changed the train's course (it goes into the contact log).
    void RememberContact(engine::Transform* piece, bool actedOn = true);
    void SteerTowards(engine::Transform* piece);
    void IgnoreActiveIntersectionStopper(Rails* stopper);
    void HaltOnStopper(Rails* stopper);
    void LogCrashContact(engine::Transform* hit) const;
    void BuildPathChain(engine::Transform* chosenPath);
    std::string DescribePathChain() const;
    void PickRailAfterPathChain(const std::vector<engine::Ref<engine::Transform>>& finishedNodes);
    void CheckForOverlappingNormalRailAfterCurveLock();
    IntersectionManager* FindIntersectionForStopper(const Rails* stopper) const;
    void DeactivateOverlappingNormals(engine::Transform* stopperTransform);
    void BeginIntersectionStopperCooldown(IntersectionManager* intersection, float clearDistance);
    void ReleaseActiveIntersection();
    float IntersectionTurnDistance() const { return static_cast<float>(curveChainLength) * 0.5f; }
    float CalculateIntersectionClearDistance() const { return intersectionClearSafetyMargin * IntersectionTurnDistance(); }
    void LogIntersection(std::string_view message) const;
    void LogRunState() const;

    // wagons
    engine::GameObject* ResolveWagonPrefab(bool isGoldRail);
    float GetSegmentMeasuredLength(engine::Transform* segment);
    float GetLocomotiveMeasuredLength();
    float GetOrMeasurePrefabLength(engine::GameObject* prefab, float fallbackLength);
    float MeasureInstanceLength(engine::GameObject* instance, float fallbackLength) const;
    void ResolvePositionAlongRail(engine::Transform* referenceSegment, float distance, engine::Vector3& position,
                                  engine::Quaternion& rotation);
    const std::vector<HistoryPoint>* GetHistoryFor(engine::Transform* referenceSegment) const;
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

    // sequences
    engine::Routine DelayedLoseSequence();
    engine::Routine VictoryWaveRoutine(std::function<void()> onComplete);
    engine::Routine AnimateElevateWave(engine::Ref<engine::Transform> segment, float speedScale);
    engine::Routine AnimateCarBounce(engine::Ref<engine::Transform> activeSkin);
    std::string CrashTrainId() const;

    struct RecentContact {
        engine::Ref<engine::Transform> piece;
        float odometer = 0.0f;
    };
    std::vector<RecentContact> recentContacts_;
    float odometer_ = 0.0f;  // travel since start, speed x step
    int appliedLocomotiveSkin_ = -1;
    int appliedWagonSkin_ = -1;
    bool hasRequestedSkins_ = false;  // ApplySkins ran before the set-up: the set-up keeps that pair
    bool warnedBadLength_ = false;
    bool contactLogEnabled_ = false;
    std::vector<std::string> contactLog_;
};

}  // namespace Velmor::Quenderholt
