/*
 * Loads assets in two stages, so that files may refer to one another in any order. The first stage
 * parses each file and creates an empty asset from its type and name. LoadFiles then puts those
 * assets in the shared list, reads their fields, builds templates and scenes, and calls OnLoaded
 * last. A template asked for by name during the load is built on the spot, through the table of
 * pending templates. All state sits in one process-wide Database, whose running error count the
 * load calls compare before and after to get their own result.
 */
#include "engine/assets/AssetDatabase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/assets/JsonDocument.h"
#include "engine/assets/JsonFields.h"
#include "engine/assets/TemplateLoader.h"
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
    // Set while the template is being read. Meeting it again in BuildTemplate means the read has
    // come back to where it started.
    bool building = false;
    bool built = false;
};

// `owned` keeps the assets alive while `all` holds plain pointers to the same assets in listing
// order. The two must gain and lose assets together, or a lookup would follow a pointer to a
// destroyed asset.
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

// An exception of the JSON library while a file's contents are read is one error naming the file: what was
// read before it stays, the references not yet resolved are dropped, and the other files still load.
template <class Read>
void ReadGuarded(JsonReadContext& ctx, Read&& read) {
    // Emptying `deferred` in the handler leaves FinishContext nothing to run for this file, so
    // callbacks queued by a half-finished read are never called. The error still reaches the
    // total, because FinishContext adds ctx.errors afterwards. Only exceptions of the JSON library
    // are caught.
    try {
        read();
    } catch (const json::exception& e) {
        ctx.deferred.clear();
        ctx.findLocal = nullptr;
        ++ctx.errors;
        Log::Error("[Assets] {}: unreadable value: {}", SafeForLog(ctx.file), SafeForLog(e.what()));
    }
}

// Ends a file's read. The callbacks run before ctx.errors is added to the total, so an error they
// record in the context is counted too.
void FinishContext(JsonReadContext& ctx) {
    for (auto& fixup : ctx.deferred) fixup();
    ctx.deferred.clear();
    Db().errors += ctx.errors;
}

// Can be entered again through FindTemplate while another template is being read. If A copies B
// and B copies A, building A starts B, B asks for A, and A is found with `building` set: one error
// is counted and the inner call returns. B and then A still finish and are marked built. The
// `built` check makes the later visit from LoadFiles do nothing for a template already built on
// demand.
void BuildTemplate(PendingFile& file) {
    if (file.built) return;
    if (file.building) {
        Log::Error("[Assets] {}: the template copies itself (directly or through others)", SafeForLog(file.file));
        ++Db().errors;
        return;
    }
    file.building = true;
    JsonReadContext ctx;
    ctx.file = file.file;
    ReadGuarded(ctx, [&] { TemplateLoader::ReadTemplate(file.document, *static_cast<TemplateAsset*>(file.asset), ctx); });
    FinishContext(ctx);
    file.building = false;
    file.built = true;
}

void BuildScene(PendingFile& file) {
    JsonReadContext ctx;
    ctx.file = file.file;
    ReadGuarded(ctx, [&] { TemplateLoader::ReadScene(file.document, *static_cast<SceneAsset*>(file.asset), ctx); });
    FinishContext(ctx);
    file.built = true;
}

void ReadDataAsset(PendingFile& file) {
    JsonReadContext ctx;
    ctx.file = file.file;
    // CreateFromJson has already used "type" and "name", so they are passed by name as the header
    // fields of the document.
    ReadGuarded(ctx, [&] { ReadFields(file.document, *file.asset, ctx, "", {"type", "name"}); });
    FinishContext(ctx);
    file.built = true;
}

// A file above the limit is refused unread: parsed, its values would take several times its size.
bool RefuseIfTooLarge(const std::string& file, uintmax_t bytes) {
    // The limit itself is allowed: 16u << 20 is 16777216 bytes, so a file of that size is read and
    // one of 16777217 is refused.
    if (bytes <= AssetDatabase::kMaxJsonFileBytes) return false;
    ++Db().errors;
    Log::Error("[Assets] {}: is {} bytes, more than the {} an asset file may have; it is not read", SafeForLog(file), bytes,
               AssetDatabase::kMaxJsonFileBytes);
    return true;
}

// Parses a file's header and creates its (empty) asset; the fields are read once every asset exists.
std::unique_ptr<Asset> CreateFromJson(PendingFile& file, std::string_view text) {
    Database& db = Db();
    // LoadDirectory checks the size on disk before reading; this second check covers text given to
    // LoadJson and files whose size could not be determined.
    if (RefuseIfTooLarge(file.file, text.size())) return nullptr;
    if (std::string error; !ParseJsonDocument(text, file.document, error)) {
        ++db.errors;
        Log::Error("[Assets] {}: {}", SafeForLog(file.file), SafeForLog(error));
        return nullptr;
    }
    // The order of the tests matters: indexing by key throws on a list or a number, and on an
    // object it would insert a missing key, so the document must be an object that has the key
    // before `[]` is used.
    if (!file.document.is_object() || !file.document.contains("type") || !file.document["type"].is_string()) {
        ++db.errors;
        Log::Error("[Assets] {}: field 'type': an asset file needs a \"type\"", SafeForLog(file.file));
        return nullptr;
    }
    if (!file.document.contains("name") || !file.document["name"].is_string()) {
        ++db.errors;
        Log::Error("[Assets] {}: field 'name': an asset file needs a \"name\"", SafeForLog(file.file));
        return nullptr;
    }
    std::string type = file.document["type"].get<std::string>();
    std::unique_ptr<Asset> asset;
    // These two names are matched before the registry is asked, so a registered asset type called
    // "Template" or "Scene" would not be reached. The kind chosen here decides which reader
    // LoadFiles uses.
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
        Log::Error("[Assets] {}: field 'type': unknown asset type '{}'", SafeForLog(file.file), SafeForLog(type));
        return nullptr;
    }
    asset->SetName(file.document["name"].get<std::string>());
    asset->SetSourcePath(file.file);
    return asset;
}

// Works in passes over all files, each needing the one before to be complete. `files` and
// `created` run in parallel, and a null entry in `created` is a file that was refused, failed or
// had no reader. `files` must not be resized here, since pendingTemplates points at its elements.
int LoadFiles(std::vector<PendingFile>& files, const std::vector<std::string>& texts,
              std::vector<std::unique_ptr<Asset>>& created) {
    Database& db = Db();
    int before = db.errors;
    (void)texts;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!created[i]) continue;
        files[i].asset = created[i].get();
        // The asset stays at the same address when its unique_ptr moves, so the pointers stored in
        // the file and in `all` remain valid.
        db.all.push_back(created[i].get());
        db.owned.push_back(std::move(created[i]));
    }
    // Every template is entered before any file is read, so a scene in "levels/a.json" can use a
    // template from "templates/b.json" although it comes first. If two templates of one load share
    // a name, the later entry replaces the earlier one.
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
    // The entries point into the caller's `files`, which is gone once the load returns, so they
    // must not outlive this call.
    db.pendingTemplates.clear();
    // A separate pass, so that every file of this load has been read before the first OnLoaded
    // runs. Assets made by file loaders get the call as well.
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
        Log::Error("[Assets] {}: the asset folder does not exist", SafeForLog(root.string()));
        return 1;
    }
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) paths.push_back(it->path());
    }
    // Directory iteration has no fixed order, and listing order decides which asset a lookup finds
    // first. Comparing relative paths with '/' separators gives the same order wherever the root
    // lies. The comparison is by character value, so "Zoo.json" comes before "apple.json".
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
            // When the size cannot be read, the file is still tried; if it cannot be opened
            // either, its empty text fails to parse and is counted as an error there.
            if (const uintmax_t bytes = fs::file_size(p, ec); !ec && RefuseIfTooLarge(relative, bytes)) continue;
            std::ifstream in(p, std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            created[i] = CreateFromJson(files[i], buffer.str());
        } else if (auto loader = db.loaders.find(ext); loader != db.loaders.end()) {
            std::string error;
            created[i] = loader->second(p, error);
            if (!created[i]) {
                ++db.errors;
                Log::Error("[Assets] {}: {}", SafeForLog(relative), error.empty() ? "could not be read" : error);
            } else {
                // A name set by the loader is kept; otherwise "sounds/click.wav" becomes "click".
                if (created[i]->Name().empty()) created[i]->SetName(p.stem().string());
                created[i]->SetSourcePath(relative);
            }
        }
    }
    // Taken before LoadFiles, which returns only the errors it adds itself, so none is counted
    // twice: 2 bad headers and 3 bad fields return 5.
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

// The asset must not be null, because lookups by name dereference every entry of `all`. OnLoaded
// is not called here. The returned pointer is borrowed and ends with Clear or a ForgetAfter that
// covers it.
Asset* AssetDatabase::Add(std::unique_ptr<Asset> asset) {
    Database& db = Db();
    Asset* raw = asset.get();
    db.all.push_back(raw);
    db.owned.push_back(std::move(asset));
    return raw;
}

// Also sets the error count back to zero, while the registered file loaders stay. Every asset
// pointer handed out earlier is invalid afterwards.
void AssetDatabase::Clear() {
    Database& db = Db();
    db.all.clear();
    db.owned.clear();
    db.errors = 0;
    db.pendingTemplates.clear();
    Engine::TemplateStore().DestroyAll();
}

void AssetDatabase::ForgetAfter(size_t count) {
    Database& db = Db();
    if (count >= db.all.size()) return;
    // Copied before the list is cut, since the trees must be destroyed while their assets still
    // exist to lead to them. With 5 assets and a count of 3, the entries at 3 and 4 go; a count of
    // 5 or more changes nothing. The error count is left as it is.
    std::vector<Asset*> forgotten(db.all.begin() + static_cast<std::ptrdiff_t>(count), db.all.end());
    db.all.resize(count);
    for (Asset* asset : forgotten) {
        if (auto* t = dynamic_cast<TemplateAsset*>(asset); t && t->Root()) DestroyImmediate(t->Root());
        if (auto* s = dynamic_cast<SceneAsset*>(asset)) {
            for (auto& root : s->roots) {
                if (root) DestroyImmediate(root.Get());
            }
        }
    }
    std::erase_if(db.owned, [&forgotten](const std::unique_ptr<Asset>& owned) {
        return std::find(forgotten.begin(), forgotten.end(), owned.get()) != forgotten.end();
    });
}

int AssetDatabase::ErrorCount() { return Db().errors; }

const std::vector<Asset*>& AssetDatabase::All() { return Db().all; }

// During a load the pending table is asked first, and the template is built before its root is
// returned. The root can be null if reading failed or if the template is still being built further
// up the call chain. Outside a load that table is empty and the first template of that name in
// listing order is returned; assets of other types with the same name are skipped.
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

// Needs a current engine; without one nothing is installed. The callbacks search the database each
// time they are called, so scenes loaded after this call are found too. The first returns false
// when no scene has the index, leaving `name` and the scene untouched, and the second only tells
// whether one exists.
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
                // A root whose object no longer exists is left out of the copy.
                if (r) roots.push_back(r.Get());
            }
            Instantiator::CopyTrees(roots, scene);
            return true;
        },
        [](int buildIndex) { return FindScene(buildIndex) != nullptr; });
}

}  // namespace engine
