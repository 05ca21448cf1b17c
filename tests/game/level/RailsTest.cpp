// Rail pieces: stopper start-up and indicators, the duplicate and overlap passes, intersections.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "IntersectionManager.h"
#include "Rails.h"
#include "support/EngineFixture.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Vector3;
using RailType = Rails::RailType;

// Holds a level root and makes pieces under it. Rails are created directly, without a
// LevelBuilder, so each test decides their position, parent and order of creation, which the
// passes under test depend on.
class RailPieces : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root_ = GameObject::Create("Level");
    }
    // The position is relative to the parent, which is root_ when none is given. The type is set
    // after the component is added but before a frame runs, so Start already sees it.
    Rails* Piece(RailType type, const Vector3& at, engine::Transform* parent = nullptr) {
        GameObject* go = GameObject::Create("Rail");
        go->transform()->SetParent(parent ? parent : root_->transform(), false);
        go->transform()->SetLocalPosition(at);
        Rails* r = go->AddComponent<Rails>();
        r->railType = type;
        return r;
    }
    GameObject* Child(const char* name, engine::Transform* parent) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent, false);
        return go;
    }
    // Reads the object's own switch only. A piece under a switched-off parent still counts as on,
    // which lets the tests tell a piece the pass turned off from one merely hidden.
    static bool On(const Rails* r) { return r->gameObject()->ActiveSelf(); }

    GameObject* root_ = nullptr;
};

// The tolerance is inclusive: a gap of exactly 0.05 still makes a duplicate, 0.06 does not. The
// earlier piece stays in either case.
TEST_F(RailPieces, DuplicateNormalsWithinToleranceAreSwitchedOffLaterFirst) {
    struct Case {
        float gap;
        bool secondSwitchedOff;
    };
    for (Case c : {Case{0.0f, true}, Case{0.05f, true}, Case{0.06f, false}}) {
        SCOPED_TRACE(c.gap);
        GameObject* root = GameObject::Create("Level");
        GameObject* saved = root_;
        // Piece parents to root_, so it is swapped for a fresh root while the pair is made. The
        // pass then walks this case's two pieces only, and the count can be 0 or 1.
        root_ = root;
        Rails* a = Piece(RailType::Normal, {0, 0, 0});
        Rails* b = Piece(RailType::Normal, {c.gap, 0, 0});
        root_ = saved;
        EXPECT_EQ(Rails::DeactivateDuplicateNormalRails(root->transform(), 0.05f), c.secondSwitchedOff ? 1 : 0);
        EXPECT_TRUE(On(a));
        EXPECT_EQ(On(b), !c.secondSwitchedOff);
    }
}

TEST_F(RailPieces, DuplicatePassFindsNeighboursAcrossAnyBorderAndOnlyWithinTheFullDistance) {
    struct Case {
        Vector3 first, second;
        float tolerance;
        bool secondSwitchedOff;
    };
    const Case cases[] = {
        {{0.049f, 0, 0}, {0.051f, 0, 0}, 0.05f, true},
        {{-0.001f, 0, -0.001f}, {0.001f, 0, 0.001f}, 0.05f, true},
        {{10.02f, 0, -3.98f}, {9.99f, 0, -4.01f}, 0.05f, true},
        {{0, 0, 0}, {0, 0.06f, 0}, 0.05f, false},     // same spot seen from above, apart in height
        {{0, 0, 0}, {0.04f, 0, 0.04f}, 0.05f, false},  // each axis within, the distance not
        {{0, 0, 0}, {0.3f, 0, 0}, -0.5f, true},        // the tolerance counts by its size
        {{-500, 0, 0}, {700, 3, 900}, 1e30f, true},    // too large to square: everything is near
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second.x << "," << c.second.y << "," << c.second.z << " tol " << c.tolerance);
        GameObject* root = GameObject::Create("Level");
        GameObject* saved = root_;
        root_ = root;
        Rails* a = Piece(RailType::Normal, c.first);
        Rails* b = Piece(RailType::Normal, c.second);
        root_ = saved;
        EXPECT_EQ(Rails::DeactivateDuplicateNormalRails(root->transform(), c.tolerance), c.secondSwitchedOff ? 1 : 0);
        EXPECT_TRUE(On(a));
        EXPECT_EQ(On(b), !c.secondSwitchedOff);
    }
}

// Only second and third may go, hence the count of 2. The stopper and curve share the spot but are
// not Normal, and inPath is Normal but hangs below the stopper's path.
TEST_F(RailPieces, DuplicatePassKeepsFirstOfAClusterAndLeavesOtherKindsAndPathsAlone) {
    Rails* first = Piece(RailType::Normal, {1, 0, 1});
    Rails* second = Piece(RailType::Normal, {1, 0, 1});
    Rails* third = Piece(RailType::Normal, {1.01f, 0, 1});
    Rails* stopper = Piece(RailType::Stopper, {1, 0, 1});
    Rails* curve = Piece(RailType::Curve, {1, 0, 1});
    GameObject* path = Child("PathRight", root_->transform());
    stopper->pathRight = path->transform();
    // Placed two levels below the path object, so the exemption has to reach all the way down and
    // not just to the path's direct children.
    Rails* inPath = Piece(RailType::Normal, {1, 0, 1}, Child("Sub", path->transform())->transform());
    Rails* inactive = Piece(RailType::Normal, {5, 0, 5});
    // Switched off before the pass runs. Being first in the hierarchy, it would otherwise win over
    // nearInactive.
    inactive->gameObject()->SetActive(false);
    Rails* nearInactive = Piece(RailType::Normal, {5, 0, 5});

    EXPECT_EQ(Rails::DeactivateDuplicateNormalRails(root_->transform(), 0.05f), 2);
    EXPECT_TRUE(On(first));
    EXPECT_FALSE(On(second));
    EXPECT_FALSE(On(third));
    EXPECT_TRUE(On(stopper));
    EXPECT_TRUE(On(curve));
    EXPECT_TRUE(On(inPath));
    EXPECT_TRUE(On(nearInactive));  // an inactive piece is not a kept one
}

// Of two pieces on one spot the walk of the hierarchy meets first stays, whatever order they were made in: a
// tile moved ahead of its siblings, a piece moved under a tile made after it, a tile given its piece after its
// child got one, a tile nested deeper than a level is.
TEST_F(RailPieces, DuplicatePassKeepsThePieceTheHierarchyWalkMeetsFirst) {
    struct Case {
        const char* what;
        // Makes the two pieces under root; the first returned is the one the walk meets first.
        std::function<std::pair<Rails*, Rails*>(engine::Transform* root)> make;
    };
    const Case cases[] = {
        {"tile moved first",
         [this](engine::Transform* root) {
             Rails* early = Piece(RailType::Normal, {2, 0, 2}, Child("TileA", root)->transform());
             GameObject* late = Child("TileB", root);
             Rails* moved = Piece(RailType::Normal, {2, 0, 2}, late->transform());
             // TileB was made second; moving it to the front makes the walk reach its piece before
             // the older one in TileA.
             late->transform()->SetAsFirstSibling();
             return std::pair{moved, early};
         }},
        {"piece moved under a later tile",
         [this](engine::Transform* root) {
             Rails* early = Piece(RailType::Normal, {2, 0, 2}, root);
             GameObject* tile = Child("Tile", root);
             Rails* late = Piece(RailType::Normal, {2, 0, 2}, tile->transform());
             // Reparenting puts the older piece behind the one already under the tile, so creation
             // order and walk order now disagree.
             early->transform()->SetParent(tile->transform(), false);
             return std::pair{late, early};
         }},
        {"tile's own piece added after its child's",
         [this](engine::Transform* root) {
             GameObject* tile = Child("Tile", root);
             tile->transform()->SetLocalPosition({2, 0, 2});
             Rails* child = Piece(RailType::Normal, {0, 0, 0}, tile->transform());
             // The tile stands at (2, 0, 2) and its child at offset zero, so both pieces share a
             // spot, and the walk visits a tile before its children. This piece keeps its default
             // type, which has to be Normal for the pair to count.
             Rails* own = tile->AddComponent<Rails>();
             return std::pair{own, child};
         }},
        {"deep tile moved first",
         [this](engine::Transform* root) {
             Rails* shallow = Piece(RailType::Normal, {2, 0, 2}, root);
             engine::Transform* deep = Child("Deep", root)->transform();
             deep->SetAsFirstSibling();
             // The added levels have no offset of their own, so the piece at the bottom still
             // lands on (2, 0, 2).
             for (int i = 0; i < 10; ++i) deep = Child("Deeper", deep)->transform();
             return std::pair{Piece(RailType::Normal, {2, 0, 2}, deep), shallow};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* root = GameObject::Create("Level");
        const auto [kept, dropped] = c.make(root->transform());
        EXPECT_EQ(Rails::DeactivateDuplicateNormalRails(root->transform(), 0.05f), 1);
        EXPECT_TRUE(On(kept));
        EXPECT_FALSE(On(dropped));
        // Removes the case's whole hierarchy at once, so the next case starts without it.
        engine::DestroyImmediate(root);
    }
}

// A null root is accepted and gives 0. Two stoppers on one spot are not duplicates either, since
// only Normal pieces are compared.
TEST_F(RailPieces, DuplicatePassWithoutRootOrNormalsCountsNothing) {
    EXPECT_EQ(Rails::DeactivateDuplicateNormalRails(nullptr, 0.05f), 0);
    Piece(RailType::Stopper, {0, 0, 0});
    Piece(RailType::Stopper, {0, 0, 0});
    Piece(RailType::Curve, {0, 0, 0});
    EXPECT_EQ(Rails::DeactivateDuplicateNormalRails(root_->transform(), 0.05f), 0);
}

// A Normal gives way to a Stopper or Curve even when it was made first. Between two Normals the
// later one goes, and a Stopper and a Curve both stay.
TEST_F(RailPieces, OverlapPassNormalLosesToOtherKindsWhateverTheOrder) {
    struct Case {
        RailType first, second;
        bool firstOn, secondOn;
    };
    const Case cases[] = {
        {RailType::Normal, RailType::Stopper, false, true}, {RailType::Stopper, RailType::Normal, true, false},
        {RailType::Normal, RailType::Curve, false, true},   {RailType::Curve, RailType::Normal, true, false},
        {RailType::Normal, RailType::Normal, true, false},  {RailType::Stopper, RailType::Curve, true, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        Rails* a = Piece(c.first, {x, 0, 0});
        Rails* b = Piece(c.second, {x + 0.03f, 0, 0});
        Rails::ResolveOverlappingDestinationPoints(0.05f);
        EXPECT_EQ(On(a), c.firstOn) << static_cast<int>(c.first) << "," << static_cast<int>(c.second);
        EXPECT_EQ(On(b), c.secondOn) << static_cast<int>(c.first) << "," << static_cast<int>(c.second);
        // This pass takes no root and also sees pieces left from earlier cases, so each pair is
        // set 10 units on, far beyond the 0.05 tolerance.
        x += 10;
    }
}

TEST_F(RailPieces, OverlapPassSkipsInactivePathsAndPiecesSwitchedOffEarlier) {
    // A stopper at 0 and two Normals next to it: the first Normal dies against the stopper, and the
    // second, close to the first but not to the stopper, survives since the first is already off.
    Rails* stopper = Piece(RailType::Stopper, {0, 0, 0});
    // The gaps are 0.04 from stopper to n1, 0.04 from n1 to n2 and 0.08 from stopper to n2. If n1
    // were compared with n2 before it met the stopper, n2 would be lost as well.
    Rails* n1 = Piece(RailType::Normal, {0.04f, 0, 0});
    Rails* n2 = Piece(RailType::Normal, {0.08f, 0, 0});
    GameObject* path = Child("Path", root_->transform());
    Rails* hidden = Piece(RailType::Normal, {0.08f, 0, 0}, path->transform());
    // hidden coincides with n2, yet the pass must ignore it while its parent is off; its own
    // switch stays on.
    path->SetActive(false);
    Rails::ResolveOverlappingDestinationPoints(0.05f);
    EXPECT_TRUE(On(stopper));
    EXPECT_FALSE(On(n1));
    EXPECT_TRUE(On(n2));
    EXPECT_TRUE(On(hidden));

    // Once the path group is active, the earlier of the two coinciding Normals stays.
    path->SetActive(true);
    Rails::ResolveOverlappingDestinationPoints(0.05f);
    EXPECT_TRUE(On(n2));
    EXPECT_FALSE(On(hidden));
}

TEST_F(RailPieces, StopperStartsIdleWithPathsHiddenAndShowsOnlyArrowsWithPaths) {
    Rails* s = Piece(RailType::Stopper, {0, 0, 0});
    auto* t = s->transform();
    GameObject* right = Child("Right", t);
    GameObject* forward = Child("Forward", t);
    s->pathRight = right->transform();
    s->pathForward = forward->transform();
    GameObject* big = Child("Big", t);
    GameObject* small = Child("Small", t);
    GameObject* aRight = Child("ArrowRight", t);
    GameObject* aLeft = Child("ArrowLeft", t);
    GameObject* aForward = Child("ArrowForward", t);
    // Starts in the opposite state to the idle one, so the check after the frame proves that Start
    // switches the big circle on.
    big->SetActive(false);
    s->bigCircle = big;
    s->smallCircle = small;
    s->arrowRight = aRight;
    s->arrowLeft = aLeft;
    s->arrowForward = aForward;

    Frames(1);  // Start
    EXPECT_FALSE(right->ActiveSelf());
    EXPECT_FALSE(forward->ActiveSelf());
    EXPECT_TRUE(big->ActiveSelf());
    EXPECT_FALSE(small->ActiveSelf());
    EXPECT_FALSE(aRight->ActiveSelf() || aLeft->ActiveSelf() || aForward->ActiveSelf());

    // Both paths are inactive by now, so an arrow depends on whether its path is assigned, not on
    // whether that path is showing. arrowLeft is set but pathLeft is not, which keeps it off.
    s->ShowIndicators();
    EXPECT_FALSE(big->ActiveSelf());
    EXPECT_TRUE(small->ActiveSelf());
    EXPECT_TRUE(aRight->ActiveSelf());
    EXPECT_FALSE(aLeft->ActiveSelf());  // no left path
    EXPECT_TRUE(aForward->ActiveSelf());

    s->HideIndicators();
    EXPECT_TRUE(big->ActiveSelf());
    EXPECT_FALSE(small->ActiveSelf() || aRight->ActiveSelf() || aForward->ActiveSelf());

    // Normal pieces and unset indicators are left alone.
    Rails* plain = Piece(RailType::Normal, {3, 0, 0});
    GameObject* path = Child("Path", plain->transform());
    plain->pathRight = path->transform();
    // Start hides paths for stoppers only, so this Normal piece keeps its path visible after its
    // first frame.
    Frames(1);
    EXPECT_TRUE(path->ActiveSelf());
    // Nothing is asserted about these two calls; they only have to return with every indicator
    // field unset.
    plain->ShowIndicators();
    plain->HideIndicators();
}

TEST_F(RailPieces, IntersectionListsAndSwitchesItsStoppers) {
    Rails* a = Piece(RailType::Stopper, {0, 0, 0});
    Rails* b = Piece(RailType::Stopper, {1, 0, 0});
    Rails* outside = Piece(RailType::Stopper, {2, 0, 0});
    auto* im = root_->AddComponent<IntersectionManager>();
    // The null entry is deliberate: asking for null must still answer false, switching must step
    // over it, and GetStoppers returns the list unfiltered, with all 3 entries.
    im->intersectionStoppers = {a, nullptr, b};
    EXPECT_FALSE(im->ContainsStopper(nullptr));
    EXPECT_TRUE(im->ContainsStopper(a));
    EXPECT_FALSE(im->ContainsStopper(outside));
    im->SetStoppersActive(false);
    EXPECT_FALSE(On(a));
    EXPECT_FALSE(On(b));
    EXPECT_TRUE(On(outside));
    im->SetStoppersActive(true);
    EXPECT_TRUE(On(a) && On(b));
    EXPECT_EQ(im->GetStoppers().size(), 3u);
}

}  // namespace
}  // namespace Velmor::Quenderholt
