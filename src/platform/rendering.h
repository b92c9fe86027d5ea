#pragma once
/// Drawing the scene: cameras (and their projection of world points to the screen), the sun,
/// mesh renderers with primitive meshes and materials, and the global render settings (fog).
///
///     Camera* camera = Camera::Main();                       // first enabled "MainCamera"
///     Vector3 screen = camera->WorldToScreenPoint(item);     // pixels from bottom-left, z = depth
///     renderer->GetMaterial()->SetFloat("_HeightFogStart", -6);   // this renderer's own copy
///     Tweens::ShaderFloat(*this, *renderer->GetMaterial(), "_HeightFogEnd", 9.41f, 1);
///     RenderSettings::SetFog(false);
///
/// Materials live in assets/materials/<Name>.json ("material:<Name>"), pictures in
/// assets/sprites/<Name>.png ("sprite:<Name>"); meshes are built in ("mesh:Box", "mesh:Sphere",
/// "mesh:Capsule", "mesh:Cylinder", "mesh:Plane", "mesh:Quad", "mesh:Cone").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

/// The size of the screen (window, offscreen frame or the configured size when nothing is shown).
namespace Screen {
int Width();
int Height();
}  // namespace Screen

/// Triangles with per-corner normals and texture coordinates. The built-in primitives are
/// flat-shaded: each triangle has its own three corners.
class Mesh {
public:
    static constexpr const char* ASSET_KIND = "mesh";

    struct Vertex {
        Vector3 position;
        Vector3 normal;
        Vector2 uv;
    };
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    Vector3 boundsMin{0, 0, 0};
    Vector3 boundsMax{0, 0, 0};

    /// A built-in primitive by name, or nullptr.
    static std::shared_ptr<Mesh> Primitive(std::string_view name);
    void RecalculateBounds();

private:
    friend struct GpuCopy;  // the engine's GPU copy, rebuilt when the device changes
    mutable uint32_t _deviceHandle = 0;
    mutable uint32_t _deviceGeneration = 0;
};

/// An RGBA picture; sprites of the user interface and material textures.
class Sprite {
public:
    static constexpr const char* ASSET_KIND = "sprite";

    std::string name;
    int width = 0;
    int height = 0;
    /// RGBA, rows from the top. A picture made in memory (a font atlas) fills it at once; one read
    /// from a file is decoded on the first `Pixels()`, so a run that never draws never decodes.
    mutable std::vector<uint8_t> pixels;
    /// Edges kept unstretched when a UI image is larger than the picture (left, bottom, right, top
    /// in pixels); zero for a plainly stretched picture.
    Vector4 border{0, 0, 0, 0};

    ~Sprite();
    /// The RGBA rows, decoded from the sprite's file first if they are still there.
    const std::vector<uint8_t>& Pixels() const;

private:
    friend struct SpriteFile;  // the loader, which checks the file and leaves its decode to Pixels()
    mutable std::string _file;
    friend struct GpuCopy;  // the engine's GPU copy, rebuilt when the device changes
    mutable uint32_t _deviceHandle = 0;
    mutable uint32_t _deviceGeneration = 0;
};

/// What a surface looks like: colour, optional texture, transparency, emission, and named float
/// properties such as the height-fog band "_HeightFogStart"/"_HeightFogEnd". Copied freely.
class Material : public std::enable_shared_from_this<Material> {
public:
    static constexpr const char* ASSET_KIND = "material";
    /// Most properties a material can hold; named floats are stored in place, never on the heap
    /// once the material exists.
    static constexpr int MAX_FLOATS = 8;

    Material() = default;
    Material(const Material& other);
    Material& operator=(const Material& other);
    /// A copy of this material that no renderer owns yet.
    std::shared_ptr<Material> Clone() const;

    const std::string& Name() const { return _name; }
    void SetName(std::string_view name) { _name = name; }

    const Color& GetColor() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    const Color& Emission() const { return _emission; }
    void SetEmission(const Color& emission) { _emission = emission; }
    bool IsTransparent() const { return _transparent; }
    void SetTransparent(bool transparent) { _transparent = transparent; }
    const std::shared_ptr<Sprite>& Texture() const { return _texture; }
    void SetTexture(std::shared_ptr<Sprite> texture) { _texture = std::move(texture); }
    /// Lit by the sun and ambient light; unlit materials show their colour as it is.
    bool IsLit() const { return _lit; }
    void SetLit(bool lit) { _lit = lit; }

    bool HasFloat(std::string_view property) const { return FindFloat(property) >= 0; }
    /// 0 for a property the material does not have.
    float GetFloat(std::string_view property) const;
    /// Adds the property if the material does not have it yet (up to MAX_FLOATS).
    void SetFloat(std::string_view property, float value);
    /// Index of a property for fast access, or -1.
    int FindFloat(std::string_view property) const;
    float FloatAt(int index) const { return _floats[index].value; }
    void SetFloatAt(int index, float value) { _floats[index].value = value; }

    /// The renderer that owns this copy (see MeshRenderer::GetMaterial); unset for shared assets.
    ObjectId Owner() const { return _owner; }
    void SetOwner(ObjectId owner) { _owner = owner; }

private:
    struct FloatProperty {
        char name[32] = {};
        float value = 0;
    };
    std::string _name;
    Color _color{1, 1, 1, 1};
    Color _emission{0, 0, 0, 1};
    bool _transparent = false;
    bool _lit = true;
    std::shared_ptr<Sprite> _texture;
    FloatProperty _floats[MAX_FLOATS];
    int _floatCount = 0;
    ObjectId _owner;
};

/// A point of view that renders the scene. Its object's components get OnPreRender/OnPostRender
/// around each of its renders.
class Camera final : public Component {
    LK_COMPONENT(Camera)
public:
    /// The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* Main();
    /// Every enabled camera, in the order they were enabled.
    static const std::vector<Camera*>& AllCameras();

    float FieldOfView() const { return _fieldOfView; }  // vertical, degrees
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    /// The narrowest horizontal view in degrees (0: none). On a screen taller than the vertical
    /// view allows for, the view widens vertically instead of cutting the sides off.
    float MinHorizontalFieldOfView() const { return _minHorizontalFieldOfView; }
    void SetMinHorizontalFieldOfView(float degrees) { _minHorizontalFieldOfView = degrees; }
    /// The vertical view in use on this screen: FieldOfView, or wider to keep the horizontal view.
    float EffectiveFieldOfView() const;
    float NearClip() const { return _nearClip; }
    float FarClip() const { return _farClip; }
    void SetClipPlanes(float nearClip, float farClip);
    const Color& BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(const Color& color) { _backgroundColor = color; }
    /// Cameras render in ascending depth; a camera that does not clear draws over the earlier ones.
    int Depth() const { return _depth; }
    bool ClearsBackground() const { return _clearBackground; }

    /// Screen point of a world point: x and y in pixels from the bottom-left corner, z the distance
    /// in front of the camera along its forward axis (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// World point at screen pixel (x, y) and distance z in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    /// Width over height of the screen.
    float Aspect() const;
    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    float _fieldOfView = 60;
    float _minHorizontalFieldOfView = 0;
    float _nearClip = 0.3f;
    float _farClip = 500;
    Color _backgroundColor{0.53f, 0.78f, 0.95f, 1};
    int _depth = 0;
    bool _clearBackground = true;
};

/// The sun: a directional light shining along its object's forward axis, with soft shadows.
class Light final : public Component {
    LK_COMPONENT(Light)
public:
    /// The first enabled light, or nullptr.
    static Light* Sun();

    const Color& GetColor() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    float Intensity() const { return _intensity; }
    void SetIntensity(float intensity) { _intensity = intensity; }
    /// 0 (no shadows) to 1 (full shadows).
    float ShadowStrength() const { return _shadowStrength; }
    void SetShadowStrength(float strength) { _shadowStrength = strength; }
    /// Half the side of the square around the main camera's view in which shadows are cast.
    float ShadowDistance() const { return _shadowDistance; }

    void OnEnable() override;
    void OnDisable() override;

private:
    Color _color{1, 0.97f, 0.9f, 1};
    float _intensity = 0.8f;
    float _shadowStrength = 0.6f;
    float _shadowDistance = 30;
};

/// Draws a mesh with a material at its object's transform. Renderers with the same mesh and
/// texture are drawn together in one instanced call.
class MeshRenderer final : public Component {
    LK_COMPONENT(MeshRenderer)
public:
    const std::shared_ptr<Mesh>& GetMesh() const { return _mesh; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }

    /// This renderer's own copy of its material, made on first use, so that changing it changes
    /// no other renderer. nullptr when the renderer has no material.
    const std::shared_ptr<Material>& GetMaterial();
    /// The material as assigned, possibly shared with other renderers.
    const std::shared_ptr<Material>& SharedMaterial() const { return _material; }
    /// Shows another material (shared: a later GetMaterial makes a copy unless this renderer made it).
    void SetMaterial(std::shared_ptr<Material> material);

    bool CastsShadows() const { return _castShadows; }
    void SetCastsShadows(bool cast) { _castShadows = cast; }
    bool ReceivesShadows() const { return _receiveShadows; }
    /// Light added on top of the material's own (a hit's flash); black adds nothing. The renderer's
    /// own, so shared materials stay as they are.
    const Color& Flash() const { return _flash; }
    void SetFlash(const Color& flash) { _flash = flash; }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Mesh> _mesh;
    std::shared_ptr<Material> _material;
    bool _castShadows = true;
    bool _receiveShadows = true;
    Color _flash{0, 0, 0, 1};
};

/// The scene's render settings: the global fog switch (distance fog), its colour and range, and
/// the ambient light. Reset with every engine start; a RenderEnvironment in a scene sets them.
namespace RenderSettings {
bool Fog();
void SetFog(bool enabled);
const Color& FogColor();
void SetFogColor(const Color& color);
/// Distances from the camera where the fog starts and where it is complete.
float FogStart();
float FogEnd();
void SetFogRange(float start, float end);
/// Colour of the height-fog band of materials with "_HeightFogStart"/"_HeightFogEnd": full below
/// the start height, gone above the end height.
const Color& HeightFogColor();
void SetHeightFogColor(const Color& color);
const Color& AmbientSky();
const Color& AmbientGround();
void SetAmbient(const Color& sky, const Color& ground);
}  // namespace RenderSettings

/// Scene-configured render settings, applied to RenderSettings when the object is created.
class RenderEnvironment final : public Component {
    LK_COMPONENT(RenderEnvironment)
public:
    void Awake() override;

private:
    bool _fog = true;
    Color _fogColor{0.75f, 0.88f, 0.97f, 1};
    float _fogStart = 25;
    float _fogEnd = 90;
    Color _heightFogColor{0.16f, 0.20f, 0.30f, 1};
    Color _ambientSky{0.50f, 0.55f, 0.62f, 1};
    Color _ambientGround{0.30f, 0.28f, 0.27f, 1};
};

namespace Tweens {
/// A named float of a material (a renderer's own copy, from GetMaterial) from its current value to
/// `to`. The animation ends quietly when `owner` or the material goes away.
Tween ShaderFloat(Object& owner, Material& material, std::string_view property, float to, float duration);
/// The colour of a material.
Tween MaterialColor(Object& owner, Material& material, const Color& to, float duration);
}  // namespace Tweens
