#include "engine/assets/AssetDatabase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/assets/JsonFields.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// One file of a load: its asset and, until the load ends, its parsed JSON.
struct PendingFile {
    Asset* asset = nullptr;
    std::string file;
    json document;
    enum class Kind { Data, Template, Scene, Other } kind = Kind::Other;
    bool building = false;
    bool built = false;
};

struct Database {
    std::vector<std::unique_ptr<Asset>> owned;
    std::vector<Asset*> all;
    std::map<std::string, AssetDatabase::FileLoader> loaders;
    int errors = 0;
    // Files of the load in progress, by template name, so a template can copy another one before it is built.
    std::unordered_map<std::string, PendingFile*> pendingTemplates;
};

Database& Db() {
    static Database* db = new Database;  // lives until exit, like the assets it holds
    return *db;
}

void ReportError(JsonReadContext& ctx, const std::string& where, const std::string& message) {
    ++ctx.errors;
    Log::Error("[Assets] {}: field '{}': {}", ctx.file, where, message);
}

void BuildTemplate(PendingFile& file);

// Builds one node of an object tree (and its children) into the template store.
class TreeBuilder {
public:
    TreeBuilder(JsonReadContext& ctx) : ctx_(ctx) {
        ctx_.findLocal = [this](std::string_view id) -> GameObject* {
            auto it = ids_.find(std::string(id));
            return it == ids_.end() ? nullptr : it->second.Get();
        };
    }

    GameObject* Build(const json& node, Transform* parent, const std::string& path) {
        if (!node.is_object()) {
            ReportError(ctx_, path, "expected an object node");
            return nullptr;
        }
        GameObject* go = node.contains("template") ? CopyTemplate(node, path) : Create(node, path);
        if (!go) return nullptr;
        if (parent) go->transform()->SetParent(parent, false);
        ApplyCommon(node, *go, path);
        return go;
    }

private:
    GameObject* Create(const json& node, const std::string& path) {
        std::string name = node.value("name", std::string("GameObject"));
        GameObject* go = GameObject::Create(name, &Engine::TemplateStore());
        if (auto it = node.find("transform"); it != node.end()) {
            const json& t = *it;
            std::string type = t.is_object() ? t.value("type", std::string()) : std::string();
            const ComponentType* ct = TypeRegistry::FindComponentType(type);
            if (!ct || !ct->isTransform) {
                ReportError(ctx_, path + ".transform", "unknown transform type '" + type + "'");
            } else {
                Transform* tr = go->ReplaceTransform(*ct);
                ReadFields(t, *tr, ctx_, path + ".transform", {"type"});
            }
        }
        return go;
    }

    GameObject* CopyTemplate(const json& node, const std::string& path) {
        const json& ref = node["template"];
        if (!ref.is_string()) {
            ReportError(ctx_, path + ".template", "expected a template name");
            return nullptr;
        }
        std::string name = ref.get<std::string>();
        GameObject* source = AssetDatabase::FindTemplate(name);
        if (!source) {
            ReportError(ctx_, path + ".template", "no template named '" + name + "'");
            return nullptr;
        }
        GameObject* copy = Instantiator::CopyTrees({source}, Engine::TemplateStore()).front();
        if (auto it = node.find("override"); it != node.end()) {
            if (!it->is_object()) {
                ReportError(ctx_, path + ".override", "expected an object of component types");
            } else {
                for (auto c = it->begin(); c != it->end(); ++c) {
                    std::string where = path + ".override." + c.key();
                    Component* target = FindComponentByTypeName(*copy, c.key());
                    if (!target) ReportError(ctx_, where, "the template has no component '" + c.key() + "'");
                    else ReadFields(c.value(), *target, ctx_, where);
                }
            }
        }
        return copy;
    }

    static Component* FindComponentByTypeName(GameObject& root, const std::string& typeName) {
        Component* found = nullptr;
        root.VisitHierarchy(true, [&](const GameObject& go) {
            for (auto& c : go.Components()) {
                if (c->Type() && c->Type()->name == typeName) {
                    found = c.get();
                    return false;
                }
            }
            return true;
        });
        return found;
    }

    void ApplyCommon(const json& node, GameObject& go, const std::string& path) {
        static const std::vector<std::string> known = {"name", "id", "tag", "layer", "active", "position", "rotation",
                                                       "scale", "transform", "components", "children", "template",
                                                       "override"};
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                ReportError(ctx_, path + "." + it.key(), "unknown node key");
        }
        if (node.contains("template") && node.contains("name") && node["name"].is_string())
            go.SetName(node["name"].get<std::string>());
        if (auto it = node.find("id"); it != node.end()) {
            if (!it->is_string()) ReportError(ctx_, path + ".id", "expected text");
            else if (ids_.count(it->get<std::string>())) ReportError(ctx_, path + ".id", "duplicate id '" + it->get<std::string>() + "'");
            else ids_[it->get<std::string>()] = &go;
        }
        if (auto it = node.find("tag"); it != node.end() && it->is_string()) go.SetTag(it->get<std::string>());
        if (auto it = node.find("layer"); it != node.end()) {
            if (it->is_number_integer()) go.SetLayer(it->get<int>());
            else ReportError(ctx_, path + ".layer", "expected a whole number");
        }
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean()) go.SetActive(it->get<bool>());
            else ReportError(ctx_, path + ".active", "expected true or false");
        }
        ReadPose(node, go, path);
        if (auto it = node.find("components"); it != node.end()) AddComponents(*it, go, path + ".components");
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) {
                ReportError(ctx_, path + ".children", "expected a list of nodes");
            } else {
                for (size_t i = 0; i < it->size(); ++i)
                    Build((*it)[i], go.transform(), path + ".children[" + std::to_string(i) + "]");
            }
        }
    }

    void ReadPose(const json& node, GameObject& go, const std::string& path) {
        struct PoseFields {
            Vector3 position;
            Quaternion rotation;
            Vector3 scale;
            void Fields(FieldVisitor& v) {
                v("position", position);
                v("rotation", rotation);
                v("scale", scale);
            }
        };
        Transform* t = go.transform();
        PoseFields pose{t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
        json subset = json::object();
        for (const char* key : {"position", "rotation", "scale"}) {
            if (node.contains(key)) subset[key] = node[key];
        }
        if (subset.empty()) return;
        ReadFields(subset, pose, ctx_, path);
        t->SetLocalPosition(pose.position);
        t->SetLocalRotation(pose.rotation);
        t->SetLocalScale(pose.scale);
    }

    void AddComponents(const json& list, GameObject& go, const std::string& path) {
        if (!list.is_array()) {
            ReportError(ctx_, path, "expected a list of components");
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            std::string where = path + "[" + std::to_string(i) + "]";
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                ReportError(ctx_, where, "a component needs a \"type\"");
                continue;
            }
            std::string type = c["type"].get<std::string>();
            const ComponentType* ct = TypeRegistry::FindComponentType(type);
            if (!ct) {
                ReportError(ctx_, where + ".type", "unknown component type '" + type + "'");
                continue;
            }
            if (ct->isTransform) {
                ReportError(ctx_, where + ".type", "a transform type goes in the node's \"transform\"");
                continue;
            }
            Component* component = go.AddComponent(*ct);
            if (component) ReadFields(c, *component, ctx_, where + " (" + type + ")", {"type"});
        }
    }

    JsonReadContext& ctx_;
    std::unordered_map<std::string, Ref<GameObject>> ids_;
};

void FinishContext(JsonReadContext& ctx) {
    for (auto& fixup : ctx.deferred) fixup();
    ctx.deferred.clear();
    Db().errors += ctx.errors;
}

void BuildTemplate(PendingFile& file) {
    if (file.built) return;
    if (file.building) {
        Log::Error("[Assets] {}: the template copies itself (directly or through others)", file.file);
        ++Db().errors;
        return;
    }
    file.building = true;
    JsonReadContext ctx;
    ctx.file = file.file;
    TreeBuilder builder(ctx);
    auto* asset = static_cast<TemplateAsset*>(file.asset);
    auto root = file.document.find("root");
    if (root == file.document.end()) {
        ReportError(ctx, "root", "a template needs a \"root\" node");
    } else {
        asset->SetRoot(builder.Build(*root, nullptr, "root"));
    }
    for (auto it = file.document.begin(); it != file.document.end(); ++it) {
        if (it.key() != "type" && it.key() != "name" && it.key() != "root") ReportError(ctx, it.key(), "unknown field");
    }
    FinishContext(ctx);
    file.building = false;
    file.built = true;
}

void BuildScene(PendingFile& file) {
    JsonReadContext ctx;
    ctx.file = file.file;
    TreeBuilder builder(ctx);
    auto* scene = static_cast<SceneAsset*>(file.asset);
    if (auto it = file.document.find("buildIndex"); it != file.document.end() && it->is_number_integer()) {
        scene->buildIndex = it->get<int>();
    } else {
        ReportError(ctx, "buildIndex", "a scene needs a whole-number \"buildIndex\"");
    }
    auto objects = file.document.find("objects");
    if (objects == file.document.end() || !objects->is_array()) {
        ReportError(ctx, "objects", "a scene needs a list of \"objects\"");
    } else {
        for (size_t i = 0; i < objects->size(); ++i) {
            GameObject* root = builder.Build((*objects)[i], nullptr, "objects[" + std::to_string(i) + "]");
            if (root) scene->roots.emplace_back(root);
        }
    }
    for (auto it = file.document.begin(); it != file.document.end(); ++it) {
        const std::string& k = it.key();
        if (k != "type" && k != "name" && k != "buildIndex" && k != "objects") ReportError(ctx, k, "unknown field");
    }
    FinishContext(ctx);
    file.built = true;
}

void ReadDataAsset(PendingFile& file) {
    JsonReadContext ctx;
    ctx.file = file.file;
    ReadFields(file.document, *file.asset, ctx, "", {"type", "name"});
    FinishContext(ctx);
    file.built = true;
}

// Parses a file's header and creates its (empty) asset; the fields are read once every asset exists.
std::unique_ptr<Asset> CreateFromJson(PendingFile& file, std::string_view text) {
    Database& db = Db();
    try {
        file.document = json::parse(text);
    } catch (const json::parse_error& e) {
        ++db.errors;
        Log::Error("[Assets] {}: malformed JSON: {}", file.file, e.what());
        return nullptr;
    }
    if (!file.document.is_object() || !file.document.contains("type") || !file.document["type"].is_string()) {
        ++db.errors;
        Log::Error("[Assets] {}: field 'type': an asset file needs a \"type\"", file.file);
        return nullptr;
    }
    if (!file.document.contains("name") || !file.document["name"].is_string()) {
        ++db.errors;
        Log::Error("[Assets] {}: field 'name': an asset file needs a \"name\"", file.file);
        return nullptr;
    }
    std::string type = file.document["type"].get<std::string>();
    std::unique_ptr<Asset> asset;
    if (type == "Template") {
        asset = std::make_unique<TemplateAsset>();
        file.kind = PendingFile::Kind::Template;
    } else if (type == "Scene") {
        asset = std::make_unique<SceneAsset>();
        file.kind = PendingFile::Kind::Scene;
    } else if (const AssetType* at = TypeRegistry::FindAssetType(type)) {
        asset = at->create();
        file.kind = PendingFile::Kind::Data;
    } else {
        ++db.errors;
        Log::Error("[Assets] {}: field 'type': unknown asset type '{}'", file.file, type);
        return nullptr;
    }
    asset->SetName(file.document["name"].get<std::string>());
    asset->SetSourcePath(file.file);
    return asset;
}

int LoadFiles(std::vector<PendingFile>& files, const std::vector<std::string>& texts,
              std::vector<std::unique_ptr<Asset>>& created) {
    Database& db = Db();
    int before = db.errors;
    (void)texts;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!created[i]) continue;
        files[i].asset = created[i].get();
        db.all.push_back(created[i].get());
        db.owned.push_back(std::move(created[i]));
    }
    for (auto& f : files) {
        if (f.asset && f.kind == PendingFile::Kind::Template) db.pendingTemplates[f.asset->Name()] = &f;
    }
    for (auto& f : files) {
        if (!f.asset) continue;
        switch (f.kind) {
            case PendingFile::Kind::Data: ReadDataAsset(f); break;
            case PendingFile::Kind::Template: BuildTemplate(f); break;
            case PendingFile::Kind::Scene: BuildScene(f); break;
            case PendingFile::Kind::Other: break;
        }
    }
    db.pendingTemplates.clear();
    for (auto& f : files) {
        if (f.asset) f.asset->OnLoaded();
    }
    return db.errors - before;
}

}  // namespace

void AssetDatabase::RegisterFileLoader(std::string extension, FileLoader loader) {
    Db().loaders[std::move(extension)] = std::move(loader);
}

int AssetDatabase::LoadDirectory(const fs::path& root) {
    Database& db = Db();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        ++db.errors;
        Log::Error("[Assets] {}: the asset folder does not exist", root.string());
        return 1;
    }
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end(), [&](const fs::path& a, const fs::path& b) {
        return a.lexically_relative(root).generic_string() < b.lexically_relative(root).generic_string();
    });

    std::vector<PendingFile> files(paths.size());
    std::vector<std::unique_ptr<Asset>> created(paths.size());
    int errorsBefore = db.errors;
    for (size_t i = 0; i < paths.size(); ++i) {
        const fs::path& p = paths[i];
        std::string relative = p.lexically_relative(root).generic_string();
        files[i].file = relative;
        std::string ext = p.extension().string();
        if (ext == ".json") {
            std::ifstream in(p, std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            created[i] = CreateFromJson(files[i], buffer.str());
        } else if (auto loader = db.loaders.find(ext); loader != db.loaders.end()) {
            std::string error;
            created[i] = loader->second(p, error);
            if (!created[i]) {
                ++db.errors;
                Log::Error("[Assets] {}: {}", relative, error.empty() ? "could not be read" : error);
            } else {
                if (created[i]->Name().empty()) created[i]->SetName(p.stem().string());
                created[i]->SetSourcePath(relative);
            }
        }
    }
    int errorsOfHeaders = db.errors - errorsBefore;
    return errorsOfHeaders + LoadFiles(files, {}, created);
}

int AssetDatabase::LoadJson(std::string_view text, const std::string& virtualPath) {
    Database& db = Db();
    int before = db.errors;
    std::vector<PendingFile> files(1);
    files[0].file = virtualPath;
    std::vector<std::unique_ptr<Asset>> created(1);
    created[0] = CreateFromJson(files[0], text);
    int headerErrors = db.errors - before;
    return headerErrors + LoadFiles(files, {}, created);
}

Asset* AssetDatabase::Add(std::unique_ptr<Asset> asset) {
    Database& db = Db();
    Asset* raw = asset.get();
    db.all.push_back(raw);
    db.owned.push_back(std::move(asset));
    return raw;
}

void AssetDatabase::Clear() {
    Database& db = Db();
    db.all.clear();
    db.owned.clear();
    db.errors = 0;
    db.pendingTemplates.clear();
    Engine::TemplateStore().DestroyAll();
}

int AssetDatabase::ErrorCount() { return Db().errors; }

const std::vector<Asset*>& AssetDatabase::All() { return Db().all; }

GameObject* AssetDatabase::FindTemplate(std::string_view name) {
    Database& db = Db();
    if (auto it = db.pendingTemplates.find(std::string(name)); it != db.pendingTemplates.end()) {
        BuildTemplate(*it->second);
        return static_cast<TemplateAsset*>(it->second->asset)->Root();
    }
    for (Asset* a : db.all) {
        if (a->Name() == name) {
            if (auto* t = dynamic_cast<TemplateAsset*>(a)) return t->Root();
        }
    }
    return nullptr;
}

const SceneAsset* AssetDatabase::FindScene(int buildIndex) {
    for (Asset* a : Db().all) {
        if (auto* s = dynamic_cast<SceneAsset*>(a); s && s->buildIndex == buildIndex) return s;
    }
    return nullptr;
}

void AssetDatabase::InstallSceneBuilder() {
    Engine* engine = Engine::Current();
    if (!engine) return;
    engine->Scenes().SetSceneBuilder(
        [](int buildIndex, Scene& scene, std::string& name) {
            const SceneAsset* asset = FindScene(buildIndex);
            if (!asset) return false;
            name = asset->Name();
            std::vector<const GameObject*> roots;
            for (auto& r : asset->roots) {
                if (r) roots.push_back(r.Get());
            }
            InstantiateRoots(roots, scene);
            return true;
        },
        [](int buildIndex) { return FindScene(buildIndex) != nullptr; });
}

}  // namespace engine
