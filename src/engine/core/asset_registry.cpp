/*
 * Assets and templates are loaded once by name, cached, and can be traced back from the object to
 * its name. Load tries the cache, then checks the name, then runs the loader registered for the
 * kind and records the result in both directions. LoadTemplate does the same through SceneLoader.
 * Failures are not cached, so the next request tries again.
 */
#include "engine/core/asset_registry.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_loader.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace AssetRegistry {
namespace {
// A function-local static is built on first use, so loaders can register during static
// initialization, whatever the order of the source files.
std::map<std::string, Loader, std::less<>>& Loaders() {
    static std::map<std::string, Loader, std::less<>> loaders;
    return loaders;
}
// Keys are kind and name, as in "controller:Bear". The shared pointers held here keep the
// addresses used as keys in g_names from being reused.
std::map<std::string, std::shared_ptr<void>, std::less<>> g_assets;
std::unordered_map<const void*, std::string> g_names;
std::map<std::string, Ref<GameObject>, std::less<>> g_templates;
std::unordered_map<uint32_t, std::string> g_templateNames;  // by handle slot of the root
}  // namespace

void RegisterAssetLoader(std::string_view kind, Loader loader) {
    Loaders()[std::string(kind)] = loader;
}

std::shared_ptr<void> Load(std::string_view kind, const std::string& name, std::string& error) {
    std::string key = std::string(kind) + ":" + name;
    if (auto it = g_assets.find(key); it != g_assets.end())
        return it->second;
    if (!Resources::IsValidName(name)) {
        error = "asset names are letters, digits, '_' and '-' only";
        return nullptr;
    }
    auto loader = Loaders().find(kind);
    if (loader == Loaders().end()) {
        error = "no loader for assets of kind \"" + std::string(kind) + "\"";
        return nullptr;
    }
    std::shared_ptr<void> asset = loader->second(name, error);
    if (!asset)
        return nullptr;
    g_assets[key] = asset;
    g_names[asset.get()] = key;
    return asset;
}

// Takes a ready-made key, so a cache hit builds no string. The key must start with `kind` and a
// colon, which is not checked: for "controller:Bear" the miss path drops 10 + 1 characters and
// loads "Bear".
std::shared_ptr<void> LoadByKey(std::string_view key, std::string_view kind, std::string& error) {
    if (auto it = g_assets.find(key); it != g_assets.end())
        return it->second;
    return Load(kind, std::string(key.substr(kind.size() + 1)), error);
}

std::string NameOf(const void* asset) {
    auto it = g_names.find(asset);
    return it == g_names.end() ? std::string() : it->second;
}

GameObject* LoadTemplate(const std::string& name, std::string& error) {
    // A stored reference that no longer tests true counts as a miss, and the template is read
    // again.
    if (auto it = g_templates.find(name); it != g_templates.end() && it->second)
        return it->second.Get();
    if (!Resources::IsValidName(name)) {
        error = "template names are letters, digits, '_' and '-' only";
        return nullptr;
    }
    // Names of the templates being read right now. If reading A asks for B and B asks for A, the
    // list holds A and B, and the second A is refused instead of recursing without end.
    static std::vector<std::string> loading;
    if (std::find(loading.begin(), loading.end(), name) != loading.end()) {
        error = "template \"" + name + "\" contains itself";
        return nullptr;
    }
    loading.push_back(name);
    GameObject* root =
        SceneLoader::ReadTemplate(Engine::Config().assetsDir / "templates" / (name + ".json"), error);
    // Popped before the result is checked, so a failed read does not leave its name behind and
    // block later tries.
    loading.pop_back();
    if (!root)
        return nullptr;
    g_templates[name] = root;
    g_templateNames[root->Id().index] = name;
    return root;
}

std::string TemplateNameOf(const GameObject& root) {
    // A handle slot alone does not prove identity, so the stored root must also be this very
    // object; otherwise the name is empty.
    auto it = g_templateNames.find(root.Id().index);
    if (it == g_templateNames.end())
        return {};
    auto stored = g_templates.find(it->second);
    return stored != g_templates.end() && stored->second.Get() == &root ? it->second : std::string();
}

// Registered loaders stay, so assets can be loaded again afterwards.
void Clear() {
    g_assets.clear();
    g_names.clear();
    g_templates.clear();
    g_templateNames.clear();
}
}  // namespace AssetRegistry
