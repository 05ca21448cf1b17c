// The passenger pool: reuse of released instances, stacking order, clearing, and what is destroyed.
#include <gtest/gtest.h>

#include "GameObjectPool.h"
#include "support/EngineFixture.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {
namespace {

using engine::GameObject;
using engine::Vector3;

// The pool is reached through static functions, so its stacks would outlast a test. The fixture
// therefore clears it both before the template is loaded and before the base teardown.
class Pool : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObjectPool::Clear();
        // The root scale of 2 differs from the unit scale given on reuse, so a test can tell from
        // the scale which path Get took.
        ASSERT_EQ(engine::AssetDatabase::LoadJson(
                      R"({ "type": "Template", "name": "Passenger", "root": { "name": "Passenger", "scale": [2, 2, 2] } })",
                      "templates/Passenger.json"),
                  0);
        prefab_ = engine::AssetDatabase::FindTemplate("Passenger");
        ASSERT_NE(prefab_, nullptr);
        parent_ = GameObject::Create("Zone");
    }
    void TearDown() override {
        GameObjectPool::Clear();
        EngineFixture::TearDown();
    }
    // The pool writes isNew on both paths, true for a fresh instance and false for a reused one,
    // so one variable can serve several calls.
    GameObject* Get(const Vector3& at, bool& isNew) {
        return GameObjectPool::Get(prefab_, at, engine::Math::Identity(), parent_->transform(), isNew);
    }

    GameObject* prefab_ = nullptr;
    GameObject* parent_ = nullptr;
};

TEST_F(Pool, ReleasedInstanceComesBackActivePlacedAndUnitScaled) {
    bool isNew = false;
    GameObject* a = Get({1, 0, 0}, isNew);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(a->transform()->LocalScale(), Vector3(2.0f));  // a new one keeps the template's scale
    EXPECT_EQ(a->transform()->Parent(), parent_->transform());

    // A leftover scale of 0.1 makes the later check strict: neither the old value nor the
    // template's 2 can pass for the expected 1.
    a->transform()->SetLocalScale(Vector3(0.1f));
    GameObjectPool::Release(a);
    EXPECT_FALSE(a->ActiveSelf());

    GameObject* other = GameObject::Create("Other");
    // With the new parent at x = 10, a position wrongly taken as local would land at x = 13
    // instead of 3.
    other->transform()->SetPosition({10, 0, 0});
    // A quarter turn about the up axis carries forward from +Z to +X, hence the check on
    // Forward().x below.
    GameObject* b = GameObjectPool::Get(prefab_, {3, 1, 4}, engine::Math::AngleAxis(90, engine::kUp),
                                        other->transform(), isNew);
    EXPECT_EQ(b, a);
    EXPECT_FALSE(isNew);
    EXPECT_TRUE(b->ActiveSelf());
    EXPECT_EQ(b->transform()->Parent(), other->transform());
    EXPECT_NEAR(glm::distance(b->transform()->Position(), Vector3(3, 1, 4)), 0.0f, 1e-5f);
    EXPECT_EQ(b->transform()->LocalScale(), Vector3(1.0f));
    EXPECT_NEAR(b->transform()->Forward().x, 1.0f, 1e-5f);
}

TEST_F(Pool, LastReleasedIsFirstReused) {
    bool isNew = false;
    GameObject* a = Get({}, isNew);
    GameObject* b = Get({}, isNew);
    GameObjectPool::Release(a);
    GameObjectPool::Release(b);
    // b was released last and lies on top of the stack, with a under it. The third Get finds the
    // stack empty and creates c.
    EXPECT_EQ(Get({}, isNew), b);
    EXPECT_EQ(Get({}, isNew), a);
    GameObject* c = Get({}, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

TEST_F(Pool, ClearForgetsStacksWithoutDestroying) {
    bool isNew = false;
    GameObject* a = Get({}, isNew);
    // The Ref turns false once its object is destroyed, so it can be tested later where a raw
    // pointer could not.
    engine::Ref<GameObject> ref(a);
    GameObjectPool::Release(a);
    GameObjectPool::Clear();
    GameObject* b = Get({}, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(b, a);
    // Lets a frame pass, so that a destruction put off to the end of the frame would show up in
    // the next check.
    Frames(1);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->ActiveSelf());  // still in the scene, inactive
}

TEST_F(Pool, DestroyedReleasedInstancesAreSkipped) {
    bool isNew = false;
    GameObject* a = Get({}, isNew);
    GameObject* b = Get({}, isNew);
    GameObjectPool::Release(a);
    GameObjectPool::Release(b);
    // The released instances go down with their parent while the pool's stack still lists them.
    // Get has to drop both dead entries and create a new instance.
    engine::DestroyImmediate(parent_);  // the level went away without a Clear
    // Get reads parent_ on each call, so it must point at a living object again.
    parent_ = GameObject::Create("NewZone");
    GameObject* c = Get({}, isNew);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(isNew);
}

TEST_F(Pool, ReleasingForeignOrNothingIsSafe) {
    GameObjectPool::Release(nullptr);
    GameObject* foreign = GameObject::Create("Foreign");
    engine::Ref<GameObject> ref(foreign);
    // The object did not come from the pool and carries no tag, so there is no stack to put it on;
    // it is destroyed within the next frame.
    GameObjectPool::Release(foreign);
    Frames(1);
    EXPECT_FALSE(ref);

    // An instance whose template is gone is destroyed on release too.
    bool isNew = false;
    GameObject* a = Get({}, isNew);
    engine::Ref<GameObject> aRef(a);
    // The tag records which template an instance came from. Without it Release cannot choose a
    // stack, and the instance goes the way of the foreign object.
    a->GetComponent<GameObjectPool::PooledObjectTag>()->sourcePrefab = nullptr;
    GameObjectPool::Release(a);
    Frames(1);
    EXPECT_FALSE(aRef);
}

}  // namespace
}  // namespace Velmor::Quenderholt
