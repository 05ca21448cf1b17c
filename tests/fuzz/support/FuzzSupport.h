#pragma once
// Shared set-up of the fuzz targets: a quiet log, a headless engine on a manual clock, the shipped assets,
// and a scratch folder for loaders that read files.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace fuzzing {

// Log lines of rejected inputs would drown libFuzzer's own output; QH_FUZZ_LOG=1 shows them when
// reproducing a crash.
inline void QuietLog() {
    const char* show = std::getenv("QH_FUZZ_LOG");
    engine::Log::SetStderrEnabled(show && std::string_view(show) == "1");
}

inline engine::Engine& HeadlessEngine() {
    static engine::Engine* engine = [] {
        engine::EngineOptions options;
        options.clock = std::make_unique<engine::ManualClock>(1.0 / 60.0);
        options.fixedFrameTime = 1.0 / 60.0;
        options.seed = 1234;
        options.seedSet = true;
        auto* created = new engine::Engine(std::move(options));  // lives until exit, like the process
        engine::AssetDatabase::InstallSceneBuilder();
        return created;
    }();
    return *engine;
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The shipped assets, restored after any input that added to them, so that every input meets the same
// database (a crash found after many inputs then reproduces from its file alone).
class ShippedAssets {
public:
    // How the set is restored after an input. Reading it again is certain, and takes most of an input's time;
    // forgetting what the input added is enough when nothing the target runs changes a shipped asset (it
    // copies templates but never starts a script that could re-skin or edit one).
    enum class Restore { ReadAgain, ForgetInput };

    // `afterLoad` completes the set the way the game's tests do (assets made in code).
    explicit ShippedAssets(std::function<void()> afterLoad = {}, Restore restore = Restore::ReadAgain)
        : afterLoad_(std::move(afterLoad)), restore_(restore) {
        Reload();
    }

    // Loads the input as the file `virtualPath` and hands `use` the asset it made (null when none).
    template <class F>
    void WithInput(const uint8_t* data, size_t size, const std::string& virtualPath, F&& use) {
        engine::AssetDatabase::LoadJson(AsText(data, size), virtualPath);
        const auto& all = engine::AssetDatabase::All();
        engine::Asset* made = all.size() > count_ && all.back()->SourcePath() == virtualPath ? all.back() : nullptr;
        use(made);
        if (restore_ == Restore::ForgetInput) ForgetInput();
        else if (engine::AssetDatabase::All().size() != count_) Reload();
    }

private:
    void Reload() {
        engine::AssetDatabase::Clear();
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
        if (afterLoad_) afterLoad_();
        count_ = engine::AssetDatabase::All().size();
        templateRoots_ = TemplateRoots();
    }

    // The input's assets, and any object tree a broken input left in the template store without an asset.
    void ForgetInput() {
        engine::AssetDatabase::ForgetAfter(count_);
        for (engine::GameObject* root : engine::Engine::TemplateStore().RootObjects()) {
            if (!std::binary_search(templateRoots_.begin(), templateRoots_.end(), root)) engine::DestroyImmediate(root);
        }
    }
    static std::vector<engine::GameObject*> TemplateRoots() {
        std::vector<engine::GameObject*> roots = engine::Engine::TemplateStore().RootObjects();
        std::sort(roots.begin(), roots.end());
        return roots;
    }

    std::function<void()> afterLoad_;
    Restore restore_;
    size_t count_ = 0;
    std::vector<engine::GameObject*> templateRoots_;
};

// The start of the targets that read asset files: quiet log, headless engine, the shipped assets.
inline ShippedAssets& StartWithShippedAssets(std::function<void()> afterLoad = {},
                                             ShippedAssets::Restore restore = ShippedAssets::Restore::ReadAgain) {
    QuietLog();
    HeadlessEngine();
    static ShippedAssets* assets = new ShippedAssets(std::move(afterLoad), restore);  // lives until exit
    return *assets;
}

// Copies object trees into the active scene as a scene load does (Awake and OnEnable run), then destroys the
// copies again, with whatever they destroyed or moved into the persistent scene.
inline void InstantiateAndDestroy(const std::vector<const engine::GameObject*>& roots) {
    engine::Engine& engine = HeadlessEngine();
    std::vector<engine::GameObject*> copies = engine::Instantiator::CopyTrees(roots, engine.ActiveScene());
    std::vector<engine::Ref<engine::GameObject>> handles(copies.begin(), copies.end());
    engine::Instantiator::Activate(copies);
    for (auto& copy : handles) {
        if (copy) engine::DestroyImmediate(copy.Get());
    }
    engine.ProcessDeferredDestruction();
}

// A folder of this process's own under the system's temporary folder, emptied before each input.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qh-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    void Empty() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) std::filesystem::remove_all(entry, ec);
    }
    // Empties the folder and writes the input as `name` in it.
    std::filesystem::path Write(std::string_view name, const uint8_t* data, size_t size) const {
        Empty();
        std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return file;
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace fuzzing
