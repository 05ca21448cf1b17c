#pragma once
// Parses the text of a JSON asset file. Never throws: every failure of the JSON library (malformed text, a
// number beyond the range of a double) and nesting deeper than the limits below become one error message.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

struct JsonNestingLimits {
    // Lists and objects inside one another, anywhere in the file. Copying and printing a document recurse
    // once per level, so a deeper file would overflow the stack.
    static constexpr int kMaxDepth = 512;
    // Lists directly inside lists: no field holds more than a few.
    static constexpr int kMaxListsInLists = 32;
};

// False with `error` set when the text is not a document the game can read; `out` is then null.
bool ParseJsonDocument(std::string_view text, nlohmann::json& out, std::string& error);

}  // namespace engine
