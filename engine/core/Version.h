#pragma once
// The engine's version ("major.minor.patch"): the project's version as the build sets it in CMakeLists.txt.
#include <string_view>

namespace engine {

extern const std::string_view kEngineVersion;

}  // namespace engine
