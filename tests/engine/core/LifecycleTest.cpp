/*
 * Checks the order in which a component's callbacks run as objects are created, copied, switched
 * on and off and destroyed, and what object queries return meanwhile. Recorder components append
 * their label and callback name to one log, and a test compares that log after a step or after
 * running whole frames. Objects made in the scene wake at once, while templates in the template
 * store run nothing until they are copied with Instantiate. The log is static, so it is cleared
 * before each test and again wherever a test wants to see only what comes next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class Recorder : public Component {
public:
    // Read when a callback runs. Awake and OnEnable run inside AddComponent, before a caller can
    // set a label, so on an active scene object they log "r"; a copy of a labelled template has
    // its label from the start.
    std::string label = "r";
    void Awake() override { Calls().push_back(label + ".Awake"); }
    void OnEnable() override { Calls().push_back(label + ".OnEnable"); }
    void Start() override { Calls().push_back(label + ".Start"); }
    void FixedUpdate() override { Calls().push_back(label + ".FixedUpdate"); }
    void Update() override { Calls().push_back(label + ".Update"); }
    void LateUpdate() override { Calls().push_back(label + ".LateUpdate"); }
    void OnDisable() override { Calls().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Calls().push_back(label + ".OnDestroy"); }
};

// Creates another recorder from its Update, once.
class Spawner : public Component {
public:
    bool spawned = false;
    void Update() override {
        if (spawned) return;
        spawned = true;
        auto* r = gameObject()->AddComponent<Recorder>();
        (void)r;
    }
};

class LifecycleTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Calls().clear();
    }
};

TEST_F(LifecycleTest, AwakeAndOnEnableRunInsideAddComponentStartBeforeFirstUpdate) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    Calls().clear();
    Frames(1);
    // 1/60 s is less than a fixed step: no FixedUpdate in the first frame.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
    Calls().clear();
    Frames(1);
    // Two frames make 1/30 s, enough for one fixed step, which runs ahead of Update. Start does
    // not come again.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    Frames(2);
    EXPECT_TRUE(Calls().empty());
    go->SetActive(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndReactivationDoesNotAwakeAgain) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    child->AddComponent<Recorder>()->label = "c";
    Frames(1);
    Calls().clear();
    parent->SetActive(false);
    // The child's own switch is still on; it is the parent's that turns it off here.
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"c.OnDisable"}));
    Calls().clear();
    Frames(1);
    EXPECT_TRUE(Calls().empty());
    parent->SetActive(true);
    // No Awake, since that runs once in a component's life.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"c.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEndAndRunsChildrenFirst) {
    GameObject* parent = GameObject::Create("P");
    parent->AddComponent<Recorder>()->label = "p";
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    child->AddComponent<Recorder>()->label = "c";
    Ref<GameObject> parentRef(parent);
    Ref<Recorder> childRecorder(child->GetComponent<Recorder>());
    Frames(1);
    Calls().clear();

    Destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the end of the frame";
    Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRecorder);
    std::vector<std::string> expectedTail = {"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"};
    // The frame logs its ordinary updates first, so only the last four entries are compared;
    // without this check, end() - 4 could point before the start of the log.
    ASSERT_GE(Calls().size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::string>(Calls().end() - 4, Calls().end()), expectedTail);
}

TEST_F(LifecycleTest, DestroyImmediateInvalidatesRefsAtOnce) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    Ref<Recorder> ref(r);
    Ref<GameObject> goRef(go);
    DestroyImmediate(go);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(Calls().back(), "r.OnDestroy");
    // A new object reusing the slot does not revive the old handle.
    GameObject* other = GameObject::Create("B");
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(Ref<GameObject>(other));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdate) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Spawner>();
    Frames(1);
    // Awake/OnEnable inside AddComponent, Start before LateUpdate of the same frame, Update next frame.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdateAndStartsWhenEnabled) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    // Awake and OnEnable have already run inside AddComponent; Clear drops them together with the
    // OnDisable from here.
    r->SetEnabled(false);
    Calls().clear();
    Frames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{}));
    r->SetEnabled(true);
    Frames(1);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().front(), "r.OnEnable");
    // Searched for and not compared as a whole list, because a FixedUpdate may fall in this frame
    // too.
    auto start = std::find(Calls().begin(), Calls().end(), "r.Start");
    auto update = std::find(Calls().begin(), Calls().end(), "r.Update");
    ASSERT_NE(start, Calls().end());
    ASSERT_NE(update, Calls().end());
    EXPECT_LT(start, update);
}

TEST_F(LifecycleTest, QueriesSkipInactiveUnlessAskedAndNeverReturnTemplates) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Recorder>()->label = "a";
    GameObject* b = GameObject::Create("B");
    b->AddComponent<Recorder>()->label = "b";
    b->SetActive(false);
    GameObject* templ = GameObject::Create("T", &Engine::TemplateStore());
    templ->AddComponent<Recorder>()->label = "t";
    EXPECT_FALSE(templ->IsInLoadedScene());

    auto active = FindObjectsOfType<Recorder>();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->label, "a");
    auto all = FindObjectsOfType<Recorder>(true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->label, "a");
    EXPECT_EQ(all[1]->label, "b");
    EXPECT_EQ(FindObjectOfType<Recorder>()->label, "a");
    // The template ran no lifecycle callback.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "t.Awake"), 0);
    DestroyImmediate(templ);
}

// A subclass of Recorder, so that a query for Recorder meets two types.
class LoudRecorder : public Recorder {};

// Asks for every recorder while it is being destroyed.
class QueryOnDestroy : public Component {
public:
    // Has to be set before the object is destroyed, and the list has to outlive it: OnDestroy does
    // not check for null.
    std::vector<std::string>* seen = nullptr;
    void OnDestroy() override {
        for (Recorder* r : FindObjectsOfType<Recorder>(true)) seen->push_back(r->label);
    }
};

TEST_F(LifecycleTest, QueriesMatchSubclassesInCreationOrderAndSkipWhatIsHiddenOrGone) {
    GameObject* root = GameObject::Create("Root");
    // The labels number the recorders in creation order, across objects, which is the order the
    // queries are expected to keep.
    auto add = [&](GameObject* go, bool loud, const char* label) {
        Recorder* r = loud ? go->AddComponent<LoudRecorder>() : go->AddComponent<Recorder>();
        r->label = label;
        return r;
    };
    add(root, false, "1");
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->transform()->SetParent(root->transform());
    GameObject* below = GameObject::Create("Below");
    below->transform()->SetParent(hidden->transform());
    add(below, true, "2");
    add(GameObject::Create("Other"), true, "3");
    Recorder* gone = add(root, false, "4");
    add(root, true, "5");
    hidden->SetActive(false);
    DestroyImmediate(gone);

    auto labels = [](const auto& found) {
        std::vector<std::string> out;
        for (const Recorder* r : found) out.push_back(r->label);
        return out;
    };
    // 2 is below the switched-off Hidden and 4 was destroyed on its own, with its object left in
    // place.
    EXPECT_EQ(labels(FindObjectsOfType<Recorder>()), (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_EQ(labels(FindObjectsOfType<Recorder>(true)), (std::vector<std::string>{"1", "2", "3", "5"}));
    EXPECT_EQ(labels(FindObjectsOfType<LoudRecorder>(true)), (std::vector<std::string>{"2", "3", "5"}));
    EXPECT_EQ(FindObjectOfType<LoudRecorder>()->label, "3");

    // While a tree is destroyed, all of it is gone for queries, the parts not yet destroyed too.
    std::vector<std::string> seen;
    // Added while the object is still an active root, so that it wakes: a component that never
    // woke gets no OnDestroy and would ask nothing.
    auto* watcher = GameObject::Create("Watcher")->AddComponent<QueryOnDestroy>();
    watcher->seen = &seen;
    watcher->transform()->SetParent(below->transform());
    watcher->gameObject()->AddComponent<Recorder>()->label = "6";
    DestroyImmediate(root);
    // Watcher is the deepest object, so it goes before the objects that hold 1, 2 and 5; these are
    // already hidden from the query, and only 3, outside the tree, is found.
    EXPECT_EQ(seen, (std::vector<std::string>{"3"}));
    EXPECT_EQ(labels(FindObjectsOfType<Recorder>(true)), (std::vector<std::string>{"3"}));
}

TEST_F(LifecycleTest, DontDestroyOnLoadSurvivesSceneSwitchAndQueriesStillFindIt) {
    GameObject* keep = GameObject::Create("Keep");
    keep->AddComponent<Recorder>()->label = "keep";
    DontDestroyOnLoad(keep);
    GameObject::Create("Lose")->AddComponent<Recorder>()->label = "lose";
    // Stands for leaving the scene: Keep has been taken out of the active scene, so emptying it
    // destroys only Lose.
    Engine().Scenes().Active().DestroyAll();
    auto left = FindObjectsOfType<Recorder>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->label, "keep");
}

// Types that override different parts of the lifecycle: whether a component waits for its Start is decided
// per type, so each shape must still start (or begin updating) when and in the order it did.
class StartsOnly : public Component {
public:
    std::string label = "s";
    void Start() override { Calls().push_back(label + ".Start"); }
};
// Overrides nothing itself: the per-type decision has to see a Start that comes from a base class.
class InheritsStart : public StartsOnly {};
class UpdatesOnly : public Component {
public:
    void Update() override { Calls().push_back("u.Update"); }
};
class RunsNothingLater : public Component {
public:
    void Awake() override { Calls().push_back("n.Awake"); }
};

TEST_F(LifecycleTest, StartsRunInActivationOrderWhicheverCallbacksATypeOverrides) {
    GameObject* templ = GameObject::Create("T", &Engine::TemplateStore());
    templ->AddComponent<RunsNothingLater>();
    templ->AddComponent<StartsOnly>()->label = "first";
    templ->AddComponent<UpdatesOnly>();
    templ->AddComponent<InheritsStart>()->label = "inherited";
    GameObject* child = GameObject::Create("Child", &Engine::TemplateStore());
    child->transform()->SetParent(templ->transform(), false);
    child->AddComponent<StartsOnly>()->label = "child";

    GameObject* copy = Instantiate(templ);
    // Nothing is logged while the template is built; the copy runs its Awake at once and leaves
    // the Starts to the frame.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"n.Awake"}));
    Calls().clear();
    Frames(1);
    // All Starts come before the first Update, even though the updating component stands between
    // two that start, and the root's components start before the child's.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first.Start", "inherited.Start", "child.Start", "u.Update"}));

    // Switched off and on again, a component that has nothing to run later neither starts nor breaks the queue.
    auto* quiet = copy->GetComponent<RunsNothingLater>();
    quiet->SetEnabled(false);
    quiet->SetEnabled(true);
    copy->AddComponent<StartsOnly>()->label = "late";
    Calls().clear();
    Frames(1);
    // The earlier Starts are not repeated, and the newcomer still starts ahead of the Update.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"late.Start", "u.Update"}));
    DestroyImmediate(templ);
}

// From its Awake: switches its object's child "A" off, moves "B" under the switched-off "Off", and copies
// `inner` (if set) under its own object.
class Rearranger : public Component {
public:
    // Shared by all instances: a test sets it just before the copy and resets it right after, so
    // that no later copy nests the object too.
    static inline GameObject* inner = nullptr;
    void Awake() override {
        Calls().push_back("rearrange");
        // The object must have children named A, B and Off, since Find gives null for a missing
        // name.
        transform()->Find("A")->gameObject()->SetActive(false);
        transform()->Find("B")->SetParent(transform()->Find("Off"), false);
        // The copy wakes inside this call, before the components that follow this one on the outer
        // object.
        if (inner) Instantiate(inner, transform());
    }
};

TEST_F(LifecycleTest, ActivationFollowsWhatAnAwakeChangesInTheHierarchyItWalks) {
    Scene& store = Engine::TemplateStore();
    // Builds in the template store, so no callback runs yet. A null parent makes a root, and a
    // null label leaves the recorder out.
    auto make = [&](const char* name, GameObject* parent, const char* label) {
        GameObject* go = GameObject::Create(name, &store);
        if (parent) go->transform()->SetParent(parent->transform(), false);
        if (label) go->AddComponent<Recorder>()->label = label;
        return go;
    };
    GameObject* inner = make("Inner", nullptr, "inner");
    make("InnerChild", inner, "innerChild");
    GameObject* templ = make("Root", nullptr, "before");
    templ->AddComponent<Rearranger>();
    templ->AddComponent<Recorder>()->label = "after";
    make("A", templ, "a");
    make("A1", templ->transform()->Find("A")->gameObject(), "a1");
    make("B", templ, "b");
    make("C", templ, "c");
    make("Off", templ, "off")->SetActive(false);

    Rearranger::inner = inner;
    GameObject* copy = Instantiate(templ);
    Rearranger::inner = nullptr;
    // "before" is done when the rearranging starts. The nested copy then wakes completely, "after"
    // comes next, and the walk goes on to the children: A is off, B now sits under Off, so only C
    // is left. The nested copy is a child by now too, but is not woken twice.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"before.Awake", "before.OnEnable", "rearrange", "inner.Awake",
                                                 "inner.OnEnable", "innerChild.Awake", "innerChild.OnEnable",
                                                 "after.Awake", "after.OnEnable", "c.Awake", "c.OnEnable"}));
    Calls().clear();
    Frames(1);
    // Starts follow the order of activation, so the nested copy's come between those of "before"
    // and "after".
    const std::vector<std::string> starts = {"before.Start", "inner.Start", "innerChild.Start", "after.Start", "c.Start"};
    ASSERT_GE(Calls().size(), starts.size());
    EXPECT_EQ(std::vector<std::string>(Calls().begin(), Calls().begin() + 5), starts);

    // What the Awake switched off wakes when switched on, below it too.
    Calls().clear();
    copy->transform()->Find("A")->gameObject()->SetActive(true);
    // A1 was never switched off itself and wakes with its parent; it had not woken before, so
    // Awake runs as well.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "a1.Awake", "a1.OnEnable"}));
    DestroyImmediate(templ);
    DestroyImmediate(inner);
}

// From its Awake, hides its own object: switched off, or moved under `holder`, which is off.
class HidesItsObject : public Component {
public:
    // Null picks switching off, anything else picks the move. A test sets it around one copy and
    // then resets it.
    static inline Transform* holder = nullptr;
    void Awake() override {
        if (holder) transform()->SetParent(holder, false);
        else gameObject()->SetActive(false);
    }
};

TEST_F(LifecycleTest, ComponentsAfterOneThatHidesItsObjectAwakeButAreNotEnabled) {
    GameObject* off = GameObject::Create("Off");
    off->SetActive(false);
    for (Transform* holder : {static_cast<Transform*>(nullptr), off->transform()}) {
        GameObject* templ = GameObject::Create("T", &Engine::TemplateStore());
        templ->AddComponent<Recorder>()->label = "first";
        templ->AddComponent<HidesItsObject>();
        templ->AddComponent<Recorder>()->label = "later";
        GameObject* child = GameObject::Create("Child", &Engine::TemplateStore());
        child->transform()->SetParent(templ->transform(), false);
        child->AddComponent<Recorder>()->label = "child";

        Calls().clear();
        HidesItsObject::holder = holder;
        Instantiate(templ);
        HidesItsObject::holder = nullptr;
        // "first" was enabled already and is disabled as the object goes. "later" still gets its
        // Awake, because waking this object has begun, but no OnEnable. The child is not reached,
        // so its recorder logs nothing.
        const std::vector<std::string> expected = {"first.Awake", "first.OnEnable", "first.OnDisable", "later.Awake"};
        EXPECT_EQ(Calls(), expected) << (holder ? "moved under an object that is off" : "switched off");
        DestroyImmediate(templ);
    }
}

TEST_F(LifecycleTest, GetComponentInChildrenIsPreOrderDepthFirst) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A");
    GameObject* a1 = GameObject::Create("A1");
    GameObject* b = GameObject::Create("B");
    a->transform()->SetParent(root->transform());
    a1->transform()->SetParent(a->transform());
    b->transform()->SetParent(root->transform());
    b->AddComponent<Recorder>()->label = "b";
    a1->AddComponent<Recorder>()->label = "a1";
    // Root, A, A1, B is the order searched: A1 wins although B is nearer to the root and got its
    // recorder first.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>()->label, "a1");
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>()->label, "b");
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true)->label, "a1");
    // Find takes a path of names and finds inactive objects too: A is still off here.
    EXPECT_EQ(root->transform()->Find("A/A1"), a1->transform());
    EXPECT_EQ(root->transform()->Find("A/Missing"), nullptr);
}

TEST_F(LifecycleTest, FreedHandlesAreHandedOutOnceEachAndNeverReviveTheirOldObjects) {
    // Objects freed in a mixed order (a tree goes children first, others one by one), then more created than
    // were freed: every new object has a handle of its own, and no old handle finds anything.
    std::vector<GameObject*> first;
    for (int i = 0; i < 40; ++i) first.push_back(GameObject::Create("Old"));
    for (int i = 1; i < 10; ++i) first[static_cast<size_t>(i)]->transform()->SetParent(first[0]->transform(), false);
    std::vector<Ref<GameObject>> old(first.begin(), first.end());
    DestroyImmediate(first[0]);
    // Stops at 20, so the unsigned index never has to pass below zero. With the ten of the tree
    // and the five below, 35 objects are freed.
    for (size_t i = 39; i >= 20; --i) DestroyImmediate(first[i]);
    for (size_t i = 10; i < 20; i += 2) DestroyImmediate(first[i]);

    std::vector<GameObject*> fresh;
    // 60 new objects against 35 freed: reused handles cannot serve them all, so fresh ones are
    // mixed in.
    for (int i = 0; i < 60; ++i) fresh.push_back(GameObject::Create("New"));
    std::vector<uint32_t> indices;
    for (GameObject* go : fresh) {
        EXPECT_EQ(Object::Resolve(go->Handle()), go);
        indices.push_back(go->Handle().index);
    }
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end()) << "a handle was handed out twice";
    for (size_t i = 0; i < old.size(); ++i) {
        // Objects 11, 13, 15, 17 and 19 were never destroyed, and their handles must still find
        // them after all the reuse.
        const bool kept = i >= 10 && i < 20 && i % 2 == 1;
        EXPECT_EQ(static_cast<bool>(old[i]), kept) << i;
        if (kept) {
            EXPECT_EQ(old[i].Get(), first[i]);
        }
    }
}

}  // namespace
