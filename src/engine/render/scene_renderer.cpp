/*
 * Draws mesh renderers in instanced batches, with one shadow map for the sun. Each frame Collect
 * copies the renderers into parallel arrays, RenderShadows sorts them into runs, uploads the
 * instances and fills the shadow map, and Draw replays the same runs for each camera. That order
 * is required, as Draw sorts and uploads nothing itself. A run is a stretch of neighbouring
 * instances with equal mesh, texture and flags, drawn with one call. Sorting and shadow area
 * follow the view given to RenderShadows, whichever camera is drawn later.
 */
#include "engine/render/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/gpu_resources.h"
#include "engine/render/render_module.h"
#include "engine/render/view_math.h"
#include "platform/rendering.h"

namespace {
// Enough for a full level (characters of ~10 parts, items, level geometry); more grows the buffer.
constexpr size_t RESERVED_INSTANCES = 4096;
constexpr uint8_t TRANSPARENT_FLAG = 1;
constexpr uint8_t CASTS_FLAG = 2;
constexpr uint64_t TRANSPARENT_KEY = uint64_t{1} << 63;

Vector3 ToVector3(const Color& c) {
    return {c.r, c.g, c.b};
}
}  // namespace

bool SceneRenderer::Create(bool gles, std::string& error) {
    // Both programs load first: if either fails, no buffer or texture has been created here yet.
    if (!_lit.Load("lit", gles, error) || !_shadow.Load("shadow", gles, error))
        return false;
    _uViewProjection = _lit.Location("u_viewProjection");
    _uLightViewProjection = _lit.Location("u_lightViewProjection");
    _uLightDirection = _lit.Location("u_lightDirection");
    _uLightColor = _lit.Location("u_lightColor");
    _uAmbientSky = _lit.Location("u_ambientSky");
    _uAmbientGround = _lit.Location("u_ambientGround");
    _uCameraPosition = _lit.Location("u_cameraPosition");
    _uFog = _lit.Location("u_fog");
    _uFogColor = _lit.Location("u_fogColor");
    _uHeightFogColor = _lit.Location("u_heightFogColor");
    _uShadowMap = _lit.Location("u_shadowMap");
    _uShadowStrength = _lit.Location("u_shadowStrength");
    _uShadowTexel = _lit.Location("u_shadowTexel");
    _uTexture = _lit.Location("u_texture");
    _uShadowLightViewProjection = _shadow.Location("u_lightViewProjection");

    _instances.reserve(RESERVED_INSTANCES);
    _meshes.reserve(RESERVED_INSTANCES);
    _textures.reserve(RESERVED_INSTANCES);
    _flags.reserve(RESERVED_INSTANCES);
    _items.reserve(RESERVED_INSTANCES);
    _sorted.reserve(RESERVED_INSTANCES);
    _runs.reserve(256);

    glGenBuffers(1, &_instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    _instanceCapacity = RESERVED_INSTANCES;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity * sizeof(Instance)), nullptr,
                 GL_DYNAMIC_DRAW);

    glGenTextures(1, &_shadowTexture);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _shadowSize, _shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow lookup returns the result of testing a reference against the
    // stored depth, not the depth itself, and linear filtering blends neighbouring results into
    // softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTexture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void SceneRenderer::Destroy() {
    _lit.Destroy();
    _shadow.Destroy();
    if (_instanceBuffer)
        glDeleteBuffers(1, &_instanceBuffer);
    if (_shadowFbo)
        glDeleteFramebuffers(1, &_shadowFbo);
    if (_shadowTexture)
        glDeleteTextures(1, &_shadowTexture);
    _instanceBuffer = _shadowFbo = _shadowTexture = 0;
}

void SceneRenderer::Collect(const std::vector<MeshRenderer*>& renderers) {
    // Entry i of the four arrays belongs to the same renderer, so a skipped renderer must push to
    // none of them and a drawn one to all four.
    _instances.clear();
    _meshes.clear();
    _textures.clear();
    _flags.clear();
    static const Material DEFAULT_MATERIAL;
    for (MeshRenderer* renderer : renderers) {
        const Mesh* mesh = renderer->GetMesh().get();
        if (!mesh || mesh->indices.empty())
            continue;
        const Material* material =
            renderer->SharedMaterial() ? renderer->SharedMaterial().get() : &DEFAULT_MATERIAL;
        Instance instance;
        instance.model = renderer->GetTransform().LocalToWorldMatrix();
        instance.color = material->GetColor().ToVector();
        const Color& emission = material->Emission();
        const Color& flash = renderer->Flash();
        // The flash is added per instance, so a shared material stays untouched: emission 0.2 and
        // flash 0.5 send 0.7. The fourth component carries the shadow switch.
        instance.emission = {emission.r + flash.r, emission.g + flash.g, emission.b + flash.b,
                             renderer->ReceivesShadows() ? 1.0f : 0.0f};
        int start = material->FindFloat("_HeightFogStart");
        int end = material->FindFloat("_HeightFogEnd");
        // A missing property has a negative index. The band needs both ends, and params.z tells
        // whether it is on; params.w carries the lit switch.
        bool band = start >= 0 && end >= 0;
        instance.params = {band ? material->FloatAt(start) : 0.0f, band ? material->FloatAt(end) : 0.0f,
                           band ? 1.0f : 0.0f, material->IsLit() ? 1.0f : 0.0f};
        uint8_t flags = 0;
        // Alpha counts as well as the flag: a colour at 0.5 blends even in a material not marked
        // transparent, while 0.9995 alone stays opaque. Transparent instances cast no shadow.
        bool transparent = material->IsTransparent() || material->GetColor().a < 0.999f;
        if (transparent)
            flags |= TRANSPARENT_FLAG;
        if (renderer->CastsShadows() && !transparent)
            flags |= CASTS_FLAG;
        _instances.push_back(instance);
        _meshes.push_back(mesh);
        _textures.push_back(material->Texture() ? GpuResources::TextureFor(*material->Texture())
                                                : GpuResources::WhiteTexture());
        _flags.push_back(flags);
        // The result is unused; the call is for the mesh's GPU copy, whose handle BuildRuns reads
        // for the sort key.
        GpuResources::MeshFor(*mesh);
    }
}

void SceneRenderer::BuildRuns(const Vector3& cameraPosition) {
    _items.clear();
    for (uint32_t i = 0; i < _instances.size(); ++i) {
        const Mesh* mesh = static_cast<const Mesh*>(_meshes[i]);
        // Bit 0 is clear for casters, the texture starts at bit 2 and the mesh at bit 34, so
        // sorting groups by mesh, then texture, then casters first. Mesh 5 with texture 3 gives (5
        // << 34) + 12 for a caster and + 13 otherwise.
        uint64_t key = (uint64_t{GpuCopy::Handle(*mesh)} << 34) | (uint64_t{_textures[i]} << 2) |
                       ((_flags[i] & CASTS_FLAG) ? 0u : 1u);
        if (_flags[i] & TRANSPARENT_FLAG)
            key |= TRANSPARENT_KEY;
        // Column 3 of the model matrix is the translation, so depth is measured to the object's
        // pivot, not to the middle of its mesh.
        Vector3 p = Vector3(_instances[i].model[3]);
        _items.push_back({key, i, glm::length(p - cameraPosition)});
    }
    std::sort(_items.begin(), _items.end(), [](const Item& a, const Item& b) {
        // Opaque comes before transparent, whose blending needs the picture behind it finished.
        // Opaque items follow the key to form long runs; transparent ones have to follow depth.
        bool at = a.key & TRANSPARENT_KEY, bt = b.key & TRANSPARENT_KEY;
        if (at != bt)
            return bt;
        if (at)
            return a.depth > b.depth;  // far to near
        return a.key < b.key;
    });
    _sorted.clear();
    _runs.clear();
    for (const Item& item : _items) {
        uint32_t i = item.index;
        bool transparent = _flags[i] & TRANSPARENT_FLAG;
        bool casts = _flags[i] & CASTS_FLAG;
        if (!_runs.empty()) {
            Run& last = _runs.back();
            // Comparing with just the previous run keeps the sorted order. Transparent items A, B,
            // A by depth give three runs, though A appears twice.
            if (last.mesh == _meshes[i] && last.texture == _textures[i] && last.transparent == transparent &&
                last.casts == casts) {
                ++last.count;
                _sorted.push_back(_instances[i]);
                continue;
            }
        }
        _runs.push_back(
            {_meshes[i], _textures[i], static_cast<uint32_t>(_sorted.size()), 1, transparent, casts});
        _sorted.push_back(_instances[i]);
    }
}

void SceneRenderer::Upload() {
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    if (_sorted.size() > _instanceCapacity) {
        // Doubling leaves room to grow: 5000 instances exceed 4096 and raise the capacity to
        // 10000.
        _instanceCapacity = _sorted.size() * 2;
    }
    // Orphaning the old storage lets the driver keep drawing last frame's instances meanwhile.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity * sizeof(Instance)), nullptr,
                 GL_DYNAMIC_DRAW);
    if (!_sorted.empty()) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_sorted.size() * sizeof(Instance)),
                        _sorted.data());
    }
}

void SceneRenderer::DrawRun(const Run& run, RenderModule& module) {
    const GpuMesh& gpu = GpuResources::MeshFor(*static_cast<const Mesh*>(run.mesh));
    // Attribute setup is stored in the bound vertex array and records the bound array buffer, so
    // both binds must come before the pointers below.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    // The byte offset selects the run's instances, so the pointers are set anew for each run: one
    // starting at 10 reads from 10 * sizeof(Instance).
    size_t base = static_cast<size_t>(run.first) * sizeof(Instance);
    GLsizei stride = sizeof(Instance);
    for (int column = 0; column < 4; ++column) {
        // A 4x4 matrix attribute takes four locations, one per column: 3 to 6 here, followed by 7
        // to 9 for colour, emission and params.
        GLuint location = 3 + column;
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(
            location, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(Instance, model) + column * sizeof(Vector4)));
        glVertexAttribDivisor(location, 1);
    }
    const size_t offsets[3] = {offsetof(Instance, color), offsetof(Instance, emission),
                               offsetof(Instance, params)};
    for (int k = 0; k < 3; ++k) {
        GLuint location = 7 + k;
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsets[k]));
        glVertexAttribDivisor(location, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(run.count));
    module.CountDrawCall();
}

void SceneRenderer::RenderShadows(const Light* sun, const CameraView& view, RenderModule& module) {
    // Draw needs the runs and the upload too, so they come before the early return for a missing
    // sun or zero shadow strength.
    BuildRuns(view.position);
    Upload();
    _hasShadows = sun && sun->ShadowStrength() > 0;
    if (!_hasShadows)
        return;
    // The shadowed square follows the ground the camera looks at.
    float reach = 20;
    // The distance along the view to height 0: from height 10 with forward.y -0.5 it is 20. A
    // level or upward view keeps the default, since the division would blow up or turn negative
    // there; the clamp bounds shallow angles.
    if (view.forward.y < -0.05f)
        reach = std::clamp(-view.position.y / view.forward.y, 5.0f, 60.0f);
    Vector3 centre = view.position + view.forward * reach;
    Quaternion rotation = sun->GetTransform().Rotation();
    float half = sun->ShadowDistance();
    Matrix4 lightView = ViewMath::View({0, 0, 0}, rotation);
    // Snapping the centre to whole shadow texels keeps shadow edges from crawling as the camera moves.
    Vector3 local = Vector3(lightView * Vector4(centre, 1));
    // The world size of one shadow texel. If it were 0.04, a local.x of 1.03 would fall in texel
    // 25 and snap to 1.0.
    float texel = 2 * half / static_cast<float>(_shadowSize);
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    Matrix4 shift = glm::translate(Matrix4(1.0f), -local);
    // The shift puts the centre at depth 0, so the range reaches 150 units to either side of it
    // along the light.
    Matrix4 projection = ViewMath::Orthographic(half, half, -150, 150);
    _lightViewProjection = projection * shift * lightView;

    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, _shadowSize, _shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);  // back faces only: no acne on lit faces
    _shadow.Use();
    _shadow.Set(_uShadowLightViewProjection, _lightViewProjection);
    for (const Run& run : _runs) {
        if (run.casts)
            DrawRun(run, module);
    }
    glCullFace(GL_BACK);
    glBindVertexArray(0);
}

void SceneRenderer::Draw(const CameraView& view, const Light* sun, RenderModule& module) {
    _lit.Use();
    _lit.Set(_uViewProjection, view.viewProjection);
    _lit.Set(_uLightViewProjection, _lightViewProjection);
    // Without a sun the light colour sent is black; the downward vector is there to give normalize
    // a length to work with.
    Vector3 direction = sun ? sun->GetTransform().Forward() : Vector3{0, -1, 0};
    Color lightColor = sun ? sun->GetColor() : Color(0, 0, 0, 1);
    float intensity = sun ? sun->Intensity() : 0.0f;
    _lit.Set(_uLightDirection, glm::normalize(direction));
    _lit.Set(_uLightColor, ToVector3(lightColor) * intensity);
    _lit.Set(_uAmbientSky, ToVector3(RenderSettings::AmbientSky()));
    _lit.Set(_uAmbientGround, ToVector3(RenderSettings::AmbientGround()));
    _lit.Set(_uCameraPosition, view.position);
    _lit.Set(_uFog, Vector3{RenderSettings::FogStart(), RenderSettings::FogEnd(),
                            RenderSettings::Fog() ? 1.0f : 0.0f});
    _lit.Set(_uFogColor, ToVector3(RenderSettings::FogColor()));
    _lit.Set(_uHeightFogColor, ToVector3(RenderSettings::HeightFogColor()));
    _lit.Set(_uShadowStrength, _hasShadows ? sun->ShadowStrength() : 0.0f);
    _lit.Set(_uShadowTexel, 1.0f / static_cast<float>(_shadowSize));
    // Samplers take texture unit numbers: the shadow map stays on unit 1, while run textures
    // change on unit 0, left active for the loop.
    _lit.Set(_uShadowMap, 1);
    _lit.Set(_uTexture, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    uint32_t boundTexture = 0;
    for (const Run& run : _runs) {
        if (run.transparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent surfaces are tested against depth but do not write it, so one does not
            // hide another drawn after it.
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        if (run.texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            boundTexture = run.texture;
        }
        DrawRun(run, module);
    }
    // The depth mask also governs glClear, so leaving it off would keep the next camera's depth
    // from being cleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}
