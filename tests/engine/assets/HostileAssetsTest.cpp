// Asset files written to break the reader: numbers beyond every range, whole-number fields fed floats,
// nesting deep enough to overflow the stack. Each gives one error naming the file, and the rest loads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// The range test gives this field 4294967297, which is 2^32 + 1. Cut down to 32 bits it would be 1
// and pass for Dark, so the number has to be checked before it is narrowed.
enum class Shade { Light = 0, Dark = 1 };

// The defaults of the number fields are not zero, so a refused value that left the default can be
// told from one that was written as zero. The tests compare against 5, (1, 1) and (1, 2, 3), so
// changing a default here means changing them too.
class HostileSettings : public Asset {
public:
    int count = 5;
    float ratio = 0.5f;
    Shade shade = Shade::Light;
    Vector2Int size{1, 1};
    Vector3Int cell{1, 2, 3};
    std::vector<int> steps;
    // These names are the keys in the tests' JSON and also the text expected inside "field '...'"
    // errors, so renaming one breaks both.
    void Fields(FieldVisitor& v) override {
        v("count", count);
        v("ratio", ratio);
        v("shade", shade);
        v("size", size);
        v("cell", cell);
        v("steps", steps);
    }
};
ENGINE_REGISTER_ASSET(HostileSettings);

class HostileAssetsTest : public testing_support::EngineFixture {
protected:
    // Loads one file and expects exactly one error, naming the file and containing `expected`.
    void ExpectOneError(const std::string& text, const std::string& file, const std::string& expected) {
        // A new capture for the call keeps errors from earlier loads in the same test out of the
        // count.
        LogCapture log;
        // LoadJson returns the number of errors, and the log must agree with it. Some inputs run
        // to megabytes, so a failure shows just the first 200 characters.
        EXPECT_EQ(AssetDatabase::LoadJson(text, file), 1) << text.substr(0, 200);
        // This has to stop the helper, because Lines()[0] below needs a line to read. It returns
        // from the helper alone; the calling test goes on.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << text.substr(0, 200);
        const std::string& line = log.Lines()[0].text;
        EXPECT_NE(line.find(file), std::string::npos) << line;
        EXPECT_NE(line.find(expected), std::string::npos) << line;
    }
};

// Zero times gives an empty string. A negative count must not be passed, as the cast would turn it
// into an enormous size for reserve.
std::string Repeat(const std::string& part, int times) {
    std::string out;
    out.reserve(part.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// A template whose root has `depth` levels of single children below it.
std::string NestedTemplate(const std::string& name, int depth) {
    // Depth 1 gives a root {"name": "Level0", "children": [{"name": "Deeper"}]}. A level costs two
    // JSON brackets, a list and an object, so depth 100 is about 200 brackets deep and depth 850
    // about 1700.
    return R"({"type": "Template", "name": ")" + name + R"(", "root": {"name": "Level0")" +
           Repeat(R"(, "children": [{"name": "Deeper")", depth) + Repeat("}]", depth) + "}}";
}

// Counts the steps down from the root, so a root without children has depth 0. It follows the
// first child at each level, which is the whole tree for the single-child chains built here. The
// root must not be null.
int TreeDepth(GameObject* root) {
    int depth = 0;
    for (Transform* t = root->transform(); t->ChildCount() > 0; t = t->GetChild(0)) ++depth;
    return depth;
}

TEST_F(HostileAssetsTest, ANumberBeyondDoubleIsOneErrorNamingTheFileInEveryKindOfAsset) {
    struct Case {
        const char* file;
        const char* json;
    };
    // The largest double is about 1.8e308, so 1e309 and 1e400 have no finite value. They fail as
    // JSON, whatever field they stand in.
    const Case cases[] = {
        {"data/huge.json", R"({"type": "HostileSettings", "name": "Huge", "ratio": 1e309})"},
        {"data/tiny.json", R"({"type": "HostileSettings", "name": "Tiny", "ratio": -1e309})"},
        {"templates/huge.json", R"({"type": "Template", "name": "Huge", "root": {"position": [1e309, 0, 0]}})"},
        {"scenes/huge.json", R"({"type": "Scene", "name": "Huge", "buildIndex": 3, "objects": [{"layer": 1e400}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AssetDatabase::Clear();
        ExpectOneError(c.json, c.file, "JSON");
        // Nothing of the file may remain, unlike a whole number out of range, which costs just its
        // own field. The Clear above makes this check speak for the current case alone.
        EXPECT_TRUE(AssetDatabase::All().empty());
    }
}

TEST_F(HostileAssetsTest, ABadFileInAFolderLeavesTheOtherFilesLoaded) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    auto folder = std::filesystem::temp_directory_path() / ("qh-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before LoadDirectory reads it.
    std::ofstream(folder / "a_huge.json") << R"({"type": "HostileSettings", "name": "Huge", "ratio": 1e309})";
    std::ofstream(folder / "b_deep.json") << Repeat("[", 100000);
    std::ofstream(folder / "c_good.json") << R"({"type": "HostileSettings", "name": "Good", "count": 7})";
    LogCapture log;
    // One error for the number and one for the nesting: the 100000 brackets count once, not once
    // per level.
    EXPECT_EQ(AssetDatabase::LoadDirectory(folder), 2);
    EXPECT_TRUE(log.Contains("a_huge.json"));
    EXPECT_TRUE(log.Contains("b_deep.json"));
    auto* good = AssetDatabase::Load<HostileSettings>("Good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->count, 7);
    std::filesystem::remove_all(folder);
}

TEST_F(HostileAssetsTest, WholeNumberFieldsRefuseValuesOutsideTheIntRange) {
    struct Case {
        const char* fields;
        const char* field;
    };
    // The values fail in different ways if narrowed carelessly: 3000000000 is above 2147483647,
    // 18446744073709551615 is 2^64 - 1 and would wrap to -1, 9223372036854775808 is one past the
    // signed 64-bit range, and 1.5 is in range but not whole. For a list the error names the
    // element, as in steps[1].
    const Case cases[] = {
        {R"("count": 3000000000.0)", "count"},
        {R"("count": -3000000000.0)", "count"},
        {R"("count": 1e300)", "count"},
        {R"("count": 3000000000)", "count"},
        {R"("count": 18446744073709551615)", "count"},
        {R"("count": 9223372036854775808)", "count"},
        {R"("shade": 4294967297)", "shade"},
        {R"("size": [3e9, 1])", "size"},
        {R"("size": [1, 18446744073709551615])", "size"},
        {R"("size": [1.5, 1])", "size"},
        {R"("cell": [1, 2, -1e10])", "cell"},
        {R"("steps": [1, 3e9])", "steps[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        AssetDatabase::Clear();
        // The ratio comes before the bad field in the text and differs from its default of 0.5, so
        // reading 2 back proves that the asset was filled in despite the error.
        ExpectOneError(std::string(R"({"type": "HostileSettings", "name": "H", "ratio": 2, )") + c.fields + "}",
                       "data/h.json", std::string("field '") + c.field + "'");
        auto* h = AssetDatabase::Load<HostileSettings>("H");
        ASSERT_NE(h, nullptr);
        EXPECT_FLOAT_EQ(h->ratio, 2.0f) << "the other fields still load";
        EXPECT_EQ(h->count, 5) << "a refused value leaves the default";
        EXPECT_EQ(h->size, Vector2Int(1, 1));
        EXPECT_EQ(h->cell, Vector3Int(1, 2, 3));
    }
}

TEST_F(HostileAssetsTest, WholeNumbersAtTheEdgesOfTheRangeAndWholeFloatsLoad) {
    LogCapture log;
    // Both ends of the int range are accepted, written as integers or as floats such as
    // -2147483648.0. A float is fine for an enum or a list element too, as long as it is whole.
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "HostileSettings", "name": "H", "count": -2147483648,
        "shade": 1.0, "size": [2147483647, -2147483648.0], "cell": [4.0, 5, 6], "steps": [2147483647.0, 0]})",
                                      "data/h.json"),
              0);
    auto* h = AssetDatabase::Load<HostileSettings>("H");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, INT32_MIN);
    EXPECT_EQ(h->shade, Shade::Dark);
    EXPECT_EQ(h->size, Vector2Int(INT32_MAX, INT32_MIN));
    EXPECT_EQ(h->cell, Vector3Int(4, 5, 6));
    EXPECT_EQ(h->steps, (std::vector<int>{INT32_MAX, 0}));
}

TEST_F(HostileAssetsTest, NodeLayerAndSceneBuildIndexRefuseValuesOutsideTheIntRange) {
    // Narrowed to 32 bits these would look like ordinary values: the layer would become -1 and the
    // build index, 2^32 + 2, would become 2.
    ExpectOneError(R"({"type": "Template", "name": "T", "root": {"layer": 18446744073709551615}})", "templates/t.json",
                   "field 'root.layer'");
    ExpectOneError(R"({"type": "Scene", "name": "S", "buildIndex": 4294967298, "objects": []})", "scenes/s.json",
                   "field 'buildIndex'");
}

TEST_F(HostileAssetsTest, NodeTextOfTheWrongKindIsAFieldErrorNotAnException) {
    ExpectOneError(R"({"type": "Template", "name": "T", "root": {"name": 5, "children": [{"name": "Child"}]}})",
                   "templates/name.json", "field 'root.name'");
    ASSERT_NE(AssetDatabase::FindTemplate("T"), nullptr);
    EXPECT_NE(AssetDatabase::FindTemplate("T")->transform()->Find("Child"), nullptr) << "the rest of the tree loads";
    // The list stands where the transform's type should be text. The error names the transform and
    // goes no deeper.
    ExpectOneError(R"({"type": "Template", "name": "U", "root": {"transform": {"type": [1]}}})", "templates/transform.json",
                   "field 'root.transform'");
}

TEST_F(HostileAssetsTest, ChildrenNestedTooDeepAreOneErrorAndTheLevelsAboveTheLimitLoad) {
    // Of 100 levels 36 are dropped, yet there is one error, not one for each dropped level.
    ExpectOneError(NestedTemplate("Deep", 100), "templates/deep.json", "nested");
    GameObject* deep = AssetDatabase::FindTemplate("Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(TreeDepth(deep), 64);
    // Copying the cut tree must neither lose levels nor add any.
    EXPECT_EQ(TreeDepth(Instantiate(deep)), 64);

    // A file nested this deep is refused whole, before anything recurses over it.
    ExpectOneError(NestedTemplate("Deeper", 850), "templates/deeper.json", "nested");
    EXPECT_EQ(AssetDatabase::FindTemplate("Deeper"), nullptr);

    LogCapture log;
    // The limit is inclusive: 64 levels below the root load without an error.
    ASSERT_EQ(AssetDatabase::LoadJson(NestedTemplate("AtLimit", 64), "templates/at_limit.json"), 0);
    EXPECT_EQ(TreeDepth(AssetDatabase::FindTemplate("AtLimit")), 64);
}

TEST_F(HostileAssetsTest, ATemplateCopiedBelowTheLimitCannotCarryTheTreePastIt) {
    // Tall has to be loaded first, since Outer refers to it by name. Its 40 levels are within the
    // limit by themselves.
    ASSERT_EQ(AssetDatabase::LoadJson(NestedTemplate("Tall", 40), "templates/tall.json"), 0);
    const std::string outer = R"({"type": "Template", "name": "Outer", "root": {"name": "Top")" +
                              Repeat(R"(, "children": [{"name": "Deeper")", 30) +
                              R"(, "children": [{"template": "Tall"}])" + Repeat("}]", 30) + "}}";
    ExpectOneError(outer, "templates/outer.json", "nested");
    // The copy's root would stand at depth 31 and its lowest object at 31 + 40 = 71, past 64. The
    // copy is left out whole instead of being cut at 64, so the 30 levels written in the file
    // remain.
    EXPECT_EQ(TreeDepth(AssetDatabase::FindTemplate("Outer")), 30);
}

TEST_F(HostileAssetsTest, DeeplyNestedArraysAreOneErrorWherever) {
    const std::string deep = Repeat("[", 100000) + Repeat("]", 100000);
    // One list more than the 32 a field may hold, which pins the limit from above; the last case
    // of this test pins it from below.
    const std::string deepish = Repeat("[", 33) + "1" + Repeat("]", 33);
    struct Case {
        std::string json;
        const char* file;
    };
    // The unclosed file must also report nesting, so the depth has to be noticed on the way down,
    // before the missing brackets are. Objects count towards the depth just as lists do.
    const Case cases[] = {
        {deep, "data/whole_file.json"},
        {Repeat("[", 100000), "data/unclosed.json"},
        {Repeat("{\"a\":", 100000) + "1" + Repeat("}", 100000), "data/objects.json"},
        {R"({"type": "HostileSettings", "name": "H", "steps": )" + deep + "}", "data/field.json"},
        {R"({"type": "HostileSettings", "name": "H", "steps": )" + deepish + "}", "data/field33.json"},
        {R"({"type": "Template", "name": "T", "root": {"position": )" + deep + "}}", "templates/pose.json"},
        {R"({"type": "Template", "name": "T", "root": {"unknown": )" + deep + "}}", "templates/unknown.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Several cases reuse the names H and T, so the assets of the case before are removed
        // first.
        AssetDatabase::Clear();
        ExpectOneError(c.json, c.file, "nested");
    }
    // Up to 32 levels of lists inside a field are an ordinary type error, not a nesting one.
    AssetDatabase::Clear();
    // Here steps is a list whose first element is again a list where an int belongs, so the error
    // points at steps[0].
    ExpectOneError(R"({"type": "HostileSettings", "name": "H", "steps": )" + Repeat("[", 32) + "1" + Repeat("]", 32) +
                       "}",
                   "data/field32.json", "field 'steps[0]'");
}

// Files that ask for more objects or bytes than any game needs are refused whole, from their size or their
// node count, before anything of them is built: refusing costs little.
TEST_F(HostileAssetsTest, FilesThatWouldMakeTooManyObjectsAreRefusedBeforeAnythingIsBuilt) {
    // The last leaf is written apart because JSON allows no comma after it. With 100 leaves and
    // its root a copy of Bush has 101 objects, so the 301 copies below ask for 30401.
    ASSERT_EQ(AssetDatabase::LoadJson(R"({"type": "Template", "name": "Bush", "root": {"name": "Bush", "children": [)" +
                                          Repeat(R"({"name": "Leaf"},)", 99) + R"({"name": "Leaf"}]}})",
                                      "templates/bush.json"),
              0);
    // That is 20001 leaves, so the scene is over the budget by a single object.
    const std::string leaves = Repeat(R"({"name": "Leaf"},)", 20000) + R"({"name": "Leaf"})";
    const std::string bushes = Repeat(R"({"template": "Bush"},)", 300) + R"({"template": "Bush"})";
    struct Case {
        const char* file;
        std::string json;
        const char* expected;
        const char* templateName;  // null: a scene
    };
    const Case cases[] = {
        {"templates/wide.json", R"({"type": "Template", "name": "Wide", "root": {"children": [)" + leaves + "]}}",
         "'root': the file would make more than 20000 objects; nothing of it is built", "Wide"},
        {"scenes/wide.json", R"({"type": "Scene", "name": "Wide", "buildIndex": 5, "objects": [)" + leaves + "]}",
         "'objects': the file would make more than 20000 objects; nothing of it is built", nullptr},
        // 301 copies of a 100-object template: the copies past the budget are left out, with one error.
        {"templates/hedge.json", R"({"type": "Template", "name": "Hedge", "root": {"children": [)" + bushes + "]}}",
         "the copy of 'Bush' is left out, and any later one that does not fit: the file would make more than 20000 objects",
         "Hedge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        EXPECT_EQ(AssetDatabase::LoadJson(c.json, c.file), 1);
        // Counts lines of every level, so a warning beside the error fails the test as well.
        ASSERT_EQ(log.Lines().size(), 1u);
        // Position 0 means that the line begins with this text, not merely contains it.
        EXPECT_EQ(log.Lines()[0].text.find(std::string("[Assets] ") + c.file + ": field '"), 0u) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(c.expected), std::string::npos) << log.Lines()[0].text;
        // Stays 0 when the template was refused and cannot be found. For Hedge it counts the root
        // and the copies that fitted, which must keep within the same budget.
        size_t objects = 0;
        if (c.templateName) {
            if (GameObject* root = AssetDatabase::FindTemplate(c.templateName))
                root->VisitHierarchy(true, [&](const GameObject&) { return ++objects, true; });
        } else {
            EXPECT_EQ(AssetDatabase::FindScene(5)->roots.size(), 0u);
        }
        EXPECT_LE(objects, 20000u);
    }
}

TEST_F(HostileAssetsTest, AFileAboveTheSizeLimitIsOneErrorAndIsNotParsed) {
    // Spaces before the closing brace leave the JSON valid, so size is the one reason to refuse
    // it. The padding alone fills the limit and the text around it goes over. The number in the
    // expected message is this constant written out, so the two change together.
    const std::string padding(AssetDatabase::kMaxJsonFileBytes, ' ');
    ExpectOneError(R"({"type": "HostileSettings", "name": "Big")" + padding + "}", "levels/big.json",
                   "more than the 16777216 an asset file may have");
    EXPECT_EQ(AssetDatabase::Load<HostileSettings>("Big"), nullptr);
}

// The first object with an id wins; every later one with the same id is left out with its children, and the
// id is reported once however often it repeats.
TEST_F(HostileAssetsTest, ADuplicateIdKeepsTheFirstObjectAndIsOneErrorNamingTheFileAndId) {
    // The repeated wheel id gives no error of its own: later wheels sit inside trains that are
    // dropped with their children. That leaves two errors, for train and camera.
    const std::string block = R"({"name": "Train", "id": "train", "children": [{"name": "Wheel", "id": "wheel"}]},
                                 {"name": "Camera", "id": "camera"},)";
    const std::string scene = R"({"type": "Scene", "name": "Repeated", "buildIndex": 6, "objects": [)" +
                              Repeat(block, 1000) + R"({"name": "Last"}]})";
    LogCapture log;
    EXPECT_EQ(AssetDatabase::LoadJson(scene, "scenes/repeated.json"), 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(log.CountContaining("scenes/repeated.json: duplicate id 'train': only the first object with it is built"), 1);
    EXPECT_EQ(log.CountContaining("scenes/repeated.json: duplicate id 'camera'"), 1);
    const SceneAsset* asset = AssetDatabase::FindScene(6);
    ASSERT_NE(asset, nullptr);
    // The file lists 2001 objects at the top level. Objects without an id, like Last, are not
    // affected, and the order of the file is kept.
    ASSERT_EQ(asset->roots.size(), 3u) << "Train, Camera and Last";
    EXPECT_EQ(asset->roots[0]->Name(), "Train");
    // The one wheel is the first train's own; those of the dropped trains are not moved over to
    // it.
    EXPECT_EQ(asset->roots[0]->transform()->ChildCount(), 1);
    EXPECT_EQ(asset->roots[2]->Name(), "Last");
}

}  // namespace
