// A step's outcome and a query's answer do not depend on when or how often moved transforms were
// handed to Bullet: a pile pushed by kinematic bodies ends bit for bit the same whether the pushers'
// moves go over in one piece per step or in many with queries between them, and equally near hits
// and overlaps come in the order the colliders were made, wherever they sit in the broadphase.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics_fixture.h"

namespace {

struct Pose {
    Vector3 position;
    Quaternion rotation;
    bool sleeping = false;
};

bool SameBits(const Pose& a, const Pose& b) {
    return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0 && a.sleeping == b.sleeping;
}

class StepOrderTest : public PhysicsTest {
protected:
    static constexpr int STEPS = 400;  // long enough for the pile to settle and parts of it to sleep

    // Two kinematic pushers sweep through a pile of crates on a floor; with `pieces` > 1 each
    // pusher's move of a step is made in that many pieces, each handed over with a ray and an
    // overlap query between them.
    std::vector<Pose> RunPile(int pieces) {
        Floor();
        std::vector<Rigidbody*> crates;
        for (int layer = 0; layer < 4; ++layer) {
            for (int i = 0; i < 5; ++i) {
                Vector3 at{i * 1.05f - 2.1f + 0.13f * layer, 0.5f + layer * 1.01f, 0.07f * (i % 3)};
                crates.push_back(Body(BodyBox("Crate", at)));
            }
        }
        GameObject* ball = NewObject("Ball");
        ball->GetTransform().SetPosition({0.3f, 6, 0.2f});
        ball->AddComponent<SphereCollider>()->SetRadius(0.4f);
        crates.push_back(ball->AddComponent<Rigidbody>());

        GameObject* pushers[2] = {BodyBox("Pusher", {-6, 0.6f, 0.3f}, {0.6f, 1.2f, 3}),
                                  BodyBox("Sweeper", {0, 1.5f, -3}, {0.4f, 0.4f, 0.4f})};
        for (GameObject* pusher : pushers)
            Body(pusher)->SetIsKinematic(true);

        std::vector<Pose> poses;
        RaycastHit hit;
        std::vector<Collider*> found;
        for (int step = 0; step < STEPS; ++step) {
            float t = step * 0.02f;
            Vector3 targets[2] = {{-6 + std::min(t, 4.0f) * 2.5f, 0.6f, 0.3f},
                                  {2.5f * std::sin(t * 1.7f), 1.5f, -1.2f + 1.5f * std::cos(t * 1.3f)}};
            for (int k = 0; k < 2; ++k) {
                Transform& transform = pushers[k]->GetTransform();
                Vector3 from = transform.Position();
                for (int piece = 1; piece <= pieces; ++piece) {
                    transform.SetPosition(from + (targets[k] - from) * (float(piece) / float(pieces)));
                    if (piece < pieces) {
                        Physics::Raycast(from + Vector3{0, 3, 0}, {0, -1, 0}, hit, 10);
                        Physics::OverlapSphere(transform.Position(), 1.5f, found);
                    }
                }
            }
            Steps(1);
        }
        for (Rigidbody* crate : crates) {
            const Transform& transform = crate->GetTransform();
            poses.push_back({transform.Position(), transform.Rotation(), crate->IsSleeping()});
        }
        return poses;
    }

    // A fresh engine, so both runs start from the same empty world.
    void Restart() {
        TearDown();
        SetUp();
    }
};

TEST_F(StepOrderTest, APileEndsTheSameHoweverOftenItsPushersAreHandedOver) {
    std::vector<Pose> once = RunPile(1);
    int sleeping = 0;
    for (const Pose& pose : once)
        sleeping += pose.sleeping ? 1 : 0;
    for (int pieces : {2, 5}) {
        Restart();
        std::vector<Pose> split = RunPile(pieces);
        ASSERT_EQ(split.size(), once.size());
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_TRUE(SameBits(once[i], split[i]))
                << "body " << i << " with " << pieces << " pieces a step: (" << split[i].position.x << ", "
                << split[i].position.y << ", " << split[i].position.z << ") instead of ("
                << once[i].position.x << ", " << once[i].position.y << ", " << once[i].position.z << ")";
        }
    }
    // The pile was really pushed about: crates left their columns, and some came to rest.
    float spread = 0;
    for (const Pose& pose : once)
        spread = std::max(spread, std::abs(pose.position.x));
    EXPECT_GT(spread, 3.0f);
    EXPECT_GT(sleeping, 0);
}

// Two floor slabs whose tops are level and overlap: a ray down where both are is equally near to
// each. Each slab is moved into place after the other was made, in both orders, so the broadphase
// holds them differently.
TEST_F(PhysicsTest, EquallyNearHitsAndOverlapsComeInTheOrderTheCollidersWereMade) {
    for (bool secondMovesLast : {false, true}) {
        SCOPED_TRACE(secondMovesLast ? "second slab moved last" : "first slab moved last");
        GameObject* first = StaticBox("First", {50, 0, 50}, {4, 1, 4});
        GameObject* second = StaticBox("Second", {-50, 0, -50}, {4, 1, 4});
        GameObject* moves[2] = {first, second};
        if (!secondMovesLast)
            std::swap(moves[0], moves[1]);
        moves[0]->GetTransform().SetPosition({1, -0.5f, 0});
        Steps(1);
        moves[1]->GetTransform().SetPosition({-1, -0.5f, 0});
        Steps(1);

        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0.5f, 3, 0.2f}, {0, -1, 0}, hit, 10));
        EXPECT_EQ(&hit.collider->GetGameObject(), first);
        std::vector<RaycastHit> hits;
        Physics::RaycastAll({0.5f, 3, 0.2f}, {0, -1, 0}, hits, 10);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].distance, hits[1].distance);
        EXPECT_EQ(&hits[0].collider->GetGameObject(), first);
        std::vector<Collider*> found;
        Physics::OverlapSphere({0, 0, 0}, 1, found);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(&found[0]->GetGameObject(), first);
        Physics::OverlapBox({0, 0, 0}, {1, 1, 1}, found);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(&found[0]->GetGameObject(), first);
        Destroy(first);
        Destroy(second);
        Steps(1);
    }
}

}  // namespace
