#pragma once
// An undirected graph over the rail pieces of the loaded level. Its one job: the point a given distance behind
// a position, measured along the rails, and the rotation of a car standing there. A wagon is placed through it
// when the recorded path of the car ahead is too short.
//
// Nodes are the transforms of every rail piece in the scene, active or not (pieces that are switched on and off
// later keep their entries), plus the path targets of the stoppers. Normal and Curve pieces link to every node
// within the connection radius; stoppers link only to their path targets. A radius of 0 is estimated from the
// level's piece spacing and grown until the largest connected part holds 95 % of the nodes.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Transform;
}

namespace Velmor::Quenderholt {

class Rails;

class RailNetwork {
public:
    // Rebuilds the whole graph from the scene.
    void Build(float manualConnectionRadius);

    // The pose distanceBehind along the rails behind currentPosition (behind = against forwardHeading). Both
    // outputs are always written; false (with a straight-back pose) when the graph holds no usable node.
    bool TryGetPositionBehind(const engine::Vector3& currentPosition, const engine::Vector3& forwardHeading,
                              float distanceBehind, engine::Vector3& resultPosition,
                              engine::Quaternion& resultRotation) const;

    bool IsBuilt() const { return isBuilt; }
    float ConnectDistance() const { return maxConnectDistance; }
    size_t NodeCount() const { return nodes_.size(); }
    // The neighbours of a node (empty for a transform that is not a node); for checks of the layout.
    std::vector<engine::Transform*> NeighboursOf(const engine::Transform* node) const;

private:
    static constexpr float RadiusGrowthFactor = 1.5f;
    static constexpr int MaxGrowthIterations = 8;
    static constexpr float ConnectivityTargetRatio = 0.95f;
    static constexpr int MaxWalkChoices = 4096;
    static constexpr int NoNode = -1;

    struct Node {
        engine::Ref<engine::Transform> transform;
        std::vector<int> neighbours;  // indices into nodes_, each at most once
    };

    static float EstimateInitialRadius(const std::vector<engine::Transform*>& nodes);
    void RebuildEdges(const std::vector<engine::Transform*>& nodes, const std::vector<Rails*>& normalOrCurveRails,
                      const std::vector<Rails*>& stopperRails, float radius);
    // Over the components reached from the first railNodeCount entries (the rail pieces).
    int LargestConnectedComponentSize(size_t railNodeCount) const;
    void ConnectWithinDistance(engine::Transform* origin, const std::vector<engine::Transform*>& candidates,
                               float distanceThreshold);
    void LinkIfPresent(engine::Transform* from, engine::Transform* to);
    void AddEdge(engine::Transform* a, engine::Transform* b);
    int EntryFor(engine::Transform* t);
    int FindNearestBehindNode(const engine::Vector3& currentPosition, const engine::Vector3& forwardHeading) const;
    int FindNearestWithinRadius(const engine::Vector3& currentPosition, float searchRadius,
                                const engine::Vector3& heading, bool requireBehind, bool limitRadius) const;
    int ChooseNextNode(int current, int previous, const engine::Vector3& preferredDirection) const;
    engine::Vector3 PeekWalkDirection(int node, int cameFrom, const engine::Vector3& preferredDirection) const;
    static engine::Vector3 BlendWalkDirections(const engine::Vector3& a, const engine::Vector3& b);
    bool Alive(int node) const;
    engine::Vector3 PositionOf(int node) const;

    // Adjacency in insertion order; index_ finds a transform's entry.
    std::vector<Node> nodes_;
    std::unordered_map<const engine::Transform*, int> index_;
    bool isBuilt = false;
    float maxConnectDistance = 1.0f;
    mutable bool warnedBadDistance_ = false;
};

}  // namespace Velmor::Quenderholt
