#pragma once
/// Reading scene and template files into object trees, and copying trees. Built trees are dormant
/// (no hooks have run) until World::Awaken.

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

class GameObject;

namespace SceneLoader {
/// Reads `file` (a scene: {"objects": [...]}) into dormant root objects; on failure nothing is left
/// behind and `error` names the file, the JSON path and what was expected.
bool ReadScene(const std::filesystem::path& file, std::vector<GameObject*>& roots, std::string& error);
/// Reads a template file (one object tree) into a stored, never-awoken tree.
GameObject* ReadTemplate(const std::filesystem::path& file, std::string& error);
/// Copies a tree (dormant), remapping references inside it; `asTemplate` keeps the copy stored.
GameObject* CloneTree(const GameObject& original, bool asTemplate);
/// Deletes dormant objects that never ran hooks.
void DiscardDormant(const std::vector<GameObject*>& roots);
}  // namespace SceneLoader
