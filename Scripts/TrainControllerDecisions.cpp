// What the locomotive does with each contact of its front sensor: steer, halt on a stopper, remember the
// rail beyond a path, ignore the stoppers of the intersection it crosses; the path choice; the decision log.
#include <algorithm>
#include <cmath>

#include "AudioManager.h"
#include "GameSettingsManager.h"
#include "LevelManager.h"
#include "TrainController.h"
#include "TrainSensor.h"
#include "UI/UIHelper.h"
#include "UI/UIManager.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace Velmor::Quenderholt {

namespace {

// Gives log text for a pointer that may be null, so callers can pass the result of a lookup
// straight in; `none` is what a null prints as.
std::string NameOf(const engine::Component* c, std::string_view none = "none") {
    return c ? c->gameObject()->Name() : std::string(none);
}

// Compares by object, not by name. Callers pass a non-null transform, so a reference that reads as
// null cannot count as a match.
bool Contains(const std::vector<engine::Ref<engine::Transform>>& list, const engine::Transform* t) {
    return std::any_of(list.begin(), list.end(), [t](const auto& r) { return r.Get() == t; });
}

}  // namespace

// The flag is tested here for plain messages. Callers that build theirs with fmt::format test it
// first as well, so that no string is put together while the log is off.
void TrainController::LogIntersection(std::string_view message) const {
    if (logIntersectionDecisions) engine::Log::Info("[LOCO-INTERSECTION] {}", message);
}

// The repeat filter sits only at this entry. PickRailAfterPathChain and
// CheckForOverlappingNormalRailAfterCurveLock call HandleFrontContact directly, because the piece
// they pick may already have been remembered during the turn and must still be acted on.
void TrainController::OnFrontSensorEnter(engine::Transform* hitWaypoint) {
    if (!hitWaypoint) return;
    // The trigger and the sweep both see the stretch the sensor travelled, and the sweep starts on the piece
    // the train just left: a rail piece acted on a moment ago is the same contact again.
    if (hitWaypoint->GetComponent<Rails>() && contacts_->IsRepeat(hitWaypoint)) return;
    HandleFrontContact(hitWaypoint);
}

// The order of the tests is the rule: a train contact comes before everything, then the crashed or
// won check, then rails other than stoppers, and stoppers last. A stopper is therefore acted on
// even while a path chain is being followed, whereas other rails met then only wait their turn.
void TrainController::HandleFrontContact(engine::Transform* hitWaypoint) {
    if (!hitWaypoint) return;
    // The locomotive's own object is left out; any other object with the tag, such as a wagon that
    // carries it, counts as a crash.
    if (hitWaypoint->gameObject()->CompareTag("Train") && hitWaypoint != transform()) {
        // Only the log line depends on the run's state. The sequence below is asked for on each
        // such contact, also after a crash or a win.
        if (!run_->isCrashed && !isLevelComplete) LogCrashContact(hitWaypoint);
        TriggerCrashSequence();
        return;
    }
    Rails* rail = hitWaypoint->GetComponent<Rails>();
    if (!rail) return;
    // A crashed or won run takes no more decisions: a stopper met in the same sweep as the crash, or relayed
    // by the trigger afterwards, would otherwise show its arrows and play the stop sound.
    if (run_->isCrashed || isLevelComplete) return;

    if (rail->railType != Rails::RailType::Stopper) {
        // During a chain the nodes set the course, so a contact must not move steeringTarget. A
        // node of the chain is remembered as not acted on; a rail outside it is kept as pending
        // for PickRailAfterPathChain to use when the turn is over.
        if (pathChain_->IsFollowing()) {
            if (pathChain_->Contains(hitWaypoint)) {
                RememberContact(hitWaypoint, false);
                return;
            }
            pathChain_->SetPendingRail(hitWaypoint);
            RememberContact(hitWaypoint);
            return;
        }
        if (rail->railType == Rails::RailType::Normal) {
            // Returns before RememberContact, so a straight piece passed over during the curve
            // lock is not recorded as dealt with.
            if (pathChain_->IsCurveLocked()) return;
            RememberContact(hitWaypoint);
            SteerTowards(hitWaypoint);
            return;
        }
        // The curve is steered to first and the overlap check runs second, so a straight rail
        // already under the sensor can replace the curve as target as soon as the lock ends.
        const bool lockEnded = pathChain_->CountCurveContact();
        RememberContact(hitWaypoint);
        SteerTowards(hitWaypoint);
        if (lockEnded) CheckForOverlappingNormalRailAfterCurveLock();
        return;
    }

    // Any stopper ends the curve lock, including one that is ignored just below because it belongs
    // to the intersection being crossed.
    pathChain_->ClearCurveLock();
    RememberContact(hitWaypoint);
    if (IntersectionManager* crossing = crossing_->Active(); crossing && crossing->ContainsStopper(rail)) {
        IgnoreActiveIntersectionStopper(rail);
        return;
    }
    HaltOnStopper(rail);
}

// Outside an intersection only targetSpeed changes here and currentSpeed keeps its value. While an
// intersection is active currentSpeed is set as well, so the new speed holds at once.
void TrainController::SteerTowards(engine::Transform* piece) {
    run_->steeringTarget = piece;
    run_->targetSpeed = GetCruiseSpeed();
    if (crossing_->Active()) run_->currentSpeed = run_->targetSpeed;
}

// Called before the crash sequence is triggered, so speed and target read as they were at the
// contact. The pitch wraps upwards: a train tilted by -10 degrees is logged as 350.
void TrainController::LogCrashContact(engine::Transform* hit) const {
    const engine::Vector3 h = hit->Position();
    const engine::Vector3 p = transform()->Position();
    // In whole degrees from 0 to 359, so a level train never reads "-0".
    const float pitch = engine::Math::Repeat(std::round(engine::Math::EulerAngles(transform()->Rotation()).x), 360.0f) + 0.0f;
    engine::Transform* target = run_->steeringTarget.Get();
    engine::Log::Warning(
        "[LOCO] Crash: front sensor hit '{}' (tag Train) at ({:.2f}, {:.2f}, {:.2f}); train at ({:.2f}, {:.2f}, {:.2f}), "
        "speed {:.1f}, pitch {:.0f}, steeringTarget '{}'.",
        hit->gameObject()->Name(), h.x, h.y, h.z, p.x, p.y, p.z, run_->currentSpeed, pitch,
        target ? target->gameObject()->Name() : "none");
}

// steeringTarget is left alone, so the train keeps its course over the stopper. Both speeds jump
// to top speed only when PassStopper answers true.
void TrainController::IgnoreActiveIntersectionStopper(Rails* stopper) {
    if (crossing_->PassStopper(stopper)) run_->currentSpeed = run_->targetSpeed = GameSettingsManager::TopSpeed();
    if (logIntersectionDecisions) {
        LogIntersection(fmt::format("Stopper '{}' IGNORED: inside active intersection '{}' (entry stopper '{}', speed restored: {})",
                                    NameOf(stopper), NameOf(crossing_->Active()), NameOf(crossing_->EntryStopper()),
                                    crossing_->SpeedRestored() ? "True" : "False"));
    }
}

// Drops all state of the last turn before taking on the new stopper. currentStopperRail has to be
// set before DeactivateOverlappingNormals runs, since that method reads it to spare the stopper's
// own paths.
void TrainController::HaltOnStopper(Rails* stopper) {
    crossing_->Leave();
    pathChain_->Clear();
    // ExecutePathTransition switched this path on for the last turn; it goes off again here, and
    // the reference is cleared so that it is not switched off a second time.
    if (engine::GameObject* path = run_->lastActivatedPath.Get()) path->SetActive(false);
    run_->lastActivatedPath = nullptr;
    StopBody();
    // The halt comes in a fixed step; an interpolated Transform still shows a pose short of it and would creep
    // on to the halting pose over the next frames. The train shows where it stopped at once.
    if (engine::Rigidbody* body = run_->rb.Get()) {
        body->SetPosition(body->Position());
        body->SetRotation(body->Rotation());
    }

    run_->steeringTarget = stopper->transform();
    run_->currentSpeed = run_->targetSpeed = 0.0f;
    run_->isWaitingAtStopper = true;
    run_->currentStopperRail = stopper;
    // The time is the one a replay file counts in, so a scripted play can be written from a first run's log.
    const engine::Vector3 heading = transform()->Forward();
    engine::Log::Info("[LOCO] Waiting at stopper '{}' at {:.2f} s, heading ({:.2f}, {:.2f}).", NameOf(stopper),
                      engine::Time::unscaledTime(), heading.x, heading.z);
    if (logIntersectionDecisions) {
        // The first segment is the locomotive, hence the minus one: four segments are logged as
        // three wagons. The intersection is looked up from the stopper because the active one was
        // left at the top of this method.
        LogIntersection(fmt::format("STOP at '{}' (intersection '{}'), wagons: {}", NameOf(stopper),
                                    NameOf(crossing_->FindForStopper(stopper)),
                                    static_cast<int>(run_->trainSegments.size()) - 1));
    }
    // Only a warning: the train still halts and waits. ExecutePathTransition ignores a null path,
    // so no swipe could start it again.
    if (!stopper->pathRight && !stopper->pathLeft && !stopper->pathForward) {
        engine::Log::Warning("[LOCO] Stopper '{}' has no path objects: the train cannot leave it.", NameOf(stopper));
    }
    stopper->ShowIndicators();
    DeactivateOverlappingNormals(stopper->transform());
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayTrainStop(transform()->Position());
}

// Straight rails met during the curve lock were ignored, and the sensor may already stand inside
// one, where no new enter contact would come. The first straight rail in the query's order is
// taken, not the nearest, and the search stops there so that only one sets the course.
void TrainController::CheckForOverlappingNormalRailAfterCurveLock() {
    TrainSensor* sensor = sensorFront.Get();
    if (!sensor) return;
    for (engine::Collider* c : engine::Physics::OverlapSphere(sensor->transform()->Position(), 0.25f)) {
        Rails* r = c->GetComponent<Rails>();
        if (r && r->railType == Rails::RailType::Normal) {
            HandleFrontContact(r->transform());
            return;
        }
    }
}

// Works in two passes: the query result is read completely before any object is switched off, and
// the rails are held as references that are tested again before use. A rail with two colliders is
// listed twice, which does no harm.
void TrainController::DeactivateOverlappingNormals(engine::Transform* stopperTransform) {
    if (!stopperTransform) return;
    Rails* waitingOn = run_->currentStopperRail.Get();
    std::vector<engine::Ref<Rails>> overlapping;
    for (engine::Collider* c : engine::Physics::OverlapSphere(stopperTransform->Position(), 0.2f)) {
        if (Rails* r = c->GetComponent<Rails>()) overlapping.emplace_back(r);
    }
    for (const auto& ref : overlapping) {
        Rails* r = ref.Get();
        if (!r || r->transform() == stopperTransform) continue;
        // The three paths the waiting train can choose from may overlap the stopper and have to
        // stay as they are; the comparison is with the path objects themselves.
        if (waitingOn && (r->transform() == waitingOn->pathRight.Get() || r->transform() == waitingOn->pathLeft.Get() ||
                          r->transform() == waitingOn->pathForward.Get())) {
            continue;
        }
        if (r->railType == Rails::RailType::Normal) r->gameObject()->SetActive(false);
    }
}

// The path is activated before overlaps are resolved and the chain is built. currentStopperRail
// must survive until the end, because the chain, the heading, the intersection lookup and the
// arrows all read it. A null path changes nothing and the train keeps waiting.
void TrainController::ExecutePathTransition(engine::Transform* chosenPath) {
    if (!chosenPath) return;
    chosenPath->gameObject()->SetActive(true);
    run_->lastActivatedPath = chosenPath->gameObject();
    Rails::ResolveOverlappingDestinationPoints(Rails::DefaultOverlapTolerance);
    BuildPathChain(chosenPath);

    Rails* pathRail = chosenPath->GetComponent<Rails>();
    // The lock is used only when there is no chain and the path object is itself a curve. A
    // curveChainLength of 3 gives a lock of 2; a length of 0 would give -1 and is raised to 0.
    pathChain_->LockCurve(pathChain_->IsEmpty() && pathRail && pathRail->railType == Rails::RailType::Curve
                             ? std::max(curveChainLength - 1, 0)
                             : 0);

    engine::Transform* firstTarget = pathChain_->IsEmpty() ? chosenPath : pathChain_->First();
    engine::Vector3 v = firstTarget->Position() - transform()->Position();
    // The limit is a squared distance, about 0.03 units. With the target practically under the
    // train its direction means nothing, so the line from stopper to path is used instead.
    if (glm::dot(v, v) <= 0.001f && run_->currentStopperRail) v = chosenPath->Position() - run_->currentStopperRail->transform()->Position();
    engine::Vector3 heading;
    if (glm::dot(v, v) > 0.001f) {
        const float length = glm::length(v);
        // The length still includes height, so the flat heading can be shorter than 1: (3, 4, 0)
        // has length 5 and gives (0.6, 0, 0). It is brought back to length 1 before SetHeading.
        heading = length > 1e-5f ? engine::Vector3(v.x / length, 0.0f, v.z / length) : engine::Vector3(0.0f);
    } else {
        const engine::Vector3 pathForward = chosenPath->Forward();
        heading = engine::Vector3(pathForward.x, 0.0f, pathForward.z);
        // A path object may be placed facing either way along its track; the sign is chosen so
        // that the train does not turn back on itself.
        if (glm::dot(pathForward, transform()->Forward()) < 0.0f) heading = -heading;
    }
    // Catches a direction that is almost vertical, which leaves nearly nothing once height is
    // dropped; the train then keeps its present forward direction.
    if (heading.x * heading.x + heading.z * heading.z < 1e-4f) heading = transform()->Forward();
    const float headingLength = glm::length(heading);
    steering_->SetHeading(headingLength > 1e-5f ? heading / headingLength : engine::Vector3(0.0f));
    // At once, as a teleport of the body, so that the sensor stands where the snap put it before the sweep
    // position is taken.
    const engine::Quaternion snapped = engine::Math::LookRotation(steering_->Heading(), engine::kUp);
    if (engine::Rigidbody* body = run_->rb.Get()) {
        body->SetRotation(snapped);
    } else {
        transform()->SetRotation(snapped);
    }
    SyncSensorSweepPosition();
    run_->steeringTarget = firstTarget;

    // Has to come before currentStopperRail is cleared, as both the lookup and the entry stopper
    // are taken from it.
    EnterIntersection(crossing_->FindForStopper(run_->currentStopperRail.Get()));
    if (logIntersectionDecisions) {
        LogIntersection(fmt::format("SWIPE from '{}' -> path '{}', curve lock {}, path nodes {} ({}), active intersection '{}'",
                                    NameOf(run_->currentStopperRail.Get()), chosenPath->gameObject()->Name(),
                                    pathChain_->CurveLockRemaining(), pathChain_->Nodes().size(), pathChain_->Describe(),
                                    NameOf(crossing_->Active(), "NONE (stopper not listed in any IntersectionManager)")));
    }
    run_->currentSpeed = run_->targetSpeed = GetCruiseSpeed();
    if (Rails* stopper = run_->currentStopperRail.Get()) stopper->HideIndicators();
    run_->isWaitingAtStopper = false;
    run_->currentStopperRail = nullptr;
    if (helperHand_->Reset()) HideHelperHand();
}

// Stoppers are switched back on first and off second, so one that is in both sets ends up off.
// With the default tuning the clear distance passed in is 1.2 * 3 * 0.5 = 1.8.
void TrainController::EnterIntersection(IntersectionManager* intersection) {
    const IntersectionCrossing::Entered entered =
        crossing_->Enter(intersection, run_->currentStopperRail.Get(), CalculateIntersectionClearDistance());
    if (entered.stoppersBackOn) entered.stoppersBackOn->SetStoppersActive(true);
    if (entered.stoppersOff) entered.stoppersOff->SetStoppersActive(false);
}

// The start point is the stopper, or the train when there is none. The warnings do not stop the
// transition: without pieces the chain stays empty and the caller steers to the path object.
void TrainController::BuildPathChain(engine::Transform* chosenPath) {
    const engine::Vector3 from =
        run_->currentStopperRail ? run_->currentStopperRail->transform()->Position() : transform()->Position();
    switch (pathChain_->Build(chosenPath, from)) {
        case PathChain::Built::NoPieces:
            engine::Log::Warning("[LOCO] Path '{}' has no rail pieces: the train steers to the path object itself.",
                                 chosenPath->gameObject()->Name());
            break;
        case PathChain::Built::SinglePiece:
            engine::Log::Warning("[LOCO] Path '{}' has a single rail piece: the train steers straight to it.",
                                 chosenPath->gameObject()->Name());
            break;
        case PathChain::Built::Chain: break;
    }
}

// Tries the rail noted during the turn first and searches around the sensor only if that one is
// unusable. If both fail, steeringTarget is not touched.
void TrainController::PickRailAfterPathChain(const std::vector<engine::Ref<engine::Transform>>& finishedNodes) {
    engine::Ref<engine::Transform> candidate = pathChain_->TakePendingRail();
    // The pending rail may have been switched off since it was noted, or may be one of the nodes
    // just passed; steering to it would then lead nowhere or backwards.
    if (engine::Transform* c = candidate.Get(); c && c->gameObject()->ActiveInHierarchy() && !Contains(finishedNodes, c)) {
        const engine::Vector3 p = c->Position();
        if (logIntersectionDecisions) {
            LogIntersection(fmt::format("Steering to '{}' at ({:.2f},{:.2f}), the last rail the sensor touched during the turn",
                                        c->gameObject()->Name(), p.x, p.z));
        }
        HandleFrontContact(c);
        return;
    }
    TrainSensor* sensor = sensorFront.Get();
    if (!sensor) return;
    const engine::Vector3 f = steering_->FlatForward(transform()->Forward());
    const engine::Vector3 origin = transform()->Position();
    Rails* best = nullptr;
    float bestScore = 0.0f;
    for (engine::Collider* col : engine::Physics::OverlapSphere(sensor->transform()->Position(), 0.75f)) {
        Rails* r = col->GetComponent<Rails>();
        if (!r || r->railType == Rails::RailType::Stopper || !r->gameObject()->ActiveInHierarchy()) continue;
        if (Contains(finishedNodes, r->transform())) continue;
        const engine::Vector3 d = r->transform()->Position() - origin;
        // Scores by distance along the flat forward direction, so the rail furthest ahead wins,
        // not the nearest. Facing +z, a piece offset by (0.3, 0, 0.5) scores 0.5 and beats one at
        // (0, 0, 0.2).
        const float score = f.x * d.x + f.z * d.z;
        // The first rail is taken whatever its score, so one slightly behind the train is still
        // used if nothing else is there.
        if (!best || score > bestScore) {
            best = r;
            bestScore = score;
        }
    }
    if (!best) {
        LogIntersection("No rail under the sensor after the path chain; keeping the last path node as target");
        return;
    }
    if (logIntersectionDecisions) {
        const engine::Vector3 p = best->transform()->Position();
        // Indexed by the enum's value, so the order must follow Rails::RailType. Stoppers were
        // skipped in the search, but their entry keeps Curve in its place.
        static constexpr const char* kKinds[] = {"Normal", "Stopper", "Curve"};
        LogIntersection(fmt::format("Steering to '{}' ({}) at ({:.2f},{:.2f}) after the path chain", NameOf(best),
                                    kKinds[static_cast<int>(best->railType)], p.x, p.z));
    }
    HandleFrontContact(best->transform());
}

// The flag means that no exit stopper has restored the speed yet, which is why the log prints its
// opposite. `released` is used only for that log line.
void TrainController::ReleaseActiveIntersection(IntersectionManager* released, bool snapToFullSpeed) {
    if (logIntersectionDecisions) {
        LogIntersection(fmt::format("Released active intersection '{}' after leaving it (speed restored by exit stopper: {})",
                                    NameOf(released), snapToFullSpeed ? "False" : "True"));
    }
    if (snapToFullSpeed) run_->currentSpeed = run_->targetSpeed = GameSettingsManager::TopSpeed();
}

// Returns before the scene searches, which would cost time for nothing with the log off. Inactive
// objects are searched too, otherwise the inactive count would stay at zero; a level index of -1
// means there is no LevelManager.
void TrainController::LogRunState() const {
    if (!logIntersectionDecisions) return;
    int stoppers = 0, activeStoppers = 0, normals = 0, inactiveNormals = 0, curves = 0;
    const std::vector<Rails*> all = engine::FindObjectsOfType<Rails>(true);
    for (Rails* r : all) {
        const bool active = r->gameObject()->ActiveInHierarchy();
        switch (r->railType) {
            case Rails::RailType::Stopper: ++stoppers, activeStoppers += active ? 1 : 0; break;
            case Rails::RailType::Normal: ++normals, inactiveNormals += active ? 0 : 1; break;
            case Rails::RailType::Curve: ++curves; break;
        }
    }
    LevelManager* manager = LevelManager::Instance();
    LogIntersection(fmt::format(
        "RUN STATE at loco start: level index {}, TrainControllers {}, WagonControllers {}, IntersectionManagers {}, "
        "Rails total {} (stoppers {}, active {}; normals {}, inactive {}; curves {}), timeScale {}, fixedDeltaTime {}",
        manager ? manager->CurrentLevelIndex() : -1, engine::FindObjectsOfType<TrainController>(true).size(),
        engine::FindObjectsOfType<WagonController>(true).size(), crossing_->IntersectionCount(), all.size(), stoppers,
        activeStoppers, normals, inactiveNormals, curves, engine::Time::timeScale(), engine::Time::fixedDeltaTime()));
}

}  // namespace Velmor::Quenderholt
