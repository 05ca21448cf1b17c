/*
 * Feeds small JSON documents, held as strings, to AssetDatabase and checks what comes out: data
 * assets, templates with their copies, and scenes. The asset and component types defined here are
 * registered so that a document can ask for them by class name in its "type" key, and their Fields
 * methods tie each JSON key to a member. Failures show up in two places, the count LoadJson
 * returns and the log, so a LogCapture has to exist before the load it observes. The database is
 * shared static state, and a document that refers to another by name is loaded after it.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// A plain record, neither asset nor component, that both test types hold in a list. It takes the
// field visitor into nested data, where an error has to be reported with its index, as in
// 'entries[0].count'.
struct Entry {
    std::string id;
    int count = 1;
    Ref<GameObject> target;
    void Fields(FieldVisitor& v) {
        v("id", id);
        v("count", count);
        v("target", target);
    }
};

// Read from JSON by its number: "mode": 1 becomes On.
enum class Mode { Off = 0, On = 1 };

class TestSettings : public Asset {
public:
    // The starting values here are mostly not zero, so a key left out of the JSON can be told
    // apart from a field that was wiped.
    int speed = 10;
    float ratio = 0.5f;
    std::string label = "default";
    Color tint{1, 1, 1, 1};
    Mode mode = Mode::Off;
    std::vector<Entry> entries;
    // Written in JSON as the name of another asset; a name that matches none is an error.
    TestSettings* fallback = nullptr;
    Ref<GameObject> prefab;
    void Fields(FieldVisitor& v) override {
        v("speed", speed);
        v("ratio", ratio);
        v("label", label);
        v("tint", tint);
        v("mode", mode);
        v("entries", entries);
        v("fallback", fallback);
        v("prefab", prefab);
    }
};
ENGINE_REGISTER_ASSET(TestSettings);

class Linker : public Component {
public:
    // Written as "#id", which names an object inside the same document by its id, not by its name.
    Ref<GameObject> other;
    // Takes the same "#id" text as the field above but resolves to the Linker on that object
    // rather than to the object itself.
    Ref<Linker> peer;
    TestSettings* settings = nullptr;
    // Not listed in Fields, so no document can set it. It stays 0 on a template and reaches 1 on
    // an instantiated copy or an object of an activated scene.
    int awakeCount = 0;
    std::vector<Entry> entries;
    void Fields(FieldVisitor& v) override {
        v("other", other);
        v("peer", peer);
        v("settings", settings);
        v("entries", entries);
    }
    void Awake() override { ++awakeCount; }
};
ENGINE_REGISTER_COMPONENT(Linker);

// Has a field called "type", like a light's kind: the key that names the component must not feed it.
class Lamp : public Component {
public:
    // An int, so the text "Lamp" under the component's own "type" key could not be loaded into it
    // without an error.
    int type = 0;
    float intensity = 1.0f;
    void Fields(FieldVisitor& v) override {
        v("type", type);
        v("intensity", intensity);
    }
};
ENGINE_REGISTER_COMPONENT(Lamp);

class AssetsTest : public testing_support::EngineFixture {};

TEST_F(AssetsTest, DataAssetFieldsLoadWithDefaultsForMissingOnes) {
    LogCapture log;
    int errors = AssetDatabase::LoadJson(R"({"type": "TestSettings", "name": "Fast", "speed": 20,
        "tint": "#FF000080", "mode": 1, "entries": [{"id": "a", "count": 3}, {"id": "b"}]})",
                                         "settings/fast.json");
    EXPECT_EQ(errors, 0);
    auto* s = AssetDatabase::Load<TestSettings>("Fast");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->speed, 20);
    EXPECT_FLOAT_EQ(s->ratio, 0.5f);
    EXPECT_EQ(s->label, "default");
    // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(s->tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(s->mode, Mode::On);
    ASSERT_EQ(s->entries.size(), 2u);
    // The second entry gives only its id, so its count keeps the default of 1.
    EXPECT_EQ(s->entries[1].count, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

struct BadCase {
    const char* json;
    const char* expectedInMessage;
};

// Each document has one fault placed before a valid "ratio": 2. Reading 2 back, rather than the
// default 0.5, shows that loading went on past the fault.
TEST_F(AssetsTest, BadDataGivesOneErrorNamingFileAndFieldAndTheRestLoads) {
    const BadCase cases[] = {
        {R"({"type": "TestSettings", "name": "A", "speed": "fast", "ratio": 2})", "field 'speed'"},
        {R"({"type": "TestSettings", "name": "A", "sped": 3, "ratio": 2})", "field 'sped': unknown field"},
        {R"({"type": "TestSettings", "name": "A", "entries": [{"id": "x", "count": 1.5}], "ratio": 2})",
         "field 'entries[0].count'"},
        {R"({"type": "TestSettings", "name": "A", "fallback": "Nowhere", "ratio": 2})", "no asset named 'Nowhere'"},
        {R"({"type": "TestSettings", "name": "A", "prefab": "NoTemplate", "ratio": 2})", "no template named"},
    };
    for (const BadCase& c : cases) {
        // Every case names its asset "A", so the previous one has to go before the lookup below
        // can prove anything about this case.
        AssetDatabase::Clear();
        LogCapture log;
        int errors = AssetDatabase::LoadJson(c.json, "bad/a.json");
        EXPECT_EQ(errors, 1) << c.json;
        // Stops the test if nothing was logged, because the next lines read the first log entry.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.json;
        EXPECT_NE(log.Lines()[0].text.find("bad/a.json"), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(c.expectedInMessage), std::string::npos) << log.Lines()[0].text;
        auto* s = AssetDatabase::Load<TestSettings>("A");
        ASSERT_NE(s, nullptr) << c.json;
        EXPECT_FLOAT_EQ(s->ratio, 2.0f) << "the other fields still load";
    }
}

TEST_F(AssetsTest, AComponentFieldCalledTypeIsNotFedTheComponentsName) {
    LogCapture log;
    EXPECT_EQ(AssetDatabase::LoadJson(R"({"type": "Template", "name": "Sun", "root": {"name": "Sun",
        "components": [{"type": "Lamp", "intensity": 2}]}})",
                                      "templates/sun.json"),
              0);
    GameObject* sun = AssetDatabase::FindTemplate("Sun");
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->GetComponent<Lamp>()->type, 0);
    EXPECT_FLOAT_EQ(sun->GetComponent<Lamp>()->intensity, 2.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(AssetsTest, MalformedJsonAndUnknownTypeAreErrorsNotCrashes) {
    LogCapture log;
    EXPECT_EQ(AssetDatabase::LoadJson("{ not json", "broken.json"), 1);
    EXPECT_EQ(AssetDatabase::LoadJson(R"({"type": "Nope", "name": "x"})", "unknown.json"), 1);
    EXPECT_TRUE(log.Contains("broken.json"));
    EXPECT_TRUE(log.Contains("unknown asset type 'Nope'"));
}

// The root refers to its child as an object, as a component and from inside a list entry, and the
// child refers back to the root. The id "child" serves these references, while the name "Child" is
// what Find looks up.
const char* kTemplate = R"({"type": "Template", "name": "Pair", "root": {
    "name": "Root", "id": "root", "components": [{"type": "Linker", "other": "#child", "peer": "#child",
                                                   "entries": [{"id": "e", "target": "#child"}]}],
    "children": [{"name": "Child", "id": "child", "position": [1, 2, 3],
                  "components": [{"type": "Linker", "other": "#root"}]}]}})";

TEST_F(AssetsTest, TemplateReferencesPointIntoEachCopy) {
    ASSERT_EQ(AssetDatabase::LoadJson(kTemplate, "templates/pair.json"), 0);
    GameObject* templ = AssetDatabase::FindTemplate("Pair");
    ASSERT_NE(templ, nullptr);
    EXPECT_FALSE(templ->IsInLoadedScene());
    EXPECT_EQ(templ->GetComponent<Linker>()->awakeCount, 0) << "templates run no lifecycle";

    // Two copies are made so that a reference left on the template, or shared between the copies,
    // fails for at least one of them.
    GameObject* a = Instantiate(templ, Vector3(5, 0, 0), Math::Identity());
    GameObject* b = Instantiate(templ, Vector3(-5, 0, 0), Math::Identity());
    for (GameObject* copy : {a, b}) {
        auto* root = copy->GetComponent<Linker>();
        Transform* child = copy->transform()->Find("Child");
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(root->other.Get(), child->gameObject());
        EXPECT_EQ(root->peer.Get(), child->GetComponent<Linker>());
        EXPECT_EQ(root->entries[0].target.Get(), child->gameObject());
        EXPECT_EQ(child->GetComponent<Linker>()->other.Get(), copy);
        // No frame has run since Instantiate, so Awake has already been called by the time it
        // returns.
        EXPECT_EQ(root->awakeCount, 1);
    }
    // The child's local x of 1 is added to the copy's 5, giving 6.
    EXPECT_NEAR(a->transform()->Find("Child")->Position().x, 6.0f, 1e-5f);
    // The template itself still points at its own objects.
    EXPECT_EQ(templ->GetComponent<Linker>()->other.Get(), templ->transform()->Find("Child")->gameObject());
}

TEST_F(AssetsTest, InstantiateCopiesTheTemplateAsItStandsNow) {
    ASSERT_EQ(AssetDatabase::LoadJson(kTemplate, "templates/pair.json"), 0);
    GameObject* templ = AssetDatabase::FindTemplate("Pair");
    // Changes the template object in memory without loading the JSON again; the copy has to carry
    // the new name.
    templ->transform()->Find("Child")->gameObject()->SetName("Renamed");
    GameObject* copy = Instantiate(templ);
    EXPECT_NE(copy->transform()->Find("Renamed"), nullptr);
}

// Pair and S are loaded before Outer, which names both. The override is keyed by component type
// and then by field.
TEST_F(AssetsTest, TemplateInstanceNodesCopyAndOverride) {
    ASSERT_EQ(AssetDatabase::LoadJson(kTemplate, "templates/pair.json"), 0);
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "TestSettings", "name": "S"})", "s.json"), 0);
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "Template", "name": "Outer", "root": {"name": "Outer",
        "children": [{"template": "Pair", "name": "Inner", "override": {"Linker": {"settings": "S"}}}]}})",
                                      "templates/outer.json"),
              0);
    GameObject* outer = AssetDatabase::FindTemplate("Outer");
    Transform* inner = outer->transform()->Find("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetComponent<Linker>()->settings, AssetDatabase::Load<TestSettings>("S"));
    // The override touches only settings, so other still has to lead to the child of this nested
    // copy, not to that of Pair.
    EXPECT_EQ(inner->GetComponent<Linker>()->other.Get(), inner->Find("Child")->gameObject());
}

TEST_F(AssetsTest, SceneLoadsInBackgroundWithActivationHeldAtNinetyPercent) {
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "Scene", "name": "Game", "buildIndex": 1, "objects": [
        {"name": "A", "id": "a", "components": [{"type": "Linker", "other": "#b"}]},
        {"name": "B", "id": "b"}]})",
                                      "scenes/game.json"),
              0);
    // Declared before the subscription whose callback captures it by reference, so it outlives
    // that callback.
    int loadedEvents = 0;
    Subscription<Scene&> sub(SceneManager::sceneLoaded(), [&](Scene& s) {
        ++loadedEvents;
        EXPECT_EQ(s.BuildIndex(), 1);
    });
    Engine().Scenes().SetSimulatedLoadTime(1.0);
    auto op = SceneManager::LoadSceneAsync(1);
    // Set before any frame runs, so that the load cannot activate the scene on its own.
    op->allowSceneActivation = false;
    RunFor(0.5);
    // Half of the simulated second has passed, and loading fills progress only up to 0.9, so about
    // 0.45 is expected.
    EXPECT_NEAR(op->progress(), 0.45f, 0.05f);
    RunFor(1.0);
    // After 1.5 seconds in all, loading is over, but progress waits at 0.9 and none of the scene's
    // objects can be found until activation is allowed.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(FindObjectOfType<Linker>(), nullptr);
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(loadedEvents, 1);
    auto* linker = FindObjectOfType<Linker>();
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(linker->awakeCount, 1);
    EXPECT_EQ(linker->other->Name(), "B");
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Game");
}

TEST_F(AssetsTest, LoadingASceneReplacesTheOldOneButKeepsPersistentObjects) {
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "Scene", "name": "Boot", "buildIndex": 0, "objects": [{"name": "Old"}]})",
                                      "scenes/boot.json"),
              0);
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "Scene", "name": "Game", "buildIndex": 1, "objects": [{"name": "New"}]})",
                                      "scenes/game.json"),
              0);
    Engine().Start(0);
    GameObject* keep = GameObject::Create("Keep");
    DontDestroyOnLoad(keep);
    EXPECT_NE(FindGameObject("Old"), nullptr);
    // The result is checked after one more frame, by which time the switch must be complete.
    SceneManager::LoadScene(1);
    Frames(1);
    EXPECT_EQ(FindGameObject("Old"), nullptr);
    EXPECT_NE(FindGameObject("New"), nullptr);
    EXPECT_NE(FindGameObject("Keep"), nullptr);
    // Created after the valid loads, so it captures only what the request for an absent build
    // index logs.
    LogCapture log;
    SceneManager::LoadScene(7);
    Frames(1);
    EXPECT_TRUE(log.Contains("build index 7"));
    EXPECT_NE(FindGameObject("New"), nullptr) << "a missing scene leaves the current one";
}

}  // namespace
