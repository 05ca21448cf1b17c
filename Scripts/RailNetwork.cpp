/*
 * Turns the rail pieces of the scene into an undirected graph and walks it backwards to place
 * something a given distance behind a position. Build gathers the pieces, settles a connection
 * radius and fills nodes_ and index_ through RebuildEdges. TryGetPositionBehind then picks a
 * starting node, steps from node to node with ChooseNextNode, and interpolates inside the segment
 * where the distance runs out. Nodes are passed around as indices into nodes_, which hold only
 * until the next RebuildEdges. Edges are fixed at build time, while positions are read from the
 * transforms at each query.
 */
#include "RailNetwork.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "Rails.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

namespace {

using engine::Quaternion;
using engine::Vector3;
namespace Math = engine::Math;

// A vector of length 1e-5 or less gives zero instead of a division by almost nothing, so callers
// that need a direction must handle that case.
Vector3 Normalise(const Vector3& v) {
    const float length = std::sqrt(Math::SqrMagnitude(v));
    return length > 1e-5f ? v / length : Vector3(0.0f);
}

// The limit is on the squared length, so a heading shorter than 0.01 is replaced by world forward.
Vector3 HeadingOrWorldForward(const Vector3& v) {
    return Math::SqrMagnitude(v) <= 1e-4f ? engine::kForward : Normalise(v);
}

Quaternion LookRot(const Vector3& v) { return Math::LookRotation(v, engine::kUp); }

}  // namespace

void RailNetwork::Build(float manualConnectionRadius) {
    std::vector<engine::Transform*> nodes;
    std::vector<Rails*> normalOrCurve;
    std::vector<Rails*> stoppers;
    for (Rails* rail : engine::FindObjectsOfType<Rails>(true)) {
        if (!rail) continue;
        nodes.push_back(rail->transform());
        (rail->railType == Rails::RailType::Stopper ? stoppers : normalOrCurve).push_back(rail);
    }

    float radius = manualConnectionRadius;
    // Written as a negated comparison so that NaN, like zero and negative values, leads to the
    // estimate.
    if (!(manualConnectionRadius > 0.0f)) {
        radius = EstimateInitialRadius(nodes);
        // Rounded up: with 30 pieces, 0.95 * 30 = 28.5 asks for a component of 29.
        const int target = static_cast<int>(std::ceil(ConnectivityTargetRatio * static_cast<float>(nodes.size())));
        for (int attempt = 0; attempt < MaxGrowthIterations; ++attempt) {
            RebuildEdges(nodes, normalOrCurve, stoppers, radius);
            if (nodes.empty() || LargestConnectedComponentSize(nodes.size()) >= target) break;
            radius *= RadiusGrowthFactor;
        }
    }

    maxConnectDistance = radius;
    // Needed even after the loop: a manual radius has built nothing yet, and when all attempts
    // fail the radius has grown once more since the last rebuild.
    RebuildEdges(nodes, normalOrCurve, stoppers, radius);
    isBuilt = !nodes_.empty();
}

float RailNetwork::EstimateInitialRadius(const std::vector<engine::Transform*>& nodes) {
    const size_t n = nodes.size();
    if (n < 2) return 1.0f;

    std::vector<Vector3> positions;
    positions.reserve(n);
    for (engine::Transform* t : nodes) positions.push_back(t->Position());

    std::vector<float> nearest(n, std::numeric_limits<float>::infinity());
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = a + 1; b < n; ++b) {
            const float d = Math::Distance(positions[a], positions[b]);
            nearest[a] = std::min(nearest[a], d);
            nearest[b] = std::min(nearest[b], d);
        }
    }
    std::sort(nearest.begin(), nearest.end());

    float typical = nearest[n / 2];
    for (size_t i = 1; i < n; ++i) {
        // The floor on the divisor lets coincident pieces (distance 0) count as the small side of
        // a jump without dividing by zero.
        if (nearest[i] / std::max(nearest[i - 1], 0.001f) >= 1.8f) {
            typical = nearest[i];
            break;
        }
    }
    // A radius of 0 would stay 0 however often Build multiplies it, so a small minimum is kept.
    return std::max(typical * 1.6f, 0.01f);
}

void RailNetwork::RebuildEdges(const std::vector<engine::Transform*>& nodes,
                               const std::vector<Rails*>& normalOrCurveRails, const std::vector<Rails*>& stopperRails,
                               float radius) {
    nodes_.clear();
    index_.clear();
    // Entering the pieces before any edge gives them the lowest indices, which
    // LargestConnectedComponentSize relies on, and keeps pieces without neighbours in the graph.
    for (engine::Transform* t : nodes) EntryFor(t);

    for (Rails* rail : normalOrCurveRails) ConnectWithinDistance(rail->transform(), nodes, radius);
    // A stopper does not search by distance itself, but it is among the candidates above, so a
    // nearby Normal or Curve piece still links to it, in both directions.
    for (Rails* stopper : stopperRails) {
        LinkIfPresent(stopper->transform(), stopper->pathForward.Get());
        LinkIfPresent(stopper->transform(), stopper->pathRight.Get());
        LinkIfPresent(stopper->transform(), stopper->pathLeft.Get());
    }
}

int RailNetwork::LargestConnectedComponentSize(size_t railNodeCount) const {
    // The rail pieces come first in the adjacency; path targets reached through them are counted too.
    std::vector<char> reached(nodes_.size(), 0);
    std::deque<int> queue;
    int largest = 0;
    for (size_t start = 0; start < railNodeCount && start < nodes_.size(); ++start) {
        if (reached[start]) continue;
        // Marked when queued, not when taken out, so a node reachable by two ways is counted once.
        reached[start] = 1;
        queue.push_back(static_cast<int>(start));
        int count = 0;
        while (!queue.empty()) {
            const int node = queue.front();
            queue.pop_front();
            ++count;
            for (int next : nodes_[node].neighbours) {
                if (reached[next] || !Alive(next)) continue;
                reached[next] = 1;
                queue.push_back(next);
            }
        }
        largest = std::max(largest, count);
    }
    return largest;
}

// Pairs of searching pieces are met from both ends; AddEdge drops the repeat. A distance equal to
// the threshold still connects.
void RailNetwork::ConnectWithinDistance(engine::Transform* origin, const std::vector<engine::Transform*>& candidates,
                                        float distanceThreshold) {
    const Vector3 from = origin->Position();
    const float thresholdSq = distanceThreshold * distanceThreshold;
    for (engine::Transform* other : candidates) {
        if (other == origin) continue;
        if (Math::SqrMagnitude(other->Position() - from) <= thresholdSq) AddEdge(origin, other);
    }
}

void RailNetwork::LinkIfPresent(engine::Transform* from, engine::Transform* to) {
    if (!from || !to) return;
    AddEdge(from, to);
}

void RailNetwork::AddEdge(engine::Transform* a, engine::Transform* b) {
    // Both indices are fetched before any reference into nodes_ is taken, because EntryFor may
    // append and move the vector's storage.
    const int ia = EntryFor(a);
    const int ib = EntryFor(b);
    auto link = [](std::vector<int>& list, int node) {
        if (std::find(list.begin(), list.end(), node) == list.end()) list.push_back(node);
    };
    link(nodes_[ia].neighbours, ib);
    link(nodes_[ib].neighbours, ia);
}

int RailNetwork::EntryFor(engine::Transform* t) {
    // The index offered is the slot the push_back below will fill, which keeps index_ and nodes_
    // in step.
    auto [it, inserted] = index_.try_emplace(t, static_cast<int>(nodes_.size()));
    if (inserted) nodes_.push_back(Node{engine::Ref<engine::Transform>(t), {}});
    return it->second;
}

bool RailNetwork::Alive(int node) const { return node >= 0 && nodes_[node].transform.Get() != nullptr; }

// The node must be alive; the transform is used without a check.
Vector3 RailNetwork::PositionOf(int node) const { return nodes_[node].transform->Position(); }

std::vector<engine::Transform*> RailNetwork::NeighboursOf(const engine::Transform* node) const {
    std::vector<engine::Transform*> result;
    auto it = index_.find(node);
    if (it == index_.end()) return result;
    for (int n : nodes_[it->second].neighbours) {
        if (Alive(n)) result.push_back(nodes_[n].transform.Get());
    }
    return result;
}

// Searches behind the position in growing circles, from 2 to 64 times maxConnectDistance, and
// returns the nearest hit of the first circle that has one. If all six are empty, the nearest
// living node on any side is taken, at any distance.
int RailNetwork::FindNearestBehindNode(const Vector3& currentPosition, const Vector3& forwardHeading) const {
    const Vector3 heading = HeadingOrWorldForward(forwardHeading);
    float r = maxConnectDistance;
    for (int i = 0; i < 6; ++i) {
        r *= 2.0f;
        const int found = FindNearestWithinRadius(currentPosition, r, heading, true, true);
        if (found != NoNode) return found;
    }
    return FindNearestWithinRadius(currentPosition, 0.0f, heading, false, false);
}

int RailNetwork::FindNearestWithinRadius(const Vector3& currentPosition, float searchRadius, const Vector3& heading,
                                         bool requireBehind, bool limitRadius) const {
    const float radiusSq = searchRadius * searchRadius;
    int best = NoNode;
    float bestSq = std::numeric_limits<float>::infinity();
    for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
        if (!Alive(i)) continue;
        const Vector3 toNode = PositionOf(i) - currentPosition;
        const float sq = Math::SqrMagnitude(toNode);
        if (limitRadius && sq > radiusSq) continue;
        // A node exactly beside or at the position has a dot product of 0 and counts as behind.
        if (requireBehind && glm::dot(heading, toNode) > 0.0f) continue;
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
        }
    }
    return best;
}

// Takes the neighbour whose direction turns least from preferredDirection: straight on scores 1, a
// 45 degree branch about 0.71. Excluding previous stops the walk from turning back on itself;
// NoNode excludes nothing. On equal scores the neighbour linked first wins.
int RailNetwork::ChooseNextNode(int current, int previous, const Vector3& preferredDirection) const {
    if (current < 0 || current >= static_cast<int>(nodes_.size())) return NoNode;
    const Vector3 from = PositionOf(current);
    int best = NoNode;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (int neighbour : nodes_[current].neighbours) {
        if (neighbour == previous || !Alive(neighbour)) continue;
        const Vector3 step = PositionOf(neighbour) - from;
        // A neighbour at practically the same spot has no direction to score, and skipping it also
        // keeps the segment length in the walk above zero.
        if (Math::SqrMagnitude(step) < 1e-4f) continue;
        const float score = glm::dot(preferredDirection, Normalise(step));
        if (score > bestScore) {
            bestScore = score;
            best = neighbour;
        }
    }
    return best;
}

// Looks one step ahead without moving. At a dead end the incoming direction is returned, so
// blending with it leaves the rotation straight.
Vector3 RailNetwork::PeekWalkDirection(int node, int cameFrom, const Vector3& preferredDirection) const {
    const int next = ChooseNextNode(node, cameFrom, preferredDirection);
    if (next != NoNode) {
        const Vector3 step = PositionOf(next) - PositionOf(node);
        if (Math::SqrMagnitude(step) > 1e-4f) return Normalise(step);
    }
    return preferredDirection;
}

Vector3 RailNetwork::BlendWalkDirections(const Vector3& a, const Vector3& b) {
    const Vector3 sum = a + b;
    // Opposite directions cancel to nearly zero and have no middle, so the first one is kept.
    return Math::SqrMagnitude(sum) > 1e-4f ? Normalise(sum) : a;
}

bool RailNetwork::TryGetPositionBehind(const Vector3& currentPosition, const Vector3& forwardHeading,
                                       float distanceBehind, Vector3& resultPosition,
                                       Quaternion& resultRotation) const {
    if (!(distanceBehind >= 0.0f) || !std::isfinite(distanceBehind)) {
        if (!warnedBadDistance_) {
            warnedBadDistance_ = true;
            engine::Log::Warning("[RailNetwork] Distance behind {} is not a usable distance; using 0.", distanceBehind);
        }
        distanceBehind = 0.0f;
    }

    const Vector3 h = HeadingOrWorldForward(forwardHeading);
    // The straight-back pose is written before the early returns, so both outputs are set when
    // they return false.
    resultPosition = currentPosition - h * distanceBehind;
    resultRotation = LookRot(h);
    if (!isBuilt) return false;

    const int q = FindNearestBehindNode(currentPosition, h);
    if (q == NoNode) return false;

    const Vector3 qPos = PositionOf(q);
    // From here on w points along the walk, away from the reference, which is why rotations are
    // built from -w.
    Vector3 w = Normalise(qPos - currentPosition);
    // Standing on the node gives no direction towards it, so the walk starts against the heading.
    if (Math::SqrMagnitude(qPos - currentPosition) <= 1e-10f) w = -h;

    const float f = Math::Distance(currentPosition, qPos);
    // The point lies before the first node: with the node 4 away and a distance of 3, t is 0.75.
    if (f >= distanceBehind) {
        const float t = Math::Clamp01(distanceBehind / std::max(f, 1e-4f));
        resultPosition = Math::Lerp(currentPosition, qPos, t);
        resultRotation = Math::Slerp(LookRot(h), LookRot(-BlendWalkDirections(w, PeekWalkDirection(q, NoNode, w))), t);
        return true;
    }

    // Holds the length covered from the reference to node. For a distance of 5, a first node at 2
    // and segments of 2, it becomes 4 after one segment, and the next is cut at t = 0.5.
    float walked = f;
    int node = q;
    int previous = NoNode;
    Vector3 p = qPos;
    // The cap bounds the walk on a closed loop, where the rails never run out.
    for (int choices = 0; choices < MaxWalkChoices; ++choices) {
        p = PositionOf(node);
        const int next = ChooseNextNode(node, previous, w);
        if (next == NoNode) break;
        previous = node;
        node = next;

        const Vector3 nextPos = PositionOf(next);
        const float s = Math::Distance(nextPos, p);
        const Vector3 w2 = Normalise(nextPos - p);
        if (walked + s < distanceBehind) {
            walked += s;
            w = w2;
            continue;
        }
        const float t = Math::Clamp01((distanceBehind - walked) / s);
        resultPosition = Math::Lerp(p, nextPos, t);
        // Each end uses the mean of the directions meeting at that node. The next segment would
        // start from the same mean, so the rotation does not jump when the point passes a node.
        resultRotation = Math::Slerp(LookRot(-BlendWalkDirections(w, w2)),
                                     LookRot(-BlendWalkDirections(w2, PeekWalkDirection(next, previous, w2))), t);
        return true;
    }

    // The rails ran out: straight on beyond the last node reached, away from the reference.
    if (node != NoNode && Alive(node)) p = PositionOf(node);
    resultPosition = p + w * (distanceBehind - walked);
    resultRotation = LookRot(-w);
    return true;
}

}  // namespace Velmor::Quenderholt
