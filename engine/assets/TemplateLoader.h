#pragma once
// Builds the object trees of template and scene files (see TemplateFormat.md) into the template store.
// A node that names another template copies it as it stands, so templates are built on first use; the
// asset database resolves those names (AssetDatabase::FindTemplate).
#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonFields.h"

namespace engine {

namespace TemplateLoader {

// Reads a template file's "root" node into `asset`; problems are reported through `ctx`.
void ReadTemplate(const nlohmann::json& document, TemplateAsset& asset, JsonReadContext& ctx);
// Reads a scene file's "buildIndex" and "objects" into `scene`.
void ReadScene(const nlohmann::json& document, SceneAsset& scene, JsonReadContext& ctx);

}  // namespace TemplateLoader

}  // namespace engine
