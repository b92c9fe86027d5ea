/*
 * Turns asset names from scene files into materials, sprites and meshes. RegisterLoaders has to
 * run before a lookup can succeed, since it ties each asset kind to its loader in AssetRegistry.
 * Each loader returns either a complete object or nullptr with a message in error. LoadMaterial
 * itself goes through the registry for its texture, so loading a material can load a sprite too.
 */
#include "engine/render/render_assets.h"

#include <stb/stb_image.h>

#include <filesystem>

#include "engine/core/asset_registry.h"
#include "engine/core/engine.h"
#include "engine/core/json_reader.h"
#include "platform/rendering.h"

struct SpriteFile {
    static void Set(Sprite& sprite, std::string file) { sprite._file = std::move(file); }
};

namespace RenderAssets {
namespace {
using nlohmann::json;

}  // namespace

void RegisterLoaders() {
    // The loaders return shared_ptr<void>, so the kind is what tells a caller which type to cast
    // back to; a kind tied to the wrong loader would make that cast invalid.
    AssetRegistry::RegisterAssetLoader(Material::ASSET_KIND, &LoadMaterial);
    AssetRegistry::RegisterAssetLoader(Sprite::ASSET_KIND, &LoadSprite);
    AssetRegistry::RegisterAssetLoader(Mesh::ASSET_KIND, &LoadMesh);
}

std::shared_ptr<void> LoadMaterial(const std::string& name, std::string& error) {
    JsonReader r("materials/" + name + ".json");
    json doc;
    if (!r.Parse(Engine::Config().assetsDir / "materials" / (name + ".json"), doc) ||
        !r.ExpectObject(doc, {"color", "emission", "transparent", "lit", "texture", "floats"})) {
        error = r.FirstError();
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    material->SetName(name);
    Color colour;
    bool flag = false;
    if (auto it = doc.find("color"); it != doc.end()) {
        r.Push("color");
        if (r.ReadColor(*it, colour))
            material->SetColor(colour);
        r.Pop();
    }
    if (auto it = doc.find("emission"); it != doc.end()) {
        r.Push("emission");
        if (r.ReadColor(*it, colour))
            material->SetEmission(colour);
        r.Pop();
    }
    // flag is reused for both switches, so each is applied only if its key is present and was
    // read; otherwise the Material default stays.
    if (doc.contains("transparent") && r.Optional(doc, "transparent", flag))
        material->SetTransparent(flag);
    if (doc.contains("lit") && r.Optional(doc, "lit", flag))
        material->SetLit(flag);
    // Skipped after an earlier failure, so a material that is already rejected loads no sprite.
    if (std::string ref; !r.Failed() && doc.contains("texture") && r.Optional(doc, "texture", ref)) {
        std::string spriteError;
        // rfind at position 0 is a prefix test, and 7 is the length of "sprite:", so "sprite:Hero"
        // asks the registry for "Hero".
        auto sprite = ref.rfind("sprite:", 0) == 0
                          ? AssetRegistry::Load(Sprite::ASSET_KIND, ref.substr(7), spriteError)
                          : nullptr;
        if (ref.rfind("sprite:", 0) != 0) {
            r.FailAt("texture", "expected \"sprite:Name\"");
        } else if (!sprite) {
            r.FailAt("texture", ref + " could not be loaded: " + spriteError);
        } else {
            material->SetTexture(std::static_pointer_cast<Sprite>(sprite));
        }
    }
    if (auto it = doc.find("floats"); !r.Failed() && it != doc.end()) {
        r.Push("floats");
        if (!it->is_object()) {
            r.Fail("expected an object of named numbers like {\"_HeightFogStart\": -6}");
        } else if (it->size() > static_cast<size_t>(Material::MAX_FLOATS)) {
            r.Fail("expected at most " + std::to_string(Material::MAX_FLOATS) + " properties");
        }
        // Failed() is tested before f.key() is touched: a value that is not an object has already
        // failed above and has no keys to read.
        for (auto f = it->begin(); !r.Failed() && f != it->end(); ++f) {
            float value = 0;
            // A name of 31 characters passes, one of 32 does not.
            if (f.key().size() >= 32) {
                r.FailAt(f.key(), "expected a property name shorter than 32 characters");
            } else if (r.Optional(*it, f.key(), value)) {
                material->SetFloat(f.key(), value);
            }
        }
        r.Pop();
    }
    if (r.Failed()) {
        error = r.FirstError();
        return nullptr;
    }
    return material;
}

std::shared_ptr<void> LoadSprite(const std::string& name, std::string& error) {
    std::filesystem::path base = Engine::Config().assetsDir / "sprites";
    std::string shown = "sprites/" + name + ".png";
    int width = 0, height = 0, channels = 0;
    std::string file = (base / (name + ".png")).string();
    // Only the header is read here: the pixels are decoded when the sprite is first drawn.
    if (!stbi_info(file.c_str(), &width, &height, &channels) || width <= 0 || height <= 0) {
        // The reason can be null, and building a string from a null pointer is undefined, hence
        // the fallback text.
        const char* reason = stbi_failure_reason();
        error = shown + ": expected a readable PNG (" + (reason ? reason : "unknown reason") + ")";
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    sprite->width = width;
    sprite->height = height;
    SpriteFile::Set(*sprite, std::move(file));

    // The sidecar is optional, and without it the border keeps Sprite's default. One that exists
    // but cannot be read rejects the whole sprite, even with a good PNG.
    std::filesystem::path sidecar = base / (name + ".json");
    if (std::filesystem::exists(sidecar)) {
        JsonReader r("sprites/" + name + ".json");
        json doc;
        float border[4] = {0, 0, 0, 0};
        if (r.Parse(sidecar, doc) && r.ExpectObject(doc, {"border"})) {
            r.Push("border");
            // ExpectObject has passed by now, which matters because value() throws on anything but
            // an object.
            r.ReadFloats(doc.value("border", json()), border, 4,
                         "expected {\"border\": [left, bottom, right, top]} in pixels");
            r.Pop();
        }
        if (r.Failed()) {
            error = r.FirstError();
            return nullptr;
        }
        sprite->border = {border[0], border[1], border[2], border[3]};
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
