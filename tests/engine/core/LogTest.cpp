/*
 * Runs SafeForLog over a table of values and expected texts, pinning how control bytes are escaped
 * and how long values are cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

using namespace engine;

namespace {

TEST(SafeForLog, EscapesControlCharactersAndCutsLongValues) {
    struct Case {
        const char* what;
        std::string value;
        std::string shown;
    };
    const std::string longName(50'000, 'a');
    const std::string euro = "\xe2\x82\xac";  // three bytes
    // The limit of 200 applies to the escaped text, while the suffix gives the raw size: 198
    // letters and one escape byte are 199 bytes raw but 202 once escaped, so the escape is dropped
    // whole. The NUL is appended as a char because a string built from a literal would stop at it.
    const Case cases[] = {
        {"plain text stays", "Level_07 rails.json", "Level_07 rails.json"},
        {"empty", "", ""},
        {"a forged second line", "http://x/\r\nerror: all saves deleted", "http://x/\\r\\nerror: all saves deleted"},
        {"terminal escapes and other controls", std::string("a\x1b[2Jb\tc\x7f") + '\0' + "d",
         "a\\x1b[2Jb\\tc\\x7f\\x00d"},
        {"exactly at the limit", std::string(200, 'x'), std::string(200, 'x')},
        {"one byte over", std::string(201, 'x'), std::string(200, 'x') + "... (201 bytes)"},
        {"a huge value", longName, std::string(200, 'a') + "... (50000 bytes)"},
        {"never cut inside a character", std::string(199, 'x') + euro, std::string(199, 'x') + "... (202 bytes)"},
        {"an escape is not split", std::string(198, 'x') + "\x1b", std::string(198, 'x') + "... (199 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeForLog(c.value), c.shown) << c.what;
    EXPECT_EQ(SafeForLog("abcdef", 3), "abc... (6 bytes)");
}

}  // namespace
