// Numbers in data files that size memory or time, or feed sums, are kept within a sane range when loaded:
// one warning names the file and the field, and the value used is the nearest end of the range.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AudioSettings.h"
#include "GameSetting.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"

namespace Velmor::Quenderholt {
namespace {

class DataBoundsTest : public testing_support::EngineFixture {};

// Gives the one asset of the type that a case loads. It relies on the database being cleared
// between cases, as several cases load a GameSetting with the same name.
template <class T>
T* FirstAsset() {
    return engine::AssetDatabase::FindFirst<T>();
}

// Reads the component from the template itself, without making an instance of it. A template or
// component that is not found gives null.
template <class C>
C* OnTemplate(const char* name) {
    engine::GameObject* root = engine::AssetDatabase::FindTemplate(name);
    return root ? root->GetComponent<C>() : nullptr;
}

// Wraps one component as the first of the root object, which is why the expected warnings for
// templates begin with "root.components[0]".
std::string Template(const std::string& name, const std::string& component) {
    return R"({ "type": "Template", "name": ")" + name + R"(", "root": { "name": "Root", "components": [ )" + component +
           " ] } }";
}

TEST_F(DataBoundsTest, NumbersBeyondTheirRangeAreKeptWithinItWithAWarningNamingTheFileAndField) {
    // One number outside its range, with the warning and the stored value it must lead to.
    struct Case {
        const char* file;
        std::string text;
        std::string warning;        // after "<file>: field '"
        // Called only after the file is loaded, so the lambda looks up the asset of its own case.
        // The double return type lets whole and fractional fields share one table.
        std::function<double()> kept;  // the value the game uses
        double expected;
    };
    // The cases go past both ends of ranges, in top-level fields, nested fields and list entries.
    // For example, a networkCheckInterval of -4 lies below 0.1 and becomes 0.1, while a
    // pingTimeoutSeconds of 2147484 lies above 60 and becomes 60. The number in the warning is the
    // one from the file, though its spelling can change: 1e30 is reported as 1e+30.
    const Case cases[] = {
        {"data/Audio.json", R"({ "type": "AudioSettings", "name": "A", "audioSourcesPoolSize": 1000000000 })",
         "audioSourcesPoolSize': 1000000000 is outside 0 to 64; using 64",
         [] { return FirstAsset<AudioSettings>()->audioSourcesPoolSize; }, 64},
        {"data/Ping.json", R"({ "type": "GameSetting", "name": "G", "pingTimeoutSeconds": 2147484 })",
         "pingTimeoutSeconds': 2147484 is outside 1 to 60; using 60",
         [] { return FirstAsset<GameSetting>()->pingTimeoutSeconds; }, 60},
        {"data/Interval.json", R"({ "type": "GameSetting", "name": "G", "networkCheckInterval": -4 })",
         "networkCheckInterval': -4 is outside 0.1 to 600; using 0.1",
         [] { return FirstAsset<GameSetting>()->networkCheckInterval; }, 0.1f},
        {"data/Price.json", R"({ "type": "GameSetting", "name": "G", "priceIncrement": 2000000000 })",
         "priceIncrement': 2000000000 is outside 0 to 1000000; using 1000000",
         [] { return FirstAsset<GameSetting>()->priceIncrement; }, 1000000},
        {"data/Coins.json", R"({ "type": "GameSetting", "name": "G", "startingCoins": -1 })",
         "startingCoins': -1 is outside 0 to 100000000; using 0",
         [] { return FirstAsset<GameSetting>()->startingCoins; }, 0},
        {"data/Speed.json", R"({ "type": "GameSetting", "name": "G", "topSpeed": 1e30 })",
         "topSpeed': 1e+30 is outside 1 to 20; using 20", [] { return FirstAsset<GameSetting>()->topSpeed; }, 20},
        {"templates/Burst.json", Template("Burst", R"({ "type": "ParticleSystem", "main": { "maxParticles": 1000000000 } })"),
         "root.components[0] (ParticleSystem).main.maxParticles': 1000000000 is outside 0 to 10000; using 10000",
         [] { return OnTemplate<engine::ParticleSystem>("Burst")->main.maxParticles; }, 10000},
        {"templates/Burst2.json", Template("Burst2", R"({ "type": "ParticleSystem",
                                                        "emission": { "bursts": [ { "time": 0, "count": -7 } ] } })"),
         "root.components[0] (ParticleSystem).emission.bursts[0].count': -7 is outside 0 to 10000; using 0",
         [] { return OnTemplate<engine::ParticleSystem>("Burst2")->emission.bursts[0].count; }, 0},
        {"templates/Round.json", Template("Round", R"({ "type": "MeshFilter", "shape": 1, "segments": 100000 })"),
         "root.components[0] (MeshFilter).segments': 100000 is outside 3 to 256; using 256",
         [] { return OnTemplate<engine::MeshFilter>("Round")->segments; }, 256},
        {"templates/Label.json", Template("Label", R"({ "type": "Text", "fontSize": 10000000 })"),
         "root.components[0] (Text).fontSize': 10000000 is outside 0 to 1000; using 1000",
         [] { return OnTemplate<engine::Text>("Label")->fontSize; }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this, the lookup by type could return the GameSetting of an earlier case, and
        // the check would read the wrong object.
        engine::AssetDatabase::Clear();
        // Made anew for each case, so the counts below cover this load alone.
        engine::LogCapture log;
        EXPECT_EQ(engine::AssetDatabase::LoadJson(c.text, c.file), 0) << "a warning, not an error";
        // Counts warnings of every kind, so a second one about anything else in the file also
        // fails the case.
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
        // The full text for the first case begins "data/Audio.json: field 'audioSourcesPoolSize':
        // 1000000000 is outside", so both the file and the field are proved to be named.
        EXPECT_EQ(log.CountContaining(std::string(c.file) + ": field '" + c.warning), 1)
            << (log.Lines().empty() ? "(no line)" : log.Lines()[0].text);
        // Both sides are narrowed to float, because a field such as networkCheckInterval holds 0.1
        // only to float precision.
        EXPECT_FLOAT_EQ(static_cast<float>(c.kept()), static_cast<float>(c.expected));
    }
}

TEST_F(DataBoundsTest, ShippedSettingsLoadWithoutAWarning) {
    // Capturing begins before the load, as the warnings are written while the files are read.
    engine::LogCapture log;
    engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
    // Only range warnings count here. The number of load errors is not looked at, so other
    // complaints about the folder do not decide this test.
    EXPECT_EQ(log.CountContaining("is outside"), 0);
}

}  // namespace
}  // namespace Velmor::Quenderholt
