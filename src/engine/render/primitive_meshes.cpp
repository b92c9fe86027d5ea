// The built-in meshes: low-poly, flat-shaded primitives sized like the usual engine primitives
// (a unit box and sphere, capsule and cylinder two units tall, a ten-unit ground plane).

#include <cmath>

#include "engine/core/asset_registry.h"
#include "engine/render/render_assets.h"
#include "platform/rendering.h"

namespace {

/// Adds a triangle facing away from `centre`, with its own normal (flat shading).
void AddFacing(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector2 ua, Vector2 ub, Vector2 uc,
               const Vector3& centre) {
    Vector3 n = glm::cross(b - a, c - a);
    float length = glm::length(n);
    // The length is twice the triangle's area, so one with two equal corners is dropped before the
    // division. Lathe relies on this where its profile touches the axis.
    if (length < 1e-9f)
        return;
    n /= length;
    Vector3 mid = (a + b + c) / 3.0f;
    // A normal pointing toward centre means the winding is reversed: b and c swap together with
    // their uvs and n is negated, so all three still agree. Callers may list corners in either
    // order, as long as centre lies behind the face.
    if (glm::dot(n, mid - centre) < 0) {
        std::swap(b, c);
        std::swap(ub, uc);
        n = -n;
    }
    // No vertex is shared between triangles, as each needs its own normal: the first triangle gets
    // indices 0, 1, 2, the next 3, 4, 5.
    uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({a, n, ua});
    mesh.vertices.push_back({b, n, ub});
    mesh.vertices.push_back({c, n, uc});
    mesh.indices.push_back(base);
    mesh.indices.push_back(base + 1);
    mesh.indices.push_back(base + 2);
}

std::shared_ptr<Mesh> Box() {
    auto mesh = std::make_shared<Mesh>();
    const Vector3 c{0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = -1; side <= 1; side += 2) {
            // u and v are the axes that span the face. For axis 1 (y) they are 2 (z) and 0 (x),
            // and side -1 puts all four corners at y = -0.5.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vector3 corner[4];
            Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            float su[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, sv[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
            for (int i = 0; i < 4; ++i) {
                corner[i][axis] = 0.5f * static_cast<float>(side);
                corner[i][u] = su[i];
                corner[i][v] = sv[i];
            }
            AddFacing(*mesh, corner[0], corner[1], corner[2], uv[0], uv[1], uv[2], c);
            AddFacing(*mesh, corner[0], corner[2], corner[3], uv[0], uv[2], uv[3], c);
        }
    }
    return mesh;
}

/// Revolves a profile of (radius, height) points, bottom to top, about the y axis.
std::shared_ptr<Mesh> Lathe(const std::vector<Vector2>& profile, int segments) {
    auto mesh = std::make_shared<Mesh>();
    // The last height must lie above the first: v is the height divided by this span, and a flat
    // profile would divide by zero.
    float yMin = profile.front().y, yMax = profile.back().y;
    Vector3 centre{0, (yMin + yMax) * 0.5f, 0};
    float height = yMax - yMin;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * Math::PI * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * Math::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        // The last segment ends at u = 1 rather than back at 0, so the texture runs once around
        // without a reversed strip at the seam.
        float u0 = static_cast<float>(i) / static_cast<float>(segments);
        float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        for (size_t j = 0; j + 1 < profile.size(); ++j) {
            Vector2 p0 = profile[j], p1 = profile[j + 1];
            auto at = [](Vector2 p, float a) { return Vector3{p.x * std::sin(a), p.y, p.x * std::cos(a)}; };
            float v0 = (p0.y - yMin) / height, v1 = (p1.y - yMin) / height;
            Vector3 q00 = at(p0, a0), q01 = at(p0, a1), q10 = at(p1, a0), q11 = at(p1, a1);
            // Each profile span makes a quad per segment. Where one end has radius 0, two corners
            // coincide and one triangle is dropped, so the cylinder's 16 segments yield 16 * (1 +
            // 2 + 1) = 64 triangles.
            AddFacing(*mesh, q00, q01, q11, {u0, v0}, {u1, v0}, {u1, v1}, centre);
            AddFacing(*mesh, q00, q11, q10, {u0, v0}, {u1, v1}, {u0, v1}, centre);
        }
    }
    return mesh;
}

// Walks from the bottom pole (angle 0) towards the top (PI), the order Lathe needs, and returns
// rings + 1 points as both ends count. Radius 0.5 around height 0 gives (0, -0.5) at angle 0.
std::vector<Vector2> SphereProfile(float radius, float centreY, float fromAngle, float toAngle, int rings) {
    std::vector<Vector2> points;
    for (int i = 0; i <= rings; ++i) {
        float a = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(rings);
        points.push_back({radius * std::sin(a), centreY - radius * std::cos(a)});
    }
    return points;
}

std::shared_ptr<Mesh> Sphere() {
    return Lathe(SphereProfile(0.5f, 0, 0, Math::PI, 8), 14);
}

std::shared_ptr<Mesh> Capsule() {
    // The lower half ends at (0.5, -0.5) and the upper starts at (0.5, 0.5); the span between them
    // becomes the straight wall.
    std::vector<Vector2> profile = SphereProfile(0.5f, -0.5f, 0, Math::PI / 2, 4);
    std::vector<Vector2> top = SphereProfile(0.5f, 0.5f, Math::PI / 2, Math::PI, 4);
    profile.insert(profile.end(), top.begin(), top.end());
    return Lathe(profile, 14);
}

std::shared_ptr<Mesh> Cylinder() {
    return Lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, 16);
}
std::shared_ptr<Mesh> Cone() {
    return Lathe({{0, 0}, {0.5f, 0}, {0, 1}}, 16);
}

std::shared_ptr<Mesh> Plane(float size) {
    auto mesh = std::make_shared<Mesh>();
    float h = size * 0.5f;
    // A centre in the plane itself would give a dot product of 0 and no flip. Seen from one unit
    // below, the downward normal of the listed corners is turned up.
    Vector3 below{0, -1, 0};
    AddFacing(*mesh, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {0, 0}, {1, 0}, {1, 1}, below);
    AddFacing(*mesh, {-h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 0}, {1, 1}, {0, 1}, below);
    return mesh;
}

std::shared_ptr<Mesh> Quad() {
    // Faces -z: seen from a camera looking along +z.
    auto mesh = std::make_shared<Mesh>();
    Vector3 behind{0, 0, 1};
    AddFacing(*mesh, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0}, {1, 0}, {1, 1}, behind);
    AddFacing(*mesh, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0}, {1, 1}, {0, 1}, behind);
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Primitive(std::string_view name) {
    // One shared mesh per name and engine run, so renderers made in code batch like loaded ones.
    // Outside an engine run (tools, plain tests) there is no registry: a fresh mesh then.
    std::string error;
    // The cast holds because LoadMesh, registered for this kind, returns a Mesh. The error text is
    // dropped; an unknown name ends as nullptr from BuildPrimitive.
    if (auto shared = AssetRegistry::Load(ASSET_KIND, std::string(name), error))
        return std::static_pointer_cast<Mesh>(shared);
    return RenderAssets::BuildPrimitive(name);
}

std::shared_ptr<Mesh> RenderAssets::BuildPrimitive(std::string_view name) {
    std::shared_ptr<Mesh> mesh;
    if (name == "Box" || name == "Cube") {
        mesh = Box();
    } else if (name == "Sphere") {
        mesh = Sphere();
    } else if (name == "Capsule") {
        mesh = Capsule();
    } else if (name == "Cylinder") {
        mesh = Cylinder();
    } else if (name == "Cone") {
        mesh = Cone();
    } else if (name == "Plane") {
        mesh = Plane(10);
    } else if (name == "Quad") {
        mesh = Quad();
    } else {
        return nullptr;
    }
    mesh->name = std::string(name);
    mesh->RecalculateBounds();
    return mesh;
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vector3{0, 0, 0};
        return;
    }
    // Starting from a real vertex, not from zero, keeps the origin out of the box: x from 3 to 5
    // stays 3 to 5.
    boundsMin = boundsMax = vertices.front().position;
    for (const Vertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}
