// Joints on the real Bullet world: fixed joints to the world and to a body, breaking (including a
// break force of 0 at the next step), and the ragdoll joint's cone.

#include <gtest/gtest.h>

#include "case_name.h"
#include "physics_fixture.h"

namespace {

TEST_F(PhysicsTest, AFixedJointWithoutAConnectedBodyHoldsItsBodyInTheAir) {
    GameObject* lamp = BodyBox("Lamp", {0, 5, 0});
    lamp->AddComponent<FixedJoint>();
    Steps(60);
    EXPECT_NEAR(lamp->GetTransform().Position().y, 5.0f, 0.02f);
}

TEST_F(PhysicsTest, AFixedJointKeepsTwoBodiesInTheirRelativePose) {
    GameObject* anchor = BodyBox("Anchor", {0, 5, 0});
    Body(anchor)->SetIsKinematic(true);
    GameObject* weight = BodyBox("Weight", {1.5f, 5, 0});
    weight->AddComponent<FixedJoint>()->SetConnectedBody(Body(anchor));
    Steps(10);
    for (int i = 1; i <= 30; ++i) {  // carry the anchor along z
        anchor->GetTransform().SetPosition({0, 5, 0.05f * static_cast<float>(i)});
        Steps(1);
    }
    Steps(10);
    Vector3 offset = weight->GetTransform().Position() - anchor->GetTransform().Position();
    EXPECT_NEAR(offset.x, 1.5f, 0.05f);
    EXPECT_NEAR(offset.y, 0.0f, 0.05f);
    EXPECT_NEAR(offset.z, 0.0f, 0.05f);
}

// A kinematic anchor whose only collider is a trigger meets nothing itself, but a joint to a
// dynamic body reads its speed as it is carried: the weight follows it just as it follows a solid
// anchor carried the same way beside it.
TEST_F(PhysicsTest, AJointCarriesItsWeightAlikeFromASolidAndFromATriggerOnlyAnchor) {
    GameObject* anchors[2];
    GameObject* weights[2];
    for (int k = 0; k < 2; ++k) {
        float x = 10.0f * static_cast<float>(k);
        anchors[k] = BodyBox(k ? "TriggerAnchor" : "SolidAnchor", {x, 5, 0});
        Body(anchors[k])->SetIsKinematic(true);
        anchors[k]->GetComponent<BoxCollider>()->SetIsTrigger(k == 1);
        weights[k] = BodyBox("Weight", {x + 1.5f, 5, 0});
        weights[k]->AddComponent<FixedJoint>()->SetConnectedBody(Body(anchors[k]));
    }
    Steps(10);
    for (int i = 1; i <= 30; ++i) {
        for (int k = 0; k < 2; ++k)
            anchors[k]->GetTransform().SetPosition(
                {10.0f * static_cast<float>(k), 5, 0.05f * static_cast<float>(i)});
        Steps(1);
        Vector3 solid = weights[0]->GetTransform().Position() - anchors[0]->GetTransform().Position();
        Vector3 trigger = weights[1]->GetTransform().Position() - anchors[1]->GetTransform().Position();
        EXPECT_NEAR(Math::Distance(solid, trigger), 0.0f, 1e-4f) << "step " << i;
    }
}

TEST_F(PhysicsTest, ABreakForceOfZeroBreaksTheJointAtTheNextStep) {
    Floor();
    GameObject* item = BodyBox("Item", {0, 3, 0});
    auto* joint = item->AddComponent<FixedJoint>();
    Ref<FixedJoint> ref(joint);
    Steps(20);
    ASSERT_NEAR(item->GetTransform().Position().y, 3.0f, 0.02f);

    joint->SetConnectedBody(nullptr);
    joint->SetBreakForce(0);
    Steps(1);
    EXPECT_FALSE(ref);  // broken in that step and removed at the end of the frame
    Steps(60);
    EXPECT_NEAR(item->GetTransform().Position().y, 0.5f, 0.05f);
}

struct BreakCase {
    const char* name;
    float breakForce;
    bool breaks;
};

class JointBreakTest : public PhysicsTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(JointBreakTest, AJointBreaksWhenHoldingTheLoadNeedsMoreThanItsBreakForce) {
    GameObject* weight = BodyBox("Weight", {0, 5, 0}, {1, 1, 1}, 2);  // needs about 19.6 N
    auto* joint = weight->AddComponent<FixedJoint>();
    joint->SetBreakForce(GetParam().breakForce);
    Ref<FixedJoint> ref(joint);
    Steps(30);
    EXPECT_EQ(!ref, GetParam().breaks);
    if (GetParam().breaks) {
        EXPECT_LT(weight->GetTransform().Position().y, 4.5f);
    } else {
        EXPECT_NEAR(weight->GetTransform().Position().y, 5.0f, 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(Forces, JointBreakTest,
                         ::testing::Values(BreakCase{"Weak", 5, true}, BreakCase{"Strong", 500, false},
                                           BreakCase{"Unbreakable", Joint::UNBREAKABLE, false}),
                         CaseName());

TEST_F(PhysicsTest, AJointFollowsItsBodyWhenTheBodyIsReplaced) {
    GameObject* item = BodyBox("Item", {0, 4, 0});
    item->AddComponent<FixedJoint>();
    Steps(5);
    Destroy(Body(item));
    Steps(1);
    item->AddComponent<Rigidbody>();
    Steps(30);
    EXPECT_NEAR(item->GetTransform().Position().y, 4.0f, 0.02f);  // the new body is held too
}

struct SwingCase {
    const char* name;
    float swingLimit;
    bool expectWithin;
};

class ConeTest : public PhysicsTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(ConeTest, ARagdollJointHoldsTheBoneAtItsAnchorInsideTheCone) {
    // An upper bone held still; a lower bone hanging from its bottom end, kicked sideways.
    GameObject* upper = NewObject("Upper");
    upper->GetTransform().SetPosition({0, 5, 0});
    upper->AddComponent<CapsuleCollider>()->SetHeight(1);
    upper->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* lower = NewObject("Lower");
    lower->GetTransform().SetPosition({0, 4, 0});
    auto* capsule = lower->AddComponent<CapsuleCollider>();
    capsule->SetHeight(1);
    capsule->SetRadius(0.2f);
    Rigidbody* lowerBody = lower->AddComponent<Rigidbody>();
    auto* joint = lower->AddComponent<CharacterJoint>();
    joint->SetConnectedBody(upper->GetComponent<Rigidbody>());
    // The joint sits at the lower bone's top end; the twist axis runs along the bone.
    joint->SetAnchor({0, 0.5f, 0});
    joint->SetAxes({0, 1, 0}, {1, 0, 0});
    joint->SetLimits(10, GetParam().swingLimit, GetParam().swingLimit);
    Steps(2);
    lowerBody->SetVelocity({6, 0, 0});

    float widest = 0;
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        widest = std::max(widest, Math::Angle(lower->GetTransform().Up(), Math::UP));
        EXPECT_LT(Math::Distance(lower->GetTransform().TransformPoint(joint->Anchor()), {0, 4.5f, 0}), 0.05f);
    }
    if (GetParam().expectWithin) {
        // Bullet enforces the cone from the step after the bone crosses it, so a fast swing
        // overshoots by up to one step's turn (about 14 degrees at this speed).
        EXPECT_LT(widest, GetParam().swingLimit + 12.0f);
    } else {
        EXPECT_GT(widest, 40.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cones, ConeTest,
                         ::testing::Values(SwingCase{"Narrow", 20, true}, SwingCase{"Wide", 170, false}),
                         CaseName());

}  // namespace

namespace {

TEST_F(PhysicsTest, ARagdollJointRestsWhileBothBonesAreKinematicAndHoldsOnceOneIsFree) {
    GameObject* upper = BodyBox("Upper", {0, 5, 0}, {0.3f, 1, 0.3f});
    Body(upper)->SetIsKinematic(true);
    GameObject* lower = BodyBox("Lower", {0, 4, 0}, {0.3f, 1, 0.3f});
    Body(lower)->SetIsKinematic(true);
    auto* joint = lower->AddComponent<CharacterJoint>();
    joint->SetConnectedBody(Body(upper));
    joint->SetAnchor({0, 0.5f, 0});
    Ref<CharacterJoint> ref(joint);
    Steps(10);
    // Animated apart while kinematic: nothing breaks, nothing is solved.
    lower->GetTransform().SetPosition({0, 3, 0});
    joint->SetBreakForce(1);
    Steps(10);
    EXPECT_TRUE(ref);
    lower->GetTransform().SetPosition({0, 4, 0});
    joint->SetBreakForce(Joint::UNBREAKABLE);
    Steps(1);
    Body(lower)->SetIsKinematic(false);  // the bone goes limp: the joint holds it at the upper bone
    Steps(60);
    EXPECT_TRUE(ref);
    EXPECT_LT(Math::Distance(lower->GetTransform().TransformPoint({0, 0.5f, 0}), {0, 4.5f, 0}), 0.05f);
}

}  // namespace
