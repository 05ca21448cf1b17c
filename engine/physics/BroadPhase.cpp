#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine::physics_world {
namespace {

constexpr float kDynamicMargin = 0.05f;  // fattening of moving colliders' boxes in the tree

btDbvtVolume VolumeOf(const Vector3& center, const Vector3& extents) {
    return btDbvtVolume::FromCE(btVector3(center.x, center.y, center.z), btVector3(extents.x, extents.y, extents.z));
}

// Appends the slots stored in the leaves of `tree` whose boxes touch `volume`.
void CollectLeaves(const btDbvt& tree, const btDbvtVolume& volume, std::vector<const btDbvtNode*>& stack,
                   std::vector<int>& out) {
    if (!tree.m_root) return;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        if (!Intersect(node->volume, volume)) continue;
        if (node->isinternal()) {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        } else {
            out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(node->data)));
        }
    }
}

// The tree of resting colliders. Leaves added since the last query or step wait in a list and go in together
// at the next one, in one balanced build when they are many (a level being built): inserting them one by one
// costs a descent each and leaves a lopsided tree. Nodes are Bullet's and allocated as it does, so the tree
// removes and updates them as its own.
class StaticTree {
public:
    StaticTree() = default;
    StaticTree(const StaticTree&) = delete;
    StaticTree& operator=(const StaticTree&) = delete;
    ~StaticTree() {
        for (btDbvtNode* node : pending_) FreeNode(node);
    }

    const btDbvt& Tree() const { return tree_; }
    int Leaves() const { return tree_.m_leaves; }

    void Add(ColliderRecord& rec, const btDbvtVolume& volume, int slot) {
        btDbvtNode* node = NewNode();
        node->volume = volume;
        node->data = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
        rec.leaf = node;
        rec.pendingIndex = static_cast<int>(pending_.size());
        pending_.push_back(node);
    }

    void Remove(ColliderRecord& rec) {
        if (rec.pendingIndex >= 0) {
            pending_[static_cast<size_t>(rec.pendingIndex)] = nullptr;
            FreeNode(rec.leaf);
        } else {
            tree_.remove(rec.leaf);
        }
        rec.leaf = nullptr;
        rec.pendingIndex = -1;
    }

    void Update(ColliderRecord& rec, btDbvtVolume volume) {
        if (rec.pendingIndex >= 0) rec.leaf->volume = volume;
        else tree_.update(rec.leaf, volume);
    }

    // Puts the waiting leaves into the tree.
    void Flush(std::vector<ColliderRecord>& records) {
        if (pending_.empty()) return;
        std::vector<btDbvtNode*> leaves;
        leaves.reserve(pending_.size());
        for (btDbvtNode* node : pending_) {
            if (!node) continue;
            records[static_cast<size_t>(reinterpret_cast<intptr_t>(node->data))].pendingIndex = -1;
            leaves.push_back(node);
        }
        pending_.clear();
        if (leaves.size() > 16 && leaves.size() * 8 > static_cast<size_t>(tree_.m_leaves)) {
            Rebuild(std::move(leaves));
            return;
        }
        for (btDbvtNode* node : leaves) {
            ColliderRecord& rec = records[static_cast<size_t>(reinterpret_cast<intptr_t>(node->data))];
            rec.leaf = tree_.insert(node->volume, node->data);
            FreeNode(node);
            ++inserts_;
        }
    }

    // A tree grown leaf by leaf is rebuilt once many of its leaves are new.
    void Optimize() {
        if (inserts_ > 16 && inserts_ * 8 > tree_.m_leaves) {
            tree_.optimizeTopDown();
            inserts_ = 0;
        }
    }

private:
    static btDbvtNode* NewNode() {
        auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
        node->parent = nullptr;
        node->childs[0] = node->childs[1] = nullptr;
        return node;
    }
    static void FreeNode(btDbvtNode* node) {
        if (node) btAlignedFree(node);
    }

    // The tree's leaves and the new ones, under new inner nodes split at the median of the widest axis.
    void Rebuild(std::vector<btDbvtNode*> leaves) {
        if (tree_.m_root) {
            std::vector<btDbvtNode*> stack{tree_.m_root};
            while (!stack.empty()) {
                btDbvtNode* node = stack.back();
                stack.pop_back();
                if (node->isleaf()) {
                    leaves.push_back(node);
                    continue;
                }
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                FreeNode(node);
            }
        }
        tree_.m_root = Build(leaves.data(), leaves.data() + leaves.size());
        tree_.m_root->parent = nullptr;
        tree_.m_leaves = static_cast<int>(leaves.size());
        inserts_ = 0;
    }

    static btDbvtNode* Build(btDbvtNode** first, btDbvtNode** last) {
        if (last - first == 1) return *first;
        btVector3 lo = (*first)->volume.Center(), hi = lo;
        for (btDbvtNode** it = first + 1; it != last; ++it) {
            lo.setMin((*it)->volume.Center());
            hi.setMax((*it)->volume.Center());
        }
        const int axis = (hi - lo).maxAxis();
        btDbvtNode** middle = first + (last - first) / 2;
        std::nth_element(first, middle, last, [axis](const btDbvtNode* a, const btDbvtNode* b) {
            return a->volume.Center()[axis] < b->volume.Center()[axis];
        });
        btDbvtNode* node = NewNode();
        node->childs[0] = Build(first, middle);
        node->childs[1] = Build(middle, last);
        node->childs[0]->parent = node;
        node->childs[1]->parent = node;
        Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
        return node;
    }

    btDbvt tree_;
    std::vector<btDbvtNode*> pending_;  // null where a waiting leaf was removed
    int inserts_ = 0;                   // leaves inserted one by one since the tree was last rebuilt
};

}  // namespace

struct BroadPhase::Trees {
    StaticTree staticTree;
    btDbvt dynamicTree;
    std::vector<const btDbvtNode*> stack;  // scratch of the queries
};

BroadPhase::BroadPhase() : trees_(std::make_unique<Trees>()) {}
BroadPhase::~BroadPhase() = default;

void BroadPhase::Insert(ColliderRecord& rec, int slot, bool dynamic, const Vector3& center, const Vector3& extents) {
    btDbvtVolume volume = VolumeOf(center, extents);
    rec.leafInDynamicTree = dynamic;
    if (!dynamic) {
        trees_->staticTree.Add(rec, volume, slot);
        return;
    }
    volume.Expand(btVector3(kDynamicMargin, kDynamicMargin, kDynamicMargin));
    rec.leaf = trees_->dynamicTree.insert(volume, reinterpret_cast<void*>(static_cast<intptr_t>(slot)));
}

void BroadPhase::Move(ColliderRecord& rec, const Vector3& center, const Vector3& extents, const Vector3& ahead) {
    btDbvtVolume volume = VolumeOf(center, extents);
    if (rec.leafInDynamicTree)
        trees_->dynamicTree.update(rec.leaf, volume, btVector3(ahead.x, ahead.y, ahead.z), kDynamicMargin);
    else
        trees_->staticTree.Update(rec, volume);
}

void BroadPhase::Remove(ColliderRecord& rec) {
    if (!rec.leaf) return;
    if (rec.leafInDynamicTree) {
        trees_->dynamicTree.remove(rec.leaf);
        rec.leaf = nullptr;
    } else {
        trees_->staticTree.Remove(rec);
    }
}

void BroadPhase::Query(const Vector3& center, const Vector3& extents, bool includeStatic,
                       std::vector<ColliderRecord>& records, std::vector<int>& out) {
    const btDbvtVolume volume = VolumeOf(center, extents);
    out.clear();
    if (includeStatic) {
        trees_->staticTree.Flush(records);
        CollectLeaves(trees_->staticTree.Tree(), volume, trees_->stack, out);
    }
    CollectLeaves(trees_->dynamicTree, volume, trees_->stack, out);
}

// Inserting leaf by leaf builds lopsided trees: the static tree takes new leaves in batches; the dynamic one
// gets a few rotations per step, as Bullet's own broadphase does.
void BroadPhase::Optimize(std::vector<ColliderRecord>& records) {
    trees_->staticTree.Flush(records);
    trees_->staticTree.Optimize();
    btDbvt& dynamicTree = trees_->dynamicTree;
    if (dynamicTree.m_leaves > 0) dynamicTree.optimizeIncremental(1 + dynamicTree.m_leaves / 100);
}

}  // namespace engine::physics_world
