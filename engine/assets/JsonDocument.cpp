#include "engine/assets/JsonDocument.h"

#include <vector>

namespace engine {

namespace {

// Finds nesting beyond the limits in one pass over the raw text, before the parser builds anything.
// Brackets inside strings do not count; malformed text is left for the parser to report.
bool CheckNesting(std::string_view text, std::string& error) {
    // For every open list or object: how many lists directly inside one another end with it (0: an object).
    std::vector<int> open;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            const int lists = c == '{' ? 0 : (open.empty() ? 0 : open.back()) + 1;
            if (lists > JsonNestingLimits::kMaxListsInLists) {
                error = "lists nested more than " + std::to_string(JsonNestingLimits::kMaxListsInLists) +
                        " deep inside one another";
                return false;
            }
            if (static_cast<int>(open.size()) >= JsonNestingLimits::kMaxDepth) {
                error = "nested more than " + std::to_string(JsonNestingLimits::kMaxDepth) + " levels deep";
                return false;
            }
            open.push_back(lists);
        } else if ((c == ']' || c == '}') && !open.empty()) {
            open.pop_back();
        }
    }
    return true;
}

}  // namespace

bool ParseJsonDocument(std::string_view text, nlohmann::json& out, std::string& error) {
    out = nullptr;
    if (!CheckNesting(text, error)) return false;
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = std::string("malformed JSON: ") + e.what();
        out = nullptr;
        return false;
    }
}

}  // namespace engine
