// World poses of transforms (and their inverses): bit for bit what glm's matrix and quaternion
// products give (physics, replays and scene dumps depend on every bit), and worked out again
// exactly when a local pose above changed, while every write still moves the versions physics
// watches.

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "engine_fixture.h"

namespace {

struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

Matrix4 GlmLocal(const Pose& pose) {
    return glm::translate(Matrix4(1.0f), pose.position) * glm::mat4_cast(pose.rotation) *
           glm::scale(Matrix4(1.0f), pose.scale);
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class TransformTest : public EngineFixture {};

TEST_F(TransformTest, WorldPosesAreGlmsProductsBitForBit) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-50.0f, 50.0f);
    auto randomPose = [&] {
        return Pose{{any(random), any(random), any(random)},
                    glm::normalize(Quaternion(any(random), any(random), any(random), any(random))),
                    {any(random) * 0.05f, any(random) * 0.05f, any(random) * 0.05f}};
    };
    // Zeros of both signs, axis-aligned turns, mirrored and zero scales: where a product's terms
    // cancel to a zero whose sign only the exact order of the sums decides.
    const Pose fixed[] = {
        {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {{-0.0f, 0, -0.0f}, {1, 0, 0, 0}, {1, 1, 1}},
        {{1, -0.0f, 2}, Math::Euler({0, 90, 0}), {1, 1, 1}},
        {{-3, 0, 0}, Math::Euler({0, 180, 0}), {-1, 1, 1}},
        {{0, 5, -0.0f}, Quaternion(0, -0.0f, 1, 0), {1, -1, -0.0f}},
        {{1e-30f, -1e30f, 7}, Math::Euler({90, 0, 90}), {1e-3f, 1e3f, 0}},
        {{0.1f, 0.2f, 0.3f}, Quaternion(-0.0f, 0, 0, 1), {2, 2, 2}},
    };
    std::vector<Pose> poses(std::begin(fixed), std::end(fixed));
    for (int i = 0; i < 40; ++i)
        poses.push_back(randomPose());

    GameObject* root = NewObject("Root");
    GameObject* middle = NewObject("Middle", &root->GetTransform());
    GameObject* leaf = NewObject("Leaf", &middle->GetTransform());
    Transform* chain[3] = {&root->GetTransform(), &middle->GetTransform(), &leaf->GetTransform()};
    for (size_t i = 0; i < poses.size(); ++i) {
        Matrix4 parentMatrix(1.0f);
        Quaternion parentRotation(1, 0, 0, 0);
        for (size_t level = 0; level < 3; ++level) {
            const Pose& pose = poses[(i + level * 11) % poses.size()];
            Transform& t = *chain[level];
            t.SetLocalPosition(pose.position);
            t.SetLocalRotation(pose.rotation);
            t.SetLocalScale(pose.scale);
            Matrix4 expected =
                level == 0 ? GlmLocal({t.LocalPosition(), t.LocalRotation(), pose.scale})
                           : parentMatrix * GlmLocal({t.LocalPosition(), t.LocalRotation(), pose.scale});
            Quaternion expectedRotation =
                level == 0 ? t.LocalRotation() : glm::normalize(parentRotation * t.LocalRotation());
            EXPECT_TRUE(SameBits(t.LocalToWorldMatrix(), expected)) << "pose " << i << ", level " << level;
            EXPECT_TRUE(SameBits(t.Position(), Vector3(expected[3]))) << "pose " << i << ", level " << level;
            EXPECT_TRUE(SameBits(t.Rotation(), expectedRotation)) << "pose " << i << ", level " << level;
            parentMatrix = expected;
            parentRotation = expectedRotation;
        }
    }
}

TEST_F(TransformTest, EveryWriteMovesTheVersionsAndOnlyChangesAreWorkedOutAgain) {
    GameObject* parent = NewObject("Parent");
    GameObject* child = NewObject("Child", &parent->GetTransform());
    Transform& p = parent->GetTransform();
    Transform& c = child->GetTransform();
    p.SetPosition({1, 2, 3});
    c.SetLocalPosition({0, 1, 0});
    c.SetLocalEulerAngles({0, 30, 0});
    Vector3 before = c.Position();

    struct Case {
        const char* write;
        void (*make)(Transform& parent, Transform& child);
        Vector3 childAt;  // where the child stands after the write
    };
    const Case cases[] = {
        {"parent to where it is", [](Transform& t, Transform&) { t.SetLocalPosition(t.LocalPosition()); },
         before},
        {"parent's turn as it is", [](Transform& t, Transform&) { t.SetLocalRotation(t.LocalRotation()); },
         before},
        {"parent's scale as it is", [](Transform& t, Transform&) { t.SetLocalScale(t.LocalScale()); },
         before},
        {"parent's world pose as it is",
         [](Transform& t, Transform&) { t.SetPositionAndRotation(t.Position(), t.Rotation()); }, before},
        {"child to where it is", [](Transform&, Transform& t) { t.SetLocalPosition(t.LocalPosition()); },
         before},
        {"parent moved",
         [](Transform& t, Transform&) {
             t.SetPosition({1, 5, 3});
         },
         before + Vector3(0, 3, 0)},
        {"parent moved back after a same-pose write",
         [](Transform& t, Transform&) {
             t.SetLocalPosition(t.LocalPosition());
             t.SetPosition({1, 2, 3});
         },
         before},
        {"parent scaled",
         [](Transform& t, Transform&) {
             t.SetLocalScale({2, 2, 2});
         },
         Vector3(1, 2, 3) + 2.0f * (before - Vector3(1, 2, 3))},
        {"parent turned half round",
         [](Transform& t, Transform&) {
             t.SetPositionAndRotation({1, 2, 3}, Math::Euler({0, 180, 0}));
         },
         {1, 4, 3}},
        {"child turned",
         [](Transform&, Transform& t) {
             t.SetLocalEulerAngles({0, 90, 0});
         },
         {1, 4, 3}},
        {"parent moved after the turns",
         [](Transform& t, Transform&) {
             t.SetPosition({0, 2, 3});
         },
         {0, 4, 3}},
    };
    for (const Case& k : cases) {
        uint64_t parentVersion = p.WorldVersion(), childVersion = c.WorldVersion();
        k.make(p, c);
        EXPECT_NE(c.WorldVersion(), childVersion) << k.write << ": physics sees every write";
        if (std::string(k.write).rfind("child", 0) != 0) {
            EXPECT_NE(p.WorldVersion(), parentVersion) << k.write;
        }
        Vector3 at = c.Position();
        EXPECT_NEAR(at.x, k.childAt.x, 1e-5f) << k.write;
        EXPECT_NEAR(at.y, k.childAt.y, 1e-5f) << k.write;
        EXPECT_NEAR(at.z, k.childAt.z, 1e-5f) << k.write;
        // What is cached is what working it out from scratch gives, for the written transform and
        // for the one under it.
        EXPECT_TRUE(SameBits(p.LocalToWorldMatrix(),
                             GlmLocal({p.LocalPosition(), p.LocalRotation(), p.LocalScale()})))
            << k.write;
        Matrix4 fresh =
            p.LocalToWorldMatrix() * GlmLocal({c.LocalPosition(), c.LocalRotation(), c.LocalScale()});
        EXPECT_TRUE(SameBits(c.LocalToWorldMatrix(), fresh)) << k.write;
        EXPECT_TRUE(SameBits(c.Rotation(), glm::normalize(p.Rotation() * c.LocalRotation()))) << k.write;
        // So is the inverse a world point is taken back through, kept from the write before.
        const Vector3 point{0.3f, -7, 2};
        for (const Transform* t : {&p, &c}) {
            Vector3 expected(glm::inverse(t->LocalToWorldMatrix()) * Vector4(point, 1));
            EXPECT_TRUE(SameBits(t->InverseTransformPoint(point), expected)) << k.write;
        }
    }
}

}  // namespace

// A write gives the written transform and each one under it a version of its own, in the order of
// the tree (the written one, then each child before the next child's subtree), all newer than any
// before and none newer than LatestWorldVersion: the physics push relies on both.
TEST_F(TransformTest, AWriteGivesEveryTransformUnderItANewVersionInTreeOrder) {
    GameObject* root = NewObject("Root");
    GameObject* leaf = NewObject("Leaf", &root->GetTransform());
    GameObject* branch = NewObject("Branch", &root->GetTransform());
    GameObject* twig = NewObject("Twig", &branch->GetTransform());
    GameObject* knot = NewObject("Knot", &branch->GetTransform());
    GameObject* bud = NewObject("Bud", &knot->GetTransform());
    GameObject* last = NewObject("Last", &root->GetTransform());
    std::vector<GameObject*> treeOrder{root, leaf, branch, twig, knot, bud, last};
    struct Write {
        const char* name;
        void (*make)(Transform&);
    };
    const Write writes[] = {
        {"move",
         [](Transform& t) {
             t.SetLocalPosition({1, 2, 3});
         }},
        {"same move",
         [](Transform& t) {
             t.SetLocalPosition({1, 2, 3});
         }},
        {"turn", [](Transform& t) { t.SetLocalRotation(Math::Euler(0, 30, 0)); }},
        {"pose",
         [](Transform& t) {
             t.SetPositionAndRotation({4, 0, 1}, Math::Euler(10, 0, 0));
         }},
    };
    for (const Write& write : writes) {
        for (size_t from : {size_t{0}, size_t{2}}) {  // the root, or the branch in the middle
            SCOPED_TRACE(std::string(write.name) + (from == 0 ? " of the root" : " of the branch"));
            uint64_t before = Transform::LatestWorldVersion();
            std::vector<uint64_t> untouched;
            for (size_t i = 0; i < treeOrder.size(); ++i)
                untouched.push_back(treeOrder[i]->GetTransform().WorldVersion());
            write.make(treeOrder[from]->GetTransform());
            size_t end = from == 0 ? treeOrder.size() : 6;  // the branch's subtree ends at the bud
            uint64_t previous = before;
            for (size_t i = 0; i < treeOrder.size(); ++i) {
                uint64_t version = treeOrder[i]->GetTransform().WorldVersion();
                if (i < from || i >= end) {
                    EXPECT_EQ(version, untouched[i]) << treeOrder[i]->Name();
                    continue;
                }
                EXPECT_GT(version, previous) << treeOrder[i]->Name();
                previous = version;
            }
            EXPECT_EQ(Transform::LatestWorldVersion(), previous);
        }
    }
}
