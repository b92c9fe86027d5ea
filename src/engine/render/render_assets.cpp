#include "engine/render/render_assets.h"

#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/asset_registry.h"
#include "engine/core/engine.h"
#include "platform/rendering.h"

namespace RenderAssets {
namespace {
using nlohmann::json;

bool ReadJsonFile(const std::filesystem::path& path, const std::string& shown, json& doc,
                  std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = shown + ": file not found";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        doc = json::parse(text.str());
    } catch (const json::parse_error& e) {
        error = shown + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}

bool ReadColor(const json& j, Color& out) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return false;
        auto channel = [&](size_t i) {
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        out = Color(channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f);
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return false;
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            return false;
        v[i] = j[i].get<float>();
    }
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
}
}  // namespace

void RegisterLoaders() {
    AssetRegistry::RegisterAssetLoader(Material::ASSET_KIND, &LoadMaterial);
    AssetRegistry::RegisterAssetLoader(Sprite::ASSET_KIND, &LoadSprite);
    AssetRegistry::RegisterAssetLoader(Mesh::ASSET_KIND, &LoadMesh);
}

std::shared_ptr<void> LoadMaterial(const std::string& name, std::string& error) {
    std::string shown = "materials/" + name + ".json";
    json doc;
    if (!ReadJsonFile(Engine::Config().assetsDir / "materials" / (name + ".json"), shown, doc, error))
        return nullptr;
    if (!doc.is_object()) {
        error = shown + ": expected an object like {\"color\": \"#rrggbb\"}";
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    material->SetName(name);
    const char* colourHint = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const json& value = it.value();
        std::string at = shown + ": /" + key + ": ";
        Color colour;
        if (key == "color" || key == "emission") {
            if (!ReadColor(value, colour)) {
                error = at + colourHint;
                return nullptr;
            }
            if (key == "color") {
                material->SetColor(colour);
            } else {
                material->SetEmission(colour);
            }
        } else if (key == "transparent" || key == "lit") {
            if (!value.is_boolean()) {
                error = at + "expected true or false";
                return nullptr;
            }
            if (key == "transparent") {
                material->SetTransparent(value.get<bool>());
            } else {
                material->SetLit(value.get<bool>());
            }
        } else if (key == "texture") {
            std::string ref = value.is_string() ? value.get<std::string>() : std::string();
            if (ref.rfind("sprite:", 0) != 0) {
                error = at + "expected \"sprite:Name\"";
                return nullptr;
            }
            std::string spriteError;
            auto sprite = AssetRegistry::Load(Sprite::ASSET_KIND, ref.substr(7), spriteError);
            if (!sprite) {
                error = at + ref + " could not be loaded: " + spriteError;
                return nullptr;
            }
            material->SetTexture(std::static_pointer_cast<Sprite>(sprite));
        } else if (key == "floats") {
            if (!value.is_object()) {
                error = at + "expected an object of named numbers like {\"_HeightFogStart\": -6}";
                return nullptr;
            }
            if (value.size() > static_cast<size_t>(Material::MAX_FLOATS)) {
                error = at + "expected at most " + std::to_string(Material::MAX_FLOATS) + " properties";
                return nullptr;
            }
            for (auto f = value.begin(); f != value.end(); ++f) {
                if (!f.value().is_number() || f.key().size() >= 32) {
                    error = at + f.key() + ": expected a number under a name shorter than 32 characters";
                    return nullptr;
                }
                material->SetFloat(f.key(), f.value().get<float>());
            }
        } else {
            error = at + "unknown field; expected color, emission, transparent, lit, texture or floats";
            return nullptr;
        }
    }
    return material;
}

std::shared_ptr<void> LoadSprite(const std::string& name, std::string& error) {
    std::filesystem::path base = Engine::Config().assetsDir / "sprites";
    std::string shown = "sprites/" + name + ".png";
    int width = 0, height = 0, channels = 0;
    std::string file = (base / (name + ".png")).string();
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = shown + ": expected a readable PNG (" + (reason ? reason : "unknown reason") + ")";
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    sprite->width = width;
    sprite->height = height;
    sprite->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);

    std::filesystem::path sidecar = base / (name + ".json");
    if (std::filesystem::exists(sidecar)) {
        json doc;
        std::string sideShown = "sprites/" + name + ".json";
        if (!ReadJsonFile(sidecar, sideShown, doc, error))
            return nullptr;
        const json* border = doc.is_object() && doc.contains("border") ? &doc["border"] : nullptr;
        bool ok = border && doc.size() == 1 && border->is_array() && border->size() == 4;
        for (size_t i = 0; ok && i < 4; ++i)
            ok = (*border)[i].is_number();
        if (!ok) {
            error = sideShown + ": /border: expected {\"border\": [left, bottom, right, top]} in pixels";
            return nullptr;
        }
        sprite->border = {(*border)[0].get<float>(), (*border)[1].get<float>(), (*border)[2].get<float>(),
                          (*border)[3].get<float>()};
    }
    return sprite;
}

std::shared_ptr<void> LoadMesh(const std::string& name, std::string& error) {
    auto mesh = BuildPrimitive(name);
    if (!mesh)
        error =
            "no built-in mesh \"" + name + "\"; expected Box, Sphere, Capsule, Cylinder, Cone, Plane or Quad";
    return mesh;
}
}  // namespace RenderAssets
