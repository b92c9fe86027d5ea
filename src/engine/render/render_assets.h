#pragma once
/// Loaders for the render assets named in scene files: "material:Name" (assets/materials/Name.json),
/// "sprite:Name" (assets/sprites/Name.png) and the built-in "mesh:Name" primitives.

#include <memory>
#include <string>
#include <string_view>

class Mesh;

namespace RenderAssets {
/// Registers the three loaders with the asset registry.
void RegisterLoaders();

std::shared_ptr<void> LoadMaterial(const std::string& name, std::string& error);
std::shared_ptr<void> LoadSprite(const std::string& name, std::string& error);
std::shared_ptr<void> LoadMesh(const std::string& name, std::string& error);
/// A new built-in primitive mesh, or nullptr for an unknown name.
std::shared_ptr<Mesh> BuildPrimitive(std::string_view name);
}  // namespace RenderAssets
