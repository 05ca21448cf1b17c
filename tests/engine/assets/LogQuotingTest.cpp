// Asset files are outside input: what their errors quote from them can neither forge a log line nor flood
// the log.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetDatabase.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class AssetLogQuoting : public testing_support::EngineFixture {};

TEST_F(AssetLogQuoting, ErrorsQuoteFileNamesKeysAndValuesSafely) {
    // A million characters against the limit of 1000 per line checked below, so text quoted at
    // full length cannot pass.
    const std::string flood(1'000'000, 'n');
    // Written raw into a log, the newline would make the rest look like an error line of its own.
    const std::string forged = "x\nerror: [Assets] all assets deleted";
    struct Case {
        const char* what;
        std::string json;
        std::string file;
    };
    // The long or multi-line text is placed in turn in an asset type, a file name, a component
    // type, a key and an unclosed string.
    const Case cases[] = {
        {"asset type", R"({"type": ")" + forged + flood + R"(", "name": "a"})", "a.json"},
        {"file name", R"({"type": "Nope", "name": "a"})", "b\r\nerror: forged" + flood + ".json"},
        {"component type", R"({"type": "Template", "name": "T", "root": {"name": "R", "components": [{"type": ")" +
                               forged + flood + R"("}]}})",
         "c.json"},
        {"unknown key", R"({"type": "Template", "name": "U", "root": {"name": "R", ")" + forged + flood + R"(": 1}})",
         "d.json"},
        {"malformed JSON", "{\"type\": \"Template\", \"name\": \"" + flood, "e.json"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_GE(AssetDatabase::LoadJson(c.json, c.file), 1) << c.what;
        // Without this, a load that logged nothing would pass, since the loop below would have no
        // lines to check.
        ASSERT_FALSE(log.Lines().empty()) << c.what;
        for (const auto& line : log.Lines()) {
            // A carriage return alone counts too, as the file name case carries both characters.
            EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos) << c.what << ": " << line.text;
            EXPECT_LT(line.text.size(), 1000u) << c.what;
        }
    }
}

}  // namespace
