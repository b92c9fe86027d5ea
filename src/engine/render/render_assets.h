#pragma once
/// Loaders for the render assets named in scene files: "material:Name" (assets/materials/Name.json),
/// "sprite:Name" (assets/sprites/Name.png) and the built-in "mesh:Name" primitives.

#include <memory>
#include <string>

namespace RenderAssets {
/// Registers the three loaders with the asset registry.
void RegisterLoaders();

std::shared_ptr<void> LoadMaterial(const std::string& name, std::string& error);
std::shared_ptr<void> LoadSprite(const std::string& name, std::string& error);
std::shared_ptr<void> LoadMesh(const std::string& name, std::string& error);
}  // namespace RenderAssets
