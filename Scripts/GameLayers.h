#pragma once
// The game's named layers. The station's slot models draw on "UI" and its showcase on "UICam", each seen
// only by its own camera; the level's camera leaves both out.
#include <string_view>

namespace Velmor::Quenderholt::GameLayers {

constexpr int Default = 0;
constexpr int UI = 5;
constexpr int UICam = 6;

// The layer of a name, or -1 when the game has none of that name.
constexpr int NameToLayer(std::string_view name) {
    if (name == "Default") return Default;
    if (name == "UI") return UI;
    if (name == "UICam") return UICam;
    return -1;
}

}  // namespace Velmor::Quenderholt::GameLayers
