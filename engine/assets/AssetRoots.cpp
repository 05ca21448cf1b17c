// Where the game's content is: found from the running executable, never from a path compiled into it, so
// an installed folder runs from anywhere and a build tree runs from where it was built.
#include <fstream>
#include <string>
#include <system_error>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kInstalledFolder = "assets";
constexpr const char* kRootsFile = "asset-roots.txt";

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return executable.parent_path();
    Log::Warning("[Assets] the executable's folder is unknown ({}); looking in the working directory", ec.message());
    return fs::current_path(ec);
}

// One folder a line; blank lines and lines starting with '#' are skipped; relative folders are taken from
// the file's own folder.
std::vector<fs::path> ReadRootsFile(const fs::path& file) {
    std::vector<fs::path> roots;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        fs::path root = line;
        roots.push_back(root.is_absolute() ? root : file.parent_path() / root);
    }
    return roots;
}

}  // namespace

std::vector<fs::path> AssetDatabase::DefaultRoots() {
    fs::path folder = ExecutableFolder();
    std::error_code ec;
    if (fs::is_directory(folder / kInstalledFolder, ec)) return {folder / kInstalledFolder};
    std::vector<fs::path> listed = ReadRootsFile(folder / kRootsFile);
    if (!listed.empty()) return listed;
    Log::Error("[Assets] no content beside the executable: neither the folder '{}' nor the list '{}' exists",
               (folder / kInstalledFolder).string(), (folder / kRootsFile).string());
    return {folder / kInstalledFolder};
}

fs::path AssetDatabase::FindInDefaultRoots(const fs::path& relative) {
    std::vector<fs::path> roots = DefaultRoots();
    std::error_code ec;
    for (const fs::path& root : roots) {
        if (fs::exists(root / relative, ec)) return root / relative;
    }
    return roots.front() / relative;
}

}  // namespace engine
