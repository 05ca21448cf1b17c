#pragma once
// Every asset of the game, loaded from JSON files (and files other modules know how to read) under one or
// more asset roots. Asset files name their type and their name:
//
//   { "type": "LevelElement", "name": "Rail_Straight", "category": 2, "gamePrefab": "Rail_Straight_Prefab" }
//
// Templates ("type": "Template") and scenes ("type": "Scene") hold object trees; see TemplateLoader.h.
// Listing order is stable: by asset root, then by path within the root.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"

namespace engine {

class Scene;

// A template: an object tree outside every scene, copied by Instantiate.
class TemplateAsset final : public Asset {
public:
    GameObject* Root() const { return root_.Get(); }
    void SetRoot(GameObject* root) { root_ = root; }

private:
    Ref<GameObject> root_;
};

// A scene file: its roots are built once as templates and copied into the scene on every load.
class SceneAsset final : public Asset {
public:
    int buildIndex = -1;
    std::vector<Ref<GameObject>> roots;
};

class AssetDatabase {
public:
    // Reads a file that is not JSON (".png", ".wav", ...) into an asset named after the file's stem.
    using FileLoader = std::function<std::unique_ptr<Asset>(const std::filesystem::path& file, std::string& error)>;
    static void RegisterFileLoader(std::string extension, FileLoader loader);

    // The largest JSON file that is read (shipped files are below 100 KB; the largest grid a level may have
    // fits in a few megabytes). A larger one is one error naming the file, and nothing of it is read.
    static constexpr uintmax_t kMaxJsonFileBytes = 16u << 20;

    // Loads every asset under `root`. Errors are logged (naming the file and field) and counted; what can
    // be loaded is loaded. Returns the number of errors of this call.
    static int LoadDirectory(const std::filesystem::path& root);
    // Loads JSON text as if it were the file `virtualPath` (tests, tools).
    static int LoadJson(std::string_view text, const std::string& virtualPath);
    // Adds an asset made in code; it is listed after those already loaded.
    static Asset* Add(std::unique_ptr<Asset> asset);
    // Forgets every asset (tests). Templates are destroyed.
    static void Clear();
    // Forgets the assets listed after the first `count`, destroying the object trees of the templates and
    // scenes among them: back to a set loaded once, without reading it again (fuzzing).
    static void ForgetAfter(size_t count);
    static int ErrorCount();

    template <class T>
    static std::vector<T*> FindAll() {
        std::vector<T*> out;
        for (Asset* a : All()) {
            if (auto* t = dynamic_cast<T*>(a)) out.push_back(t);
        }
        return out;
    }
    template <class T>
    static T* FindFirst() {
        for (Asset* a : All()) {
            if (auto* t = dynamic_cast<T*>(a)) return t;
        }
        return nullptr;
    }
    // The first asset of type T with exactly this name.
    template <class T>
    static T* Load(std::string_view name) {
        for (Asset* a : All()) {
            if (a->Name() == name) {
                if (auto* t = dynamic_cast<T*>(a)) return t;
            }
        }
        return nullptr;
    }
    static GameObject* FindTemplate(std::string_view name);
    static const SceneAsset* FindScene(int buildIndex);
    static const std::vector<Asset*>& All();

    // The game's asset roots, in load order, found from the executable's folder: its "assets" folder (an
    // installed game), else the folders listed one a line in "asset-roots.txt" there (a build tree writes
    // it: the generated sounds and font first, then the source tree's assets).
    static std::vector<std::filesystem::path> DefaultRoots();
    // `relative` in the first default root that has it; when none has it, where the first root would.
    static std::filesystem::path FindInDefaultRoots(const std::filesystem::path& relative);
    // Makes the scene manager build scenes from scene assets.
    static void InstallSceneBuilder();
};

}  // namespace engine
