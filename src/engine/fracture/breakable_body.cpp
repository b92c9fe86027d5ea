/*
 * Turns an object with a mesh into fragments that fly apart. Prepare slices the mesh with
 * ConvexSlicer and builds an inactive object with a renderer, box and body for each piece; Shatter
 * calls it if needed, hides the original and sends the fragments off from its current pose.
 * Calling Prepare early moves the cost of slicing away from the moment of breaking. Each does its
 * work once per component. _fragments and _fragmentCentres share their index, and OnDestroy
 * destroys the fragments along with this component.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/fracture/convex_slicer.h"
#include "platform/fracture.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/rendering.h"

LK_REGISTER_COMPONENT(BreakableBody, "BreakableBody")

void BreakableBody::Reflect(Reflector<BreakableBody>& r) {
    r.Field("_fragmentCount", &BreakableBody::_fragmentCount);
    r.Field("_pushSpeed", &BreakableBody::_pushSpeed);
    r.Field("_seed", &BreakableBody::_seed);
}

namespace {

// Fragments tumble a little as they fly apart (radians per second, at most, per axis).
constexpr float MAX_SPIN = 3.0f;

// Gives each index a corner of its own, as MeshPiece needs: a quad of 4 vertices and 6 indices
// becomes 6 corners.
MeshPiece PieceOf(const Mesh& mesh) {
    MeshPiece piece;
    piece.positions.reserve(mesh.indices.size());
    piece.uvs.reserve(mesh.indices.size());
    for (uint32_t index : mesh.indices) {
        if (index >= mesh.vertices.size())
            continue;
        piece.positions.push_back(mesh.vertices[index].position);
        piece.uvs.push_back(mesh.vertices[index].uv);
    }
    piece.positions.resize(piece.positions.size() / 3 * 3);
    piece.uvs.resize(piece.positions.size());
    return piece;
}

/// A flat-shaded mesh of the piece, centred on `centre`.
std::shared_ptr<Mesh> MeshOf(const MeshPiece& piece, const Vector3& centre, const std::string& name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    mesh->vertices.reserve(piece.positions.size());
    mesh->indices.reserve(piece.positions.size());
    for (size_t t = 0; t + 2 < piece.positions.size(); t += 3) {
        // Flat shading needs one normal per triangle, so corners are not shared between triangles
        // even where their positions agree.
        Vector3 normal = Math::Normalized(Math::Cross(piece.positions[t + 1] - piece.positions[t],
                                                      piece.positions[t + 2] - piece.positions[t]));
        for (size_t i = t; i < t + 3; ++i) {
            mesh->vertices.push_back({piece.positions[i] - centre, normal, piece.uvs[i]});
            mesh->indices.push_back(static_cast<uint32_t>(mesh->vertices.size() - 1));
        }
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Folds fragment and axis into one number, 2 and 1 giving 7, and scales its sine to within
// MAX_SPIN either way. Fragment 0 on axis 0 gets exactly 0.
float Spin(int fragment, int axis) {
    // Varied but repeatable from one shatter to the next.
    return MAX_SPIN * std::sin(static_cast<float>(fragment * 3 + axis) * 12.9898f);
}

}  // namespace

void BreakableBody::Awake() {
    // A body or collider that is already there keeps its settings; only what is missing gets
    // added.
    if (!GetComponent<Rigidbody>())
        GetGameObject().AddComponent<Rigidbody>();
    if (!GetComponent<Collider>()) {
        auto* box = GetGameObject().AddComponent<BoxCollider>();
        auto* renderer = GetComponent<MeshRenderer>();
        if (renderer && renderer->GetMesh()) {
            const Mesh& mesh = *renderer->GetMesh();
            // The box takes the mesh's local bounds: a mesh reaching from 0 to 2 on an axis gives
            // size 2 and centre 1 there.
            box->SetSize(mesh.boundsMax - mesh.boundsMin);
            box->SetCenter((mesh.boundsMax + mesh.boundsMin) * 0.5f);
        }
    }
}

Rigidbody* BreakableBody::Body() const {
    return GetComponent<Rigidbody>();
}

Collider* BreakableBody::GetCollider() const {
    return GetComponent<Collider>();
}

void BreakableBody::Prepare() {
    if (_prepared)
        return;
    // Set before the checks, so that an object without a usable mesh logs its error once and not
    // on every call.
    _prepared = true;
    auto* renderer = GetComponent<MeshRenderer>();
    if (!renderer || !renderer->GetMesh() || renderer->GetMesh()->indices.size() < 3) {
        Log::Error("BreakableBody on '" + GetGameObject().Name() +
                   "': expected a MeshRenderer with a mesh on the same object; it cannot break");
        return;
    }
    if (_fragmentCount < 1 || _fragmentCount > MAX_FRAGMENTS) {
        int bounded = std::clamp(_fragmentCount, 1, MAX_FRAGMENTS);
        Log::Error("BreakableBody on '" + GetGameObject().Name() + "': _fragmentCount " +
                   std::to_string(_fragmentCount) + " is outside 1.." + std::to_string(MAX_FRAGMENTS) +
                   "; using " + std::to_string(bounded));
        _fragmentCount = bounded;
    }
    std::vector<MeshPiece> pieces =
        ConvexSlicer::Slice(PieceOf(*renderer->GetMesh()), _fragmentCount, static_cast<uint32_t>(_seed));
    float totalVolume = 0;
    // The absolute value keeps the shares below positive even for a mesh wound inward, whose
    // volumes come out negative.
    for (const MeshPiece& piece : pieces)
        totalVolume += std::fabs(piece.Volume());
    Rigidbody* body = Body();
    float totalMass = body ? body->Mass() : 1.0f;

    const GameObject& self = GetGameObject();
    _fragments.reserve(pieces.size());
    _fragmentCentres.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        Vector3 min, max;
        pieces[i].BoundsOf(min, max);
        // The middle of the bounds, not the centre of mass, becomes the fragment's origin. MeshOf
        // subtracts it and Shatter adds it back through TransformPoint, so the pieces line up with
        // the original.
        Vector3 centre = (min + max) * 0.5f;
        std::string name = self.Name() + " fragment " + std::to_string(i);
        GameObject* fragment = GameObject::Create(name);
        // Inactive before its components arrive, so that nothing wakes until the shatter.
        fragment->SetActive(false);
        fragment->SetLayer(self.Layer());
        fragment->SetTag(self.Tag());
        auto* pieceRenderer = fragment->AddComponent<MeshRenderer>();
        pieceRenderer->SetMesh(MeshOf(pieces[i], centre, name));
        pieceRenderer->SetMaterial(renderer->SharedMaterial());
        // A slanted piece fills only part of its bounds; a box of the piece's own volume keeps
        // neighbouring pieces from starting inside each other.
        Vector3 extent = glm::max(max - min, Vector3{1e-3f, 1e-3f, 1e-3f});
        // The cube root turns a ratio of volumes into a factor per side. A piece filling half its
        // bounds gets about 0.79, while one filling less than an eighth is held at 0.5.
        float fill = std::cbrt(std::fabs(pieces[i].Volume()) / (extent.x * extent.y * extent.z));
        fragment->AddComponent<BoxCollider>()->SetSize(extent * Math::Clamp(fill, 0.5f, 1.0f));
        auto* pieceBody = fragment->AddComponent<Rigidbody>();
        // Mass is split by volume: with a total of 10, a piece holding a quarter of the volume
        // gets 2.5. Without any volume the pieces share equally, and the floor below keeps each
        // mass above 0.
        float share = totalVolume > 0 ? std::fabs(pieces[i].Volume()) / totalVolume : 1.0f / pieces.size();
        pieceBody->SetMass(std::max(totalMass * share, 1e-3f));
        _fragments.emplace_back(fragment);
        _fragmentCentres.push_back(centre);
    }
}

void BreakableBody::Shatter() {
    if (_shattered)
        return;
    Prepare();
    _shattered = true;
    Transform& transform = GetTransform();
    // The fragments start with this body's velocity, so that a moving object's pieces carry on in
    // its direction.
    Rigidbody* carrier = GetComponentInParent<Rigidbody>();
    Vector3 inherited = carrier ? carrier->Velocity() : Math::ZERO;
    Vector3 scale = transform.LossyScale();

    if (auto* renderer = GetComponent<MeshRenderer>())
        renderer->SetEnabled(false);
    // The original's colliders go off before any fragment is activated, since the fragments start
    // inside the space they fill.
    std::vector<Collider*> colliders;
    GetGameObject().GetComponents<Collider>(colliders);
    for (Collider* collider : colliders)
        collider->SetEnabled(false);

    for (size_t i = 0; i < _fragments.size(); ++i) {
        GameObject* fragment = _fragments[i].Get();
        if (!fragment)
            continue;
        const Vector3& centre = _fragmentCentres[i];
        Transform& piece = fragment->GetTransform();
        // Placed and scaled while still inactive, so that its body and collider wake at the final
        // pose.
        piece.SetPositionAndRotation(transform.TransformPoint(centre), transform.Rotation());
        piece.SetLocalScale(scale);
        fragment->SetActive(true);
        Vector3 outward = transform.TransformDirection(centre * scale);
        // A fragment centred on the object's origin has no outward direction, so it is pushed
        // straight up.
        outward = Math::Length(outward) > 1e-4f ? Math::Normalized(outward) : Math::UP;
        if (auto* pieceBody = fragment->GetComponent<Rigidbody>()) {
            pieceBody->SetVelocity(inherited + outward * _pushSpeed);
            int n = static_cast<int>(i);
            pieceBody->SetAngularVelocity({Spin(n, 0), Spin(n, 1), Spin(n, 2)});
        }
    }
}

void BreakableBody::OnDestroy() {
    for (const Ref<GameObject>& fragment : _fragments) {
        if (GameObject* object = fragment.Get())
            Destroy(object);
    }
    _fragments.clear();
}
