// Destroying whole subtrees and levels' fans of roots: callback order, callbacks that change the hierarchy
// while it is being destroyed, and what is left afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// One log for all probes. It is static and so outlives a test, which is why SetUp empties it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Logs its teardown callbacks; `onDestroy` runs inside OnDestroy, after the log line.
class Probe : public Component {
public:
    std::string label;
    bool logDisable = false;
    std::function<void()> onDestroy;
    void OnDisable() override {
        if (logDisable) Calls().push_back(label + ".OnDisable");
    }
    void OnDestroy() override {
        Calls().push_back(label);
        if (onDestroy) onDestroy();
    }
};

using Links = std::vector<std::pair<std::string, std::string>>;

// Objects by name, each with one Probe of that name.
class Tree {
public:
    // `links`: {child, parent} in creation order; an empty parent makes a root.
    explicit Tree(const Links& links, bool logDisable = false) {
        // A parent has to be listed before its children: at() throws for a name that has not been
        // created yet.
        for (const auto& [name, parent] : links) {
            GameObject* go = GameObject::Create(name);
            if (!parent.empty()) go->transform()->SetParent(objects_.at(parent)->transform(), false);
            Probe* probe = go->AddComponent<Probe>();
            probe->label = name;
            probe->logDisable = logDisable;
            objects_[name] = go;
            refs_[name] = go;
        }
    }
    // Gives the stored pointer whether or not the object still exists, so use it only while the
    // object is alive or still being destroyed; Live goes through the handle instead.
    GameObject* operator[](const std::string& name) const { return objects_.at(name); }
    Probe* probe(const std::string& name) const { return objects_.at(name)->GetComponent<Probe>(); }
    bool Alive(const std::string& name) const { return static_cast<bool>(refs_.at(name)); }
    GameObject* Live(const std::string& name) const { return refs_.at(name).Get(); }

private:
    // Never pruned when objects die. refs_ holds handles to the same objects and is what tells the
    // living from the dead.
    std::map<std::string, GameObject*> objects_;
    std::map<std::string, Ref<GameObject>> refs_;
};

// R { A { A1, A2 }, B { B1 }, C }, with O as a separate root outside the tree that gets destroyed.
const Links kTree = {
    {"R", ""}, {"A", "R"}, {"A1", "A"}, {"A2", "A"}, {"B", "R"}, {"B1", "B"}, {"C", "R"}, {"O", ""},
};
const std::vector<std::string> kTreeOrder = {"A1", "A2", "A", "B1", "B", "C", "R"};

class DestroyTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Calls().clear();
    }
};

TEST_F(DestroyTest, SubtreeRunsChildrenFirstComponentsLastToFirstAndOnlyWhatRan) {
    // R { A { A1 }, B (switched off) { B1 }, C }; A holds a second, disabled probe; B one added while it was
    // off, which never woke up.
    Tree tree(Links{{"R", ""}, {"A", "R"}, {"A1", "A"}, {"B", "R"}, {"B1", "B"}, {"C", "R"}}, true);
    Probe* second = tree["A"]->AddComponent<Probe>();
    second->label = "A.second";
    second->SetEnabled(false);
    tree["B"]->SetActive(false);
    tree["B"]->AddComponent<Probe>()->label = "B.asleep";
    // Switching B off has just logged OnDisable for B and B1, which is not part of the destroy.
    Calls().clear();

    DestroyImmediate(tree["R"]);
    // A's components go last to first, so A.second comes before A. B and B1 were disabled earlier
    // and get only OnDestroy, while B.asleep never woke and gets nothing.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A1.OnDisable", "A1", "A.second", "A.OnDisable", "A", "B1", "B",
                                                 "C.OnDisable", "C", "R.OnDisable", "R"}));
    for (const char* name : {"R", "A", "A1", "B", "B1", "C"}) EXPECT_FALSE(tree.Alive(name)) << name;
}

TEST_F(DestroyTest, EveryWayOfDestroyingRunsTheRecursiveOrder) {
    // A level: a parent with a fan of roots, each with children. Destroyed with its parent, the first root
    // goes first; emptied by the level builder, the last.
    const Links level = {
        {"Level", ""}, {"X", "Level"}, {"X1", "X"}, {"X2", "X"}, {"Y", "Level"},
        {"Z", "Level"}, {"Z1", "Z"}, {"Z1a", "Z1"}, {"Z2", "Z"},
    };
    struct Case {
        const char* name;
        std::function<void(Tree&)> destroy;
        std::vector<std::string> expected;
    };
    // The roots go last to first, but inside each root the order is still children first, first to
    // last: Z gives Z1a, Z1, Z2, Z. Level is missing because it survives.
    const std::vector<std::string> roots = {"Z1a", "Z1", "Z2", "Z", "Y", "X1", "X2", "X"};
    const std::vector<std::string> whole = {"X1", "X2", "X", "Y", "Z1a", "Z1", "Z2", "Z", "Level"};
    const std::vector<Case> cases = {
        {"DestroyImmediate of the parent", [](Tree& t) { DestroyImmediate(t["Level"]); }, whole},
        {"Destroy of the parent at the frame's end", [this](Tree& t) { Destroy(t["Level"]); Frames(1); }, whole},
        {"DestroyChildrenImmediate", [](Tree& t) { DestroyChildrenImmediate(t["Level"]->transform()); }, roots},
        {"DestroyImmediate of each last child",
         [](Tree& t) {
             // The count is read again each round, since every destroy shortens the list.
             Transform* parent = t["Level"]->transform();
             while (parent->ChildCount() > 0) DestroyImmediate(parent->GetChild(parent->ChildCount() - 1)->gameObject());
         },
         roots},
    };
    for (const Case& c : cases) {
        Tree tree(level);
        Frames(1);
        Calls().clear();
        c.destroy(tree);
        EXPECT_EQ(Calls(), c.expected) << c.name;
        // Nine objects are built: emptying the level destroys eight and leaves Level itself,
        // destroying the parent leaves none.
        EXPECT_EQ(Engine().ActiveScene().ObjectCount(), level.size() - c.expected.size()) << c.name;
        // Removes the Level that some cases leave behind, so the next case counts from an empty
        // scene.
        Engine().ActiveScene().DestroyAll();
    }
}

TEST_F(DestroyTest, CallbacksThatChangeTheTreeMidDestroyAreSeenWhereTheWalkReadsIt) {
    // An object's children are taken when the walk reaches it: what a callback does before that counts, what
    // it does after does not, except that nothing is left with a parent that is gone.
    struct Case {
        const char* name;
        const char* actor;  // whose OnDestroy acts
        std::function<void(Tree&)> act;
        std::vector<std::string> expected;
        // O starts outside the tree and goes only when the callback destroys it or moves it into
        // the tree.
        bool outsideGone = false;  // O
        bool b1Kept = false;
    };
    // The actor is logged before it acts, so whatever it destroys at once follows it in the list:
    // A1 destroying B gives A1, B1, B, and the walk then goes on with A2 and does not run B again.
    // O moved under A comes too late for A's children, so it goes right after A; moved under B it
    // is read with B1 and goes before B.
    const std::vector<Case> cases = {
        {"destroys a subtree not reached yet", "A1", [](Tree& t) { DestroyImmediate(t["B"]); },
         {"A1", "B1", "B", "A2", "A", "C", "R"}},
        {"destroys a sibling not reached yet", "A1", [](Tree& t) { DestroyImmediate(t["A2"]); }, kTreeOrder},
        {"destroys an object being destroyed", "A1", [](Tree& t) { DestroyImmediate(t["R"]); }, kTreeOrder},
        {"destroys a child already gone, through its handle", "A",
         [](Tree& t) { DestroyImmediate(t.Live("A1")); }, kTreeOrder},
        {"defers the destroy of a sibling not reached yet", "A1", [](Tree& t) { Destroy(t["B"]); }, kTreeOrder},
        {"destroys an outside object", "A1", [](Tree& t) { DestroyImmediate(t["O"]); },
         {"A1", "O", "A2", "A", "B1", "B", "C", "R"}, true},
        {"adds a child to a parent already reached", "A1",
         [](Tree& t) { t["O"]->transform()->SetParent(t["A"]->transform()); },
         {"A1", "A2", "A", "O", "B1", "B", "C", "R"}, true},
        {"adds a child to an object not reached yet", "A1",
         [](Tree& t) { t["O"]->transform()->SetParent(t["B"]->transform()); },
         {"A1", "A2", "A", "B1", "O", "B", "C", "R"}, true},
        {"creates a child under an object not reached yet", "A1",
         [](Tree& t) {
             // A probe that never woke would get no OnDestroy, so N in the expected list also
             // shows that an object created under a tree being destroyed still wakes.
             GameObject* born = GameObject::Create("N");
             born->transform()->SetParent(t["C"]->transform());
             born->AddComponent<Probe>()->label = "N";
         },
         {"A1", "A2", "A", "B1", "B", "N", "C", "R"}},
        {"takes a child out of an object not reached yet", "A1",
         [](Tree& t) { t["B1"]->transform()->SetParent(t["O"]->transform()); },
         {"A1", "A2", "A", "B", "C", "R"}, false, true},
        {"takes out a child of an object already reached", "A1",
         [](Tree& t) { t["A2"]->transform()->SetParent(t["O"]->transform()); }, kTreeOrder},
        {"reorders children already read", "A1", [](Tree& t) { t["C"]->transform()->SetAsFirstSibling(); }, kTreeOrder},
        {"reorders children not read yet", "A1",
         [](Tree& t) {
             GameObject* b2 = GameObject::Create("B2");
             b2->AddComponent<Probe>()->label = "B2";
             b2->transform()->SetParent(t["B"]->transform());
             b2->transform()->SetAsFirstSibling();
         },
         {"A1", "A2", "A", "B2", "B1", "B", "C", "R"}},
    };
    for (const Case& c : cases) {
        Tree tree(kTree);
        tree.probe(c.actor)->onDestroy = [&] { c.act(tree); };
        Calls().clear();
        DestroyImmediate(tree["R"]);
        // Lets the case that defers a destroy reach the frame's end, where B is already gone and
        // must not be destroyed a second time.
        Frames(1);
        EXPECT_EQ(Calls(), c.expected) << c.name;
        EXPECT_EQ(tree.Alive("O"), !c.outsideGone) << c.name;
        for (const char* name : {"R", "A", "A1", "A2", "B", "C"}) EXPECT_FALSE(tree.Alive(name)) << c.name << ": " << name;
        EXPECT_EQ(tree.Alive("B1"), c.b1Kept) << c.name;
        // Whatever survived is whole: its parent is alive, and it is among its parent's children.
        Engine().ActiveScene().ForEachObject([&](GameObject& go) {
            if (Transform* parent = go.transform()->Parent()) {
                EXPECT_TRUE(Ref<GameObject>(parent->gameObject())) << c.name;
                EXPECT_LT(go.transform()->GetSiblingIndex(), parent->ChildCount()) << c.name;
            }
        });
        // O, and in one case B1 under it, may still be there; the next case needs a scene without
        // them.
        Engine().ActiveScene().DestroyAll();
    }
}

TEST_F(DestroyTest, ParentOfTheRootDestroyedFromInsideLeavesTheRootWithoutAParent) {
    // P { R { A } }: A's OnDestroy destroys P while R is being destroyed.
    Tree tree(Links{{"P", ""}, {"R", "P"}, {"A", "R"}});
    tree.probe("A")->onDestroy = [&] {
        DestroyImmediate(tree["P"]);
        // P goes at once although its child R is still being destroyed, so R must be detached here
        // or it would keep a pointer to a dead parent.
        EXPECT_EQ(tree["R"]->transform()->Parent(), nullptr);
    };
    DestroyImmediate(tree["R"]);
    // R is already under way, so destroying P does not run it again; its own OnDestroy follows
    // when the outer destroy gets back to it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "P", "R"}));
    EXPECT_EQ(Engine().ActiveScene().ObjectCount(), 0u);
}

TEST_F(DestroyTest, FanCallbacksThatAddOrDestroyRootsAreFollowed) {
    // Level { X, Y, Z }: Z's OnDestroy adds W under the level, Y's destroys X.
    Tree tree(Links{{"Level", ""}, {"X", "Level"}, {"Y", "Level"}, {"Z", "Level"}});
    tree.probe("Z")->onDestroy = [&] {
        GameObject* w = GameObject::Create("W");
        w->AddComponent<Probe>()->label = "W";
        w->transform()->SetParent(tree["Level"]->transform());
    };
    tree.probe("Y")->onDestroy = [&] { DestroyImmediate(tree["X"]); };
    DestroyChildrenImmediate(tree["Level"]->transform());
    // Z is the last child and goes first. W is added behind Y and so becomes the next last child.
    // Y then takes X with it, and the loop has to notice that nothing is left.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Z", "W", "Y", "X"}));
    EXPECT_EQ(tree["Level"]->transform()->ChildCount(), 0);
    EXPECT_EQ(Engine().ActiveScene().ObjectCount(), 1u);
}

TEST_F(DestroyTest, EmptyingALevelFromTheDestroyOfItsLastChildEmptiesItAll) {
    // Level { X, Y }: Y's OnDestroy empties the level while Y itself is being destroyed.
    Tree tree(Links{{"Level", ""}, {"X", "Level"}, {"Y", "Level"}});
    tree.probe("Y")->onDestroy = [&] { DestroyChildrenImmediate(tree["Level"]->transform()); };
    DestroyImmediate(tree["Y"]);
    // The inner call meets Y still being destroyed and has to pass over it, neither running it
    // again nor waiting for it to disappear, and go on to X.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Y", "X"}));
    EXPECT_FALSE(tree.Alive("X"));
    EXPECT_EQ(tree["Level"]->transform()->ChildCount(), 0);
}

TEST_F(DestroyTest, UnloadingASceneWhoseRootsDestroyEachOtherDestroysEachOnce) {
    Tree tree(Links{{"X", ""}, {"X1", "X"}, {"Y", ""}, {"Z", ""}});
    tree.probe("X1")->onDestroy = [&] { DestroyImmediate(tree["Z"]); };
    // Z is gone by now, through X1, so it has to be looked up by handle and not by the stored
    // pointer.
    tree.probe("Y")->onDestroy = [&] { DestroyImmediate(tree.Live("Z")); };
    Engine().ActiveScene().DestroyAll();
    // X1 goes first as a child of X and takes Z along before X itself; the unload must then step
    // over the root Z that it had still ahead.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"X1", "Z", "X", "Y"}));
    EXPECT_EQ(Engine().ActiveScene().ObjectCount(), 0u);
}

TEST_F(DestroyTest, ParentsCallbacksSeeTheirChildrenGoneAndQueriesSeeNoneOfTheTree) {
    Tree tree(kTree);
    const size_t before = Engine().ActiveScene().ObjectCount();
    Ref<GameObject> a1(tree["A1"]);
    Ref<Probe> a1Probe(tree.probe("A1"));
    bool checked = false;
    tree.probe("A")->onDestroy = [&] {
        checked = true;
        EXPECT_FALSE(a1);
        EXPECT_FALSE(a1Probe);
        EXPECT_EQ(tree["A"]->transform()->ChildCount(), 0);
        // A1 and A2 are no longer counted, but A still is while its own OnDestroy runs: 8 objects
        // before, 6 now.
        EXPECT_EQ(Engine().ActiveScene().ObjectCount(), before - 2);
        // Only the outside object: the rest of the tree is being destroyed.
        auto found = FindObjectsOfType<Probe>();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->label, "O");
    };
    DestroyImmediate(tree["R"]);
    EXPECT_TRUE(checked);
}

TEST_F(DestroyTest, AfterABlockDestroyCountsQueriesAndHandlesAreRight) {
    Tree keep(Links{{"K", ""}, {"K1", "K"}});
    // Handles of mixed types: per cell one for the root and three for each of its three parts, so
    // 3000 in all.
    std::vector<Ref<Object>> gone;
    GameObject* level = GameObject::Create("Level");
    for (int i = 0; i < 300; ++i) {
        GameObject* root = GameObject::Create("Cell");
        root->transform()->SetParent(level->transform(), false);
        gone.emplace_back(root);
        for (int j = 0; j < 3; ++j) {
            GameObject* part = GameObject::Create("Part");
            part->transform()->SetParent(root->transform(), false);
            Probe* probe = part->AddComponent<Probe>();
            probe->label = "part";
            gone.emplace_back(part);
            gone.emplace_back(probe);
            gone.emplace_back(part->transform());
        }
    }
    // Created after the block, as keep was before it, so that the checks below see both sides of
    // the gap.
    Tree after(Links{{"L", ""}});
    // K and K1, Level, 300 cells of 4 objects each, and L: 1204.
    EXPECT_EQ(Engine().ActiveScene().ObjectCount(), 2u + 1u + 1200u + 1u);

    DestroyChildrenImmediate(level->transform());
    EXPECT_EQ(Engine().ActiveScene().ObjectCount(), 4u);
    EXPECT_EQ(Engine().ActiveScene().RootObjects(), (std::vector<GameObject*>{keep["K"], level, after["L"]}));
    std::vector<std::string> labels;
    for (Probe* p : FindObjectsOfType<Probe>()) labels.push_back(p->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"K", "K1", "L"}));
    for (const Ref<Object>& ref : gone) EXPECT_FALSE(ref);

    // New objects take the freed handles; the old ones still find nothing.
    std::vector<GameObject*> fresh;
    for (int i = 0; i < 1500; ++i) fresh.push_back(GameObject::Create("New"));
    for (const Ref<Object>& ref : gone) EXPECT_FALSE(ref);
    for (GameObject* go : fresh) EXPECT_EQ(Object::Resolve(go->Handle()), go);
    EXPECT_EQ(Engine().ActiveScene().ObjectCount(), 1504u);
}

}  // namespace
