#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// References held alone, in a list, and in a list of records. Each test uses its own type, since a type
// remembers from its first copy whether its copies need their references remapped.
struct Entry {
    Ref<GameObject> target;
    void Fields(FieldVisitor& v) { v("target", target); }
};
template <int Variant>
class Linker : public Component {
public:
    Ref<GameObject> single;
    std::vector<Ref<GameObject>> targets;
    std::vector<Entry> entries;
    void Fields(FieldVisitor& v) override {
        if constexpr (Variant != 1) v("single", single);  // Linker<1> holds lists only
        v("targets", targets);
        v("entries", entries);
    }
};

// A root whose linker points at its child wherever its lists and reference are set.
template <class L>
GameObject* MakeLinked(bool withReferences) {
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child");
    child->transform()->SetParent(root->transform(), false);
    auto* linker = root->AddComponent<L>();
    if (withReferences) {
        linker->single = child;
        linker->targets = {child};
        linker->entries = {Entry{child}};
    }
    return root;
}

template <class L>
void ExpectPointsIntoCopy(GameObject* copy, bool listsOnly) {
    auto* linker = copy->GetComponent<L>();
    ASSERT_NE(linker, nullptr);
    GameObject* child = copy->transform()->GetChild(0)->gameObject();
    if (!listsOnly) {
        EXPECT_EQ(linker->single.Get(), child);
    }
    ASSERT_EQ(linker->targets.size(), 1u);
    EXPECT_EQ(linker->targets[0].Get(), child);
    ASSERT_EQ(linker->entries.size(), 1u);
    EXPECT_EQ(linker->entries[0].target.Get(), child);
}

using InstantiateTest = testing_support::EngineFixture;

TEST_F(InstantiateTest, ReferencesPointIntoTheCopyAfterAFirstCopyWithNoneSet) {
    // The first copy of each type has a null reference and empty lists; the next copy still remaps them all.
    Instantiate(MakeLinked<Linker<0>>(false));
    ExpectPointsIntoCopy<Linker<0>>(Instantiate(MakeLinked<Linker<0>>(true)), false);

    // Lists alone: nothing to see but two empty lists the first time.
    Instantiate(MakeLinked<Linker<1>>(false));
    ExpectPointsIntoCopy<Linker<1>>(Instantiate(MakeLinked<Linker<1>>(true)), true);
}

TEST_F(InstantiateTest, CopiesDuringACopyKeepTheirOwnReferences) {
    // A copy made while another is under way (from a copy constructor) must not mix up the two maps.
    static GameObject* inner = nullptr;
    struct Nested : Component {
        Nested() = default;
        Nested(const Nested& other) : Component(other) {
            if (inner) nestedCopy = Instantiate(std::exchange(inner, nullptr));
        }
        GameObject* nestedCopy = nullptr;
    };
    inner = MakeLinked<Linker<2>>(true);
    GameObject* outer = MakeLinked<Linker<2>>(true);
    outer->AddComponent<Nested>();
    GameObject* copy = Instantiate(outer);
    ExpectPointsIntoCopy<Linker<2>>(copy, false);
    GameObject* nested = copy->GetComponent<Nested>()->nestedCopy;
    ASSERT_NE(nested, nullptr);
    ExpectPointsIntoCopy<Linker<2>>(nested, false);
}

TEST_F(InstantiateTest, CopiesKeepTheirNamesWhateverTheTemplateOrOtherCopiesAreRenamed) {
    // Names long enough to live outside the string itself, as most level pieces' are.
    GameObject* templ = GameObject::Create("Rail_Straight_Long", &Engine::TemplateStore());
    GameObject* child = GameObject::Create("Rail_Straight_Long_Mesh", &Engine::TemplateStore());
    child->transform()->SetParent(templ->transform(), false);

    GameObject* first = Instantiate(templ);
    GameObject* second = Instantiate(templ);
    EXPECT_EQ(first->Name(), "Rail_Straight_Long(Clone)");
    EXPECT_EQ(second->Name(), "Rail_Straight_Long(Clone)");
    EXPECT_EQ(first->transform()->GetChild(0)->gameObject()->Name(), "Rail_Straight_Long_Mesh");

    // A copy of a copy keeps the one suffix it has.
    EXPECT_EQ(Instantiate(first)->Name(), "Rail_Straight_Long(Clone)");

    first->SetName("Renamed_Copy_Of_The_Rail");
    first->transform()->GetChild(0)->gameObject()->SetName("Renamed_Child");
    EXPECT_EQ(second->Name(), "Rail_Straight_Long(Clone)");
    EXPECT_EQ(second->transform()->GetChild(0)->gameObject()->Name(), "Rail_Straight_Long_Mesh");
    EXPECT_EQ(templ->Name(), "Rail_Straight_Long");
    EXPECT_EQ(child->Name(), "Rail_Straight_Long_Mesh");

    // The template renamed after it was copied: earlier copies keep their names, later ones take the new.
    templ->SetName("Rail_Curved_Long");
    child->SetName("Rail_Curved_Long_Mesh");
    GameObject* third = Instantiate(templ);
    EXPECT_EQ(third->Name(), "Rail_Curved_Long(Clone)");
    EXPECT_EQ(third->transform()->GetChild(0)->gameObject()->Name(), "Rail_Curved_Long_Mesh");
    EXPECT_EQ(second->Name(), "Rail_Straight_Long(Clone)");

    // Names outlive the template they were copied from.
    DestroyImmediate(templ);
    EXPECT_EQ(second->Name(), "Rail_Straight_Long(Clone)");
    EXPECT_EQ(third->transform()->GetChild(0)->gameObject()->Name(), "Rail_Curved_Long_Mesh");
    EXPECT_EQ(FindGameObject("Rail_Curved_Long(Clone)"), third);
}

TEST_F(InstantiateTest, CopiesTakeTheTemplatesTagLayerAndSwitchButChangeThemOnTheirOwn) {
    GameObject* templ = GameObject::Create("Coin", &Engine::TemplateStore());
    templ->SetTag("Collectable_Long_Tag_Name");
    templ->SetLayer(5);
    GameObject* hidden = GameObject::Create("Sparkle", &Engine::TemplateStore());
    hidden->transform()->SetParent(templ->transform(), false);
    hidden->SetActive(false);

    GameObject* copy = Instantiate(templ);
    EXPECT_EQ(copy->Tag(), "Collectable_Long_Tag_Name");
    EXPECT_EQ(copy->Layer(), 5);
    EXPECT_FALSE(copy->transform()->GetChild(0)->gameObject()->ActiveSelf());
    copy->SetTag("Taken");
    copy->SetLayer(2);
    EXPECT_EQ(templ->Tag(), "Collectable_Long_Tag_Name");
    EXPECT_EQ(templ->Layer(), 5);
    EXPECT_EQ(GameObject::Create("Plain")->Tag(), "Untagged");
    DestroyImmediate(templ);
}

// A copy whose components override neither Awake nor OnEnable is activated from the copy's own list instead
// of a walk; it must end up as a walk leaves it. Each kind below logs its Start and counts its updates; the
// noisy one overrides OnEnable, so its copies take the walk.
std::vector<std::string> startLog;
class NoisyStarter : public Component {
public:
    int updates = 0;
    void Start() override { startLog.push_back(Name()); }
    void Update() override { ++updates; }
    void OnEnable() override {}
};
class QuietStarter : public Component {
public:
    int updates = 0;
    void Start() override { startLog.push_back(Name()); }
    void Update() override { ++updates; }
};

// Root -> A (switched off) -> B; Root -> D (component disabled); Root -> E.
template <class C>
GameObject* MakeStarterTemplate() {
    GameObject* root = GameObject::Create("Root", &Engine::TemplateStore());
    root->AddComponent<C>();
    auto child = [&](const char* name, Transform* parent) {
        GameObject* go = GameObject::Create(name, &Engine::TemplateStore());
        go->transform()->SetParent(parent, false);
        go->AddComponent<C>();
        return go;
    };
    GameObject* a = child("A", root->transform());
    child("B", a->transform());
    child("D", root->transform())->template GetComponent<C>()->SetEnabled(false);
    child("E", root->transform());
    a->SetActive(false);
    return root;
}

template <class C>
std::vector<std::vector<std::string>> StartsOfACopy(bool parentActive) {
    startLog.clear();
    std::vector<std::vector<std::string>> rounds;
    GameObject* templ = MakeStarterTemplate<C>();
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition(Vector3(1, 2, 3));
    parent->SetActive(parentActive);
    GameObject* copy = Instantiate(templ, Vector3(4, 5, 6), Math::Identity(), parent->transform());
    Engine::Current()->RunFrames(1);
    rounds.push_back(std::exchange(startLog, {}));
    parent->SetActive(true);
    copy->transform()->Find("A")->gameObject()->SetActive(true);
    Engine::Current()->RunFrames(1);
    rounds.push_back(std::exchange(startLog, {}));
    EXPECT_GT(copy->GetComponent<C>()->updates, 0);
    EXPECT_EQ(copy->transform()->Find("D")->gameObject()->template GetComponent<C>()->updates, 0);
    DestroyImmediate(templ);
    return rounds;
}

TEST_F(InstantiateTest, ACopyThatRunsNoCodeOnActivationStartsAsOneThatDoes) {
    using Rounds = std::vector<std::vector<std::string>>;
    const Rounds underActive{{"Root(Clone)", "E"}, {"A", "B"}};
    const Rounds underInactive{{}, {"Root(Clone)", "E", "A", "B"}};
    EXPECT_EQ(StartsOfACopy<NoisyStarter>(true), underActive);
    EXPECT_EQ(StartsOfACopy<QuietStarter>(true), underActive);
    EXPECT_EQ(StartsOfACopy<NoisyStarter>(false), underInactive);
    EXPECT_EQ(StartsOfACopy<QuietStarter>(false), underInactive);
}

TEST_F(InstantiateTest, ACopyPlacedUnderAParentHasThePoseThatSettingItByHandGives) {
    GameObject* templ = GameObject::Create("Piece", &Engine::TemplateStore());
    GameObject::Create("Part", &Engine::TemplateStore())->transform()->SetParent(templ->transform(), false);
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPositionAndRotation(Vector3(1.5f, -2.0f, 3.25f), Math::Euler(Vector3(10, 33, -7)));
    parent->transform()->SetLocalScale(Vector3(2.0f, 0.5f, 3.0f));
    const Vector3 position(4.1f, 5.2f, -6.3f);
    const Quaternion rotation = Math::Euler(Vector3(0, 90, 45));

    GameObject* placed = Instantiate(templ, position, rotation, parent->transform());
    GameObject* byHand = Instantiate(templ);
    byHand->transform()->SetParent(parent->transform(), false);
    byHand->transform()->SetPositionAndRotation(position, rotation);

    for (auto [a, b] : {std::pair{placed->transform(), byHand->transform()},
                        std::pair{placed->transform()->GetChild(0), byHand->transform()->GetChild(0)}}) {
        EXPECT_EQ(a->LocalPosition(), b->LocalPosition());
        EXPECT_EQ(a->LocalRotation(), b->LocalRotation());
        EXPECT_EQ(a->Version(), b->Version());
        EXPECT_EQ(a->LocalToWorldMatrix(), b->LocalToWorldMatrix());
    }
    EXPECT_EQ(parent->transform()->GetChild(0), placed->transform());
    EXPECT_EQ(parent->transform()->GetChild(1), byHand->transform());
    DestroyImmediate(templ);
}

// A level build places many copies under one parent; whatever moved the parent (or what is above it) since
// the last copy, the next one still lands where it is asked to.
TEST_F(InstantiateTest, ACopyPlacedUnderAParentThatMovedSinceTheLastCopyTakesItsNewPose) {
    GameObject* templ = GameObject::Create("Piece", &Engine::TemplateStore());
    const Vector3 position(4.1f, 5.2f, -6.3f);
    const Quaternion rotation = Math::Euler(Vector3(0, 90, 45));
    struct Case {
        const char* move;
        void (*apply)(GameObject*& parent, GameObject* grandparent);
    };
    const Case cases[] = {
        {"parent moved", [](GameObject*& p, GameObject*) { p->transform()->SetPosition(Vector3(7, 8, 9)); }},
        {"parent turned", [](GameObject*& p, GameObject*) { p->transform()->SetRotation(Math::Euler(Vector3(0, 45, 0))); }},
        {"parent scaled", [](GameObject*& p, GameObject*) { p->transform()->SetLocalScale(Vector3(2, 3, 4)); }},
        {"grandparent turned",
         [](GameObject*&, GameObject* g) { g->transform()->SetLocalRotation(Math::Euler(Vector3(30, 0, 0))); }},
        {"parent moved under another",
         [](GameObject*& p, GameObject*) { p->transform()->SetParent(GameObject::Create("Other")->transform(), false); }},
        {"parent replaced", [](GameObject*& p, GameObject* g) {
             DestroyImmediate(p);
             p = GameObject::Create("Parent");
             p->transform()->SetParent(g->transform(), false);
             p->transform()->SetLocalPosition(Vector3(-3, 0, 1));
             // Read, as the first parent was: the two are alike but for their serials.
             EXPECT_EQ(p->transform()->Position(), Vector3(-3, 1, 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        GameObject* grandparent = GameObject::Create("Grandparent");
        grandparent->transform()->SetPosition(Vector3(0, 1, 0));
        GameObject* parent = GameObject::Create("Parent");
        parent->transform()->SetParent(grandparent->transform(), false);
        parent->transform()->SetLocalPosition(Vector3(1.5f, -2.0f, 3.25f));
        Instantiate(templ, position, rotation, parent->transform());
        c.apply(parent, grandparent);

        GameObject* placed = Instantiate(templ, position, rotation, parent->transform());
        GameObject* byHand = Instantiate(templ);
        byHand->transform()->SetParent(parent->transform(), false);
        byHand->transform()->SetPositionAndRotation(position, rotation);
        EXPECT_EQ(placed->transform()->LocalPosition(), byHand->transform()->LocalPosition());
        EXPECT_EQ(placed->transform()->LocalRotation(), byHand->transform()->LocalRotation());
        EXPECT_EQ(placed->transform()->LocalToWorldMatrix(), byHand->transform()->LocalToWorldMatrix());
        DestroyImmediate(grandparent);
    }
    DestroyImmediate(templ);
}

}  // namespace
