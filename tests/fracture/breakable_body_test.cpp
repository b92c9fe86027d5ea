/*
 * Checks that a breakable object has its pieces cut before the break, keeps them inactive, and
 * swaps them for the whole on Shatter. MakeCrate builds a prepared box, and the tests then run the
 * physics and compare piece positions before and after. The pieces belong to the breakable object
 * and go away with it.
 */
#include <gtest/gtest.h>

#include "engine/core/log_capture.h"
#include "engine_fixture.h"
#include "platform/fracture.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace {

class BreakableBodyTest : public EngineFixture {
protected:
    /// A 1×1×1 crate at `position`, held still as the game holds an unbroken item.
    BreakableBody* MakeCrate(const Vector3& position) {
        GameObject* crate = NewObject("Crate");
        crate->GetTransform().SetPosition(position);
        auto* renderer = crate->AddComponent<MeshRenderer>();
        // The mesh is set before Prepare, because the pieces are cut from it.
        renderer->SetMesh(Mesh::Primitive("Box"));
        auto* breakable = crate->AddComponent<BreakableBody>();
        breakable->Prepare();
        // Kinematic and without gravity, the crate hangs where it is put. The pieces do not take
        // this over, as they fall after the break.
        breakable->Body()->SetIsKinematic(true);
        breakable->Body()->SetUseGravity(false);
        breakable->GetCollider()->SetIsTrigger(true);
        return breakable;
    }
};

TEST_F(BreakableBodyTest, FragmentsWaitInactiveUntilTheShatter) {
    BreakableBody* crate = MakeCrate({0, 5, 0});
    ASSERT_EQ(crate->Fragments().size(), 8u);
    for (const Ref<GameObject>& piece : crate->Fragments()) {
        ASSERT_TRUE(piece);
        EXPECT_FALSE(piece->ActiveSelf());
    }
    // A free body would drop more than a unit in this half second, so the tight tolerance shows
    // that the crate is really held.
    RunSeconds(0.5);
    EXPECT_NEAR(crate->GetTransform().Position().y, 5.0f, 1e-4f) << "the unbroken body stays put";
}

TEST_F(BreakableBodyTest, ShatteredFragmentsFallUnderGravity) {
    BreakableBody* crate = MakeCrate({0, 5, 0});
    RunFrames(1);
    crate->Shatter();
    EXPECT_FALSE(crate->GetComponent<MeshRenderer>()->IsEnabled()) << "the pieces replace the whole";
    EXPECT_FALSE(crate->GetCollider()->IsEnabled());

    std::vector<Vector3> start;
    for (const Ref<GameObject>& piece : crate->Fragments()) {
        ASSERT_TRUE(piece->ActiveInHierarchy());
        Vector3 p = piece->GetTransform().Position();
        // Every piece starts inside the crate, whose half size is 0.5 around a centre at height 5.
        EXPECT_LE(std::fabs(p.x), 0.5f);
        EXPECT_LE(std::fabs(p.y - 5), 0.5f);
        EXPECT_LE(std::fabs(p.z), 0.5f);
        start.push_back(p);
    }
    RunSeconds(0.6);
    float g = -Physics::Gravity().y;
    for (size_t i = 0; i < start.size(); ++i) {
        Transform& piece = crate->Fragments()[i]->GetTransform();
        // Free fall takes 0.5·g·t² ≈ 1.77; the outward push (1.5 units/s) may lift a piece by 0.9.
        EXPECT_LT(piece.Position().y, start[i].y - 0.5f * g * 0.36f + 0.95f) << "fragment " << i;
        // Gravity alone gives about -5.9 after 0.6 seconds. A piece pushed straight up at 1.5
        // still falls at about 4.4, clearly past the limit.
        EXPECT_LT(crate->Fragments()[i]->GetComponent<Rigidbody>()->Velocity().y, -3.0f) << "fragment " << i;
        Vector3 sideways = piece.Position() - start[i];
        // The fall is taken out so that only the outward push is measured.
        sideways.y = 0;
        EXPECT_GT(Math::Length(sideways), 0.05f) << "fragment " << i << " flies apart";
    }
}

TEST_F(BreakableBodyTest, SecondShatterChangesNothing) {
    BreakableBody* crate = MakeCrate({0, 5, 0});
    crate->Shatter();
    // The pieces have to move away first: a second break that put them back at their start would
    // then show. No frame runs after it, so the positions can be compared exactly.
    RunSeconds(0.2);
    Vector3 before = crate->Fragments()[0]->GetTransform().Position();
    crate->Shatter();
    EXPECT_EQ(crate->Fragments()[0]->GetTransform().Position(), before);
}

TEST_F(BreakableBodyTest, BodyWithoutAMeshIsReportedAndDoesNotBreak) {
    LogCapture::Clear();
    auto* breakable = NewObject("Ghost")->AddComponent<BreakableBody>();
    // Shatter is called without Prepare. It logs one line and makes no pieces, while the body and
    // the collider exist all the same.
    breakable->Shatter();
    EXPECT_TRUE(breakable->Fragments().empty());
    EXPECT_EQ(LogCapture::Count("BreakableBody on 'Ghost'"), 1);
    EXPECT_NE(breakable->Body(), nullptr) << "the game holds the body still before the break";
    EXPECT_NE(breakable->GetCollider(), nullptr);
}

TEST_F(BreakableBodyTest, DestroyedBodyTakesItsFragments) {
    BreakableBody* crate = MakeCrate({0, 5, 0});
    // The reference is taken before the destruction, since the crate pointer must not be used
    // after it. It turns false once the piece is gone.
    Ref<GameObject> piece = crate->Fragments()[0];
    Destroy(&crate->GetGameObject());
    RunFrames(2);
    EXPECT_FALSE(piece);
}

}  // namespace
