/*
 * Builds trees of game objects in the template store from parsed template and scene files. The
 * nodes are counted first, and a file over the limit is refused before anything is built;
 * otherwise a TreeBuilder makes each node or copies a template for it, applies the node's keys and
 * recurses into its children. One builder serves a whole file, so ids, the object budget and the
 * depth are shared by all its roots. References between objects are queued during the build and
 * resolved at the end, which has to happen while the builder still exists. Most errors leave out
 * just the faulty part and are logged and counted in the context.
 */
#include "engine/assets/TemplateLoader.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/core/Instantiator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

using nlohmann::json;

namespace {

// `message` is logged as given, so text quoted from the file is passed through SafeForLog by the
// caller.
void ReportError(JsonReadContext& ctx, const std::string& where, const std::string& message) {
    ++ctx.errors;
    Log::Error("[Assets] {}: field '{}': {}", SafeForLog(ctx.file), SafeForLog(where), message);
}

// Children deeper than this are refused: copying, destroying and walking a tree recurse once per level.
constexpr int kMaxChildDepth = 64;

// Levels of children below `root`, counted without recursion.
int TreeHeight(Transform* root) {
    int height = 0;
    // Pairs of node and depth still to visit. A lone root gives 0; a root with a child and a
    // grandchild gives 2.
    std::vector<std::pair<Transform*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        height = std::max(height, depth);
        for (int i = 0; i < node->ChildCount(); ++i) pending.emplace_back(node->GetChild(i), depth + 1);
    }
    return height;
}

// The most objects one template or scene file may make, copies of other templates included (shipped files
// make at most a few hundred). A larger file is refused before anything of it is built.
constexpr int kMaxObjectsPerFile = 20000;

// The pointers lead into `list` itself, so the document must not change while they are in use.
std::vector<const json*> ElementsOf(const json& list) {
    std::vector<const json*> elements;
    elements.reserve(list.size());
    for (const json& element : list) elements.push_back(&element);
    return elements;
}

std::string TooManyObjects() { return "the file would make more than " + std::to_string(kMaxObjectsPerFile) + " objects"; }

// Nodes of the parsed file (a copy of a template counts one), counted without building anything; stops
// counting past kMaxObjectsPerFile.
int CountNodes(std::vector<const json*> pending) {
    int count = 0;
    // The result is at most kMaxObjectsPerFile + 1, which is enough for the callers' "greater
    // than" test. The explicit stack keeps deeply nested input from using up the call stack, since
    // this runs before the depth limit is applied.
    while (!pending.empty() && count <= kMaxObjectsPerFile) {
        const json& node = *pending.back();
        pending.pop_back();
        // Entries that are not objects are never built, so they do not count. Nodes that are
        // refused later, such as duplicates, do count, so the total can be higher than what gets
        // built.
        if (!node.is_object()) continue;
        ++count;
        if (auto c = node.find("children"); c != node.end() && c->is_array()) {
            for (const json* child : ElementsOf(*c)) pending.push_back(child);
        }
    }
    return count;
}

int TreeSize(const GameObject& root) {
    int size = 0;
    // The callback returns false as soon as the count passes the limit, because the exact size of
    // a larger tree makes no difference to the budget check.
    root.VisitHierarchy(true, [&size](const GameObject&) { return ++size <= kMaxObjectsPerFile; });
    return size;
}

std::string NestedTooDeep() {
    return "children nested more than " + std::to_string(kMaxChildDepth) + " levels deep are left out";
}

// Builds one node of an object tree (and its children) into the template store.
class TreeBuilder {
public:
    // `nodes`: the nodes that will be built, so that copies of templates fill only what is left of the budget.
    TreeBuilder(JsonReadContext& ctx, int nodes) : ctx_(ctx), objectsLeft_(kMaxObjectsPerFile - nodes) {
        // Captures this builder, so findLocal may be called only while the builder is alive;
        // ResolveDeferred clears it.
        ctx_.findLocal = [this](std::string_view id) -> GameObject* {
            auto it = ids_.find(std::string(id));
            return it == ids_.end() ? nullptr : it->second.Get();
        };
    }

    // Returns null when the node is left out. Its children are then left out too, because they are
    // built from ApplyCommon, which is not reached.
    GameObject* Build(const json& node, Transform* parent, const std::string& path) {
        if (!node.is_object()) {
            ReportError(ctx_, path, "expected an object node");
            return nullptr;
        }
        // Checked before anything is created, so a duplicate leaves no half-built object behind.
        // An id is taken in ApplyCommon, after the object exists: if a template copy fails, its id
        // stays free for a later node.
        if (IsDuplicateId(node)) return nullptr;
        GameObject* go = node.contains("template") ? CopyTemplate(node, path) : Create(node, path);
        if (!go) return nullptr;
        if (parent) go->transform()->SetParent(parent, false);
        ApplyCommon(node, *go, path);
        return go;
    }

private:
    // The first object with an id keeps it; a later object with the same id is left out with its children
    // (so a repeated block of objects is built once), and each such id is reported once.
    bool IsDuplicateId(const json& node) {
        auto it = node.find("id");
        if (it == node.end() || !it->is_string()) return false;
        // Ids that are not text are passed over here and reported by ApplyCommon.
        const std::string& id = it->get_ref<const std::string&>();
        if (!ids_.count(id)) return false;
        // insert gives true the first time an id is added, so three objects with one id produce a
        // single error.
        if (reportedDuplicates_.insert(id).second) {
            ++ctx_.errors;
            Log::Error("[Assets] {}: duplicate id '{}': only the first object with it is built, the others are left out",
                       SafeForLog(ctx_.file), SafeForLog(id));
        }
        return true;
    }

    // Makes a new object with its name and, if asked for, another transform type. Errors here are
    // reported but do not stop the object from being made.
    GameObject* Create(const json& node, const std::string& path) {
        std::string name = "GameObject";
        if (auto it = node.find("name"); it != node.end()) {
            if (it->is_string()) name = it->get<std::string>();
            else ReportError(ctx_, path + ".name", "expected text");
        }
        GameObject* go = GameObject::Create(name, &Engine::TemplateStore());
        if (auto it = node.find("transform"); it != node.end()) {
            const json& t = *it;
            auto typeKey = t.find("type");  // end() for anything but an object
            std::string type = typeKey != t.end() && typeKey->is_string() ? typeKey->get<std::string>() : std::string();
            const ComponentType* ct = TypeRegistry::FindComponentType(type);
            if (!ct || !ct->isTransform) {
                ReportError(ctx_, path + ".transform", "unknown transform type '" + SafeForLog(type) + "'");
            } else {
                // The transform is replaced before the object gets its parent, pose and children,
                // as those are all set on the object's current transform.
                Transform* tr = go->ReplaceTransform(*ct);
                // "type" was used above to choose the class, so it is passed as reserved and not
                // reported as an unknown field.
                ReadFields(t, *tr, ctx_, path + ".transform", {"type"});
            }
        }
        return go;
    }

    // The checks for name, depth and budget all come before the copy, so a refused template costs
    // nothing and returns null.
    GameObject* CopyTemplate(const json& node, const std::string& path) {
        const json& ref = node["template"];
        if (!ref.is_string()) {
            ReportError(ctx_, path + ".template", "expected a template name");
            return nullptr;
        }
        std::string name = ref.get<std::string>();
        GameObject* source = AssetDatabase::FindTemplate(name);
        if (!source) {
            ReportError(ctx_, path + ".template", "no template named '" + SafeForLog(name) + "'");
            return nullptr;
        }
        // Adds the depth of this node to the levels below the template's root. At depth 60 a
        // template of height 4 just fits, as 64 is allowed, while one of height 5 is refused.
        if (depth_ + TreeHeight(source->transform()) > kMaxChildDepth) {
            ReportError(ctx_, path + ".template", "the copy of '" + SafeForLog(name) + "' is left out: " + NestedTooDeep());
            return nullptr;
        }
        // The copy's root is this node, which the count of the file's nodes already includes, so
        // only the objects below it are charged. In a file of 19997 nodes 3 are left: a template
        // of 4 objects fits, one of 5 does not.
        const int extra = TreeSize(*source) - 1;
        if (extra > objectsLeft_) {
            // Reported for the first copy only: the others are left out for the same reason.
            if (!overBudgetReported_) {
                ReportError(ctx_, path + ".template", "the copy of '" + SafeForLog(name) + "' is left out, and any later one "
                            "that does not fit: " + TooManyObjects());
                overBudgetReported_ = true;
            }
            return nullptr;
        }
        objectsLeft_ -= extra;
        // The overrides below are applied to the copy, so the source template stays unchanged.
        GameObject* copy = Instantiator::CopyTree(*source, Engine::TemplateStore());
        if (auto it = node.find("override"); it != node.end()) {
            if (!it->is_object()) {
                ReportError(ctx_, path + ".override", "expected an object of component types");
            } else {
                // The keys are component type names. A key with no matching component is reported
                // and the others are still applied; fields that an override does not mention keep
                // the values from the template.
                for (auto c = it->begin(); c != it->end(); ++c) {
                    std::string where = path + ".override." + c.key();
                    Component* target = FindComponentByTypeName(*copy, c.key());
                    if (!target) ReportError(ctx_, where, "the template has no component '" + SafeForLog(c.key()) + "'");
                    else ReadFields(c.value(), *target, ctx_, where);
                }
            }
        }
        return copy;
    }

    // Searches the whole tree below `root`, not just the root object, and compares the type name
    // exactly. Null means no component matched.
    static Component* FindComponentByTypeName(GameObject& root, const std::string& typeName) {
        Component* found = nullptr;
        root.VisitHierarchy(true, [&](const GameObject& go) {
            for (auto& c : go.Components()) {
                // A component may have no type, so that is tested before its name is read.
                if (c->Type() && c->Type()->name == typeName) {
                    found = c.get();
                    return false;
                }
            }
            return true;
        });
        return found;
    }

    // Applies the keys that new objects and template copies have in common. Unknown keys are
    // reported, and the rest of the node is still applied.
    void ApplyCommon(const json& node, GameObject& go, const std::string& path) {
        static const std::vector<std::string> known = {"name", "id", "tag", "layer", "active", "position", "rotation",
                                                       "scale", "transform", "components", "children", "template",
                                                       "override"};
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                ReportError(ctx_, path + "." + it.key(), "unknown node key");
        }
        // Create has already used the name for a new object; a copy has its source's name until it
        // is renamed here.
        if (node.contains("template") && node.contains("name") && node["name"].is_string())
            go.SetName(node["name"].get<std::string>());
        if (auto it = node.find("id"); it != node.end()) {
            // Recorded before the children are built, so a child that repeats its parent's id is
            // treated as a duplicate.
            if (!it->is_string()) ReportError(ctx_, path + ".id", "expected text");
            else ids_[it->get<std::string>()] = &go;
        }
        if (auto it = node.find("tag"); it != node.end() && it->is_string()) go.SetTag(it->get<std::string>());
        if (auto it = node.find("layer"); it != node.end()) {
            int layer = 0;
            if (std::string error; ReadWholeNumber(*it, layer, error)) go.SetLayer(layer);
            else ReportError(ctx_, path + ".layer", error);
        }
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean()) go.SetActive(it->get<bool>());
            else ReportError(ctx_, path + ".active", "expected true or false");
        }
        // ReadPose has to run after the transform has been chosen, because it works on the
        // object's current one. Children come last and are built depth first, each subtree being
        // finished before the next sibling starts.
        ReadPose(node, go, path);
        if (auto it = node.find("components"); it != node.end()) AddComponents(*it, go, path + ".components");
        if (auto it = node.find("children"); it != node.end()) AddChildren(*it, go, path + ".children");
    }

    void AddChildren(const json& list, GameObject& go, const std::string& path) {
        if (!list.is_array()) {
            ReportError(ctx_, path, "expected a list of nodes");
            return;
        }
        // An empty list is accepted at any depth, since it adds no level.
        if (list.empty()) return;
        // `depth_` is still that of the parent here: a node at depth 63 may have children, which
        // are then at 64, but those may have none.
        if (depth_ >= kMaxChildDepth) {
            ReportError(ctx_, path, NestedTooDeep());
            return;
        }
        // Raised once for all siblings and lowered again after the loop, so the parent's own
        // siblings see the depth they started with.
        ++depth_;
        for (size_t i = 0; i < list.size(); ++i) Build(list[i], go.transform(), path + "[" + std::to_string(i) + "]");
        --depth_;
    }

    void ReadPose(const json& node, GameObject& go, const std::string& path) {
        // Gives the three pose keys a Fields function, so that ReadFields parses them by the same
        // rules as component fields; a rotation may be three Euler angles or four quaternion
        // numbers.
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
        // Starts from the current pose, so a key that is absent or refused keeps its value. For a
        // template copy that is the pose taken over from the template.
        PoseFields pose{t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
        // ReadFields reports keys it does not know, so it gets an object with just the pose keys;
        // the whole node would bring errors for "name", "children" and the like.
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

    // A faulty entry is reported and skipped, and the ones after it are still added in file order.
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
                ReportError(ctx_, where + ".type", "unknown component type '" + SafeForLog(type) + "'");
                continue;
            }
            if (ct->isTransform) {
                ReportError(ctx_, where + ".type", "a transform type goes in the node's \"transform\"");
                continue;
            }
            Component* component = go.AddComponent(*ct);
            // `where` names both place and type, for example "root.components[0] (Light)" for a
            // type called Light. "type" is reserved, since it selected the class.
            if (component) ReadFields(c, *component, ctx_, where + " (" + type + ")", {"type"});
        }
    }

    JsonReadContext& ctx_;
    // Objects by their id, filled as nodes are built and read by findLocal when the queued
    // references run.
    std::unordered_map<std::string, Ref<GameObject>> ids_;
    std::unordered_set<std::string> reportedDuplicates_;
    // How many objects template copies may still add beyond the nodes written in the file. It goes
    // down with each copy and is never given back.
    int objectsLeft_;
    bool overBudgetReported_ = false;
    int depth_ = 0;  // of the node being built: 0 for a root
};

// References to "#id"s resolve while the builder still knows the tree's ids.
void ResolveDeferred(JsonReadContext& ctx) {
    // Runs after the build, so a reference may point to an object that comes later in the file.
    for (auto& fixup : ctx.deferred) fixup();
    ctx.deferred.clear();
    // The function points to a builder that is about to go out of scope in the caller, so it must
    // not stay in the context.
    ctx.findLocal = nullptr;
}

void ReadBuildIndex(const json& document, SceneAsset& scene, JsonReadContext& ctx) {
    auto it = document.find("buildIndex");
    // This message stands when the key is missing or not a number; for a number such as 1.5
    // ReadWholeNumber replaces it with its own. `scene.buildIndex` is unchanged on failure.
    std::string error = "a scene needs a whole-number \"buildIndex\"";
    if (it != document.end() && it->is_number() && ReadWholeNumber(*it, scene.buildIndex, error)) return;
    ReportError(ctx, "buildIndex", error);
}

}  // namespace

void TemplateLoader::ReadTemplate(const json& document, TemplateAsset& asset, JsonReadContext& ctx) {
    auto root = document.find("root");
    const int nodes = root == document.end() ? 0 : CountNodes({&*root});
    // Created even when nothing will be built, because ResolveDeferred below runs in every case. A
    // count over the limit makes its budget negative, but then Build is not called.
    TreeBuilder builder(ctx, nodes);
    if (root == document.end()) {
        ReportError(ctx, "root", "a template needs a \"root\" node");
    } else if (nodes > kMaxObjectsPerFile) {
        ReportError(ctx, "root", TooManyObjects() + "; nothing of it is built");
    } else {
        // Build returns null if the root node is refused, and SetRoot then receives that null.
        asset.SetRoot(builder.Build(*root, nullptr, "root"));
    }
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() != "type" && it.key() != "name" && it.key() != "root") ReportError(ctx, it.key(), "unknown field");
    }
    // Has to stay in this function, after the build and before `builder` is destroyed, because
    // resolving an "#id" reads the builder's ids.
    ResolveDeferred(ctx);
}

void TemplateLoader::ReadScene(const json& document, SceneAsset& scene, JsonReadContext& ctx) {
    ReadBuildIndex(document, scene, ctx);
    auto objects = document.find("objects");
    const bool listed = objects != document.end() && objects->is_array();
    const int nodes = listed ? CountNodes(ElementsOf(*objects)) : 0;
    // One builder for all roots: an object under objects[0] can refer to an id under objects[5],
    // and an id used in two roots is a duplicate.
    TreeBuilder builder(ctx, nodes);
    if (!listed) {
        ReportError(ctx, "objects", "a scene needs a list of \"objects\"");
    } else if (nodes > kMaxObjectsPerFile) {
        ReportError(ctx, "objects", TooManyObjects() + "; nothing of it is built");
    } else {
        for (size_t i = 0; i < objects->size(); ++i) {
            GameObject* root = builder.Build((*objects)[i], nullptr, "objects[" + std::to_string(i) + "]");
            // Roots that could not be built are skipped, so positions in `scene.roots` can differ
            // from those in the file.
            if (root) scene.roots.emplace_back(root);
        }
    }
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& k = it.key();
        if (k != "type" && k != "name" && k != "buildIndex" && k != "objects") ReportError(ctx, k, "unknown field");
    }
    ResolveDeferred(ctx);
}

}  // namespace engine
