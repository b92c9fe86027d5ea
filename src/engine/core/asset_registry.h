#pragma once
/// Assets named "kind:name" in scene files: templates are built in by the core; other kinds
/// (materials, animation controllers, sprites) register a loader. Loaded assets are cached for the
/// life of the engine run.

#include <memory>
#include <string>
#include <string_view>

class GameObject;

namespace AssetRegistry {
/// Loads the asset `name` of this kind, or returns nullptr and sets `error` (file, path, what was expected).
using Loader = std::shared_ptr<void> (*)(const std::string& name, std::string& error);
void RegisterAssetLoader(std::string_view kind, Loader loader);

/// The cached asset or a fresh load; nullptr with `error` set when it cannot be loaded.
std::shared_ptr<void> Load(std::string_view kind, const std::string& name, std::string& error);
/// As Load, for the asset named by its key "kind:name" (as files name it); a cached asset is found
/// without building the key again.
std::shared_ptr<void> LoadByKey(std::string_view key, std::string_view kind, std::string& error);
/// "kind:name" of a loaded asset, or empty.
std::string NameOf(const void* asset);

/// The stored tree of `assets/templates/<name>.json`, built once; nullptr with `error` set when bad.
GameObject* LoadTemplate(const std::string& name, std::string& error);
/// The template name of a stored template root, or empty.
std::string TemplateNameOf(const GameObject& root);

/// Forgets cached assets (engine reset); loaders stay registered.
void Clear();
}  // namespace AssetRegistry
