/*
 * Runs the four item kinds through one routine: drop, land, get carried, let go. The passes share
 * one character and one level, so each puts the character back at the start and clears its item
 * away.
 */
#include <gtest/gtest.h>

#include "flow/constants.h"
#include "platform/fracture.h"
#include "player_fixture.h"

namespace {

using Items::Item;
using Items::ItemPhysics;

TEST_F(PlayerFixture, EveryShippedItemKindLandsHeavyAndCanBeCarried) {
    StartRun();
    struct Case {
        const char* kind;
        int id;
        float divisor;
        bool breakable;
    };
    // The heavy block stands out by its divisor, 2 against 1, and not by its mass, which is 100
    // for all four once landed.
    const Case cases[] = {
        {"ItemCrate", 1, 1, false},
        {"ItemBarrel", 2, 1, false},
        {"ItemHeavyBlock", 3, 2, false},
        {"ItemVase", 4, 1, true},
    };
    for (const Case& c : cases) {
        // Placed 2 m up so that the landing itself is part of the test.
        Item* item = PlaceItem(c.kind, {0, 2, 1.7f});
        ItemPhysics& physics = *item->GetGameObject().GetComponent<ItemPhysics>();
        EXPECT_EQ(item->GetId(), c.id) << c.kind;
        EXPECT_EQ(item->GetGameObject().Layer(), Constants::Layers::DYNAMIC_OBJECT) << c.kind;
        EXPECT_EQ(item->IsFracturable, c.breakable) << c.kind;
        EXPECT_FLOAT_EQ(physics.GetWeightSpeedDecreaser(), c.divisor) << c.kind;
        EXPECT_FALSE(physics.LineCasters().empty()) << c.kind;
        RunSeconds(1.0);
        EXPECT_TRUE(physics.IsFirstFloorColided()) << c.kind;
        EXPECT_FLOAT_EQ(physics.Rb()->Mass(), 100.0f) << c.kind;
        if (c.breakable) {
            // Whole and inert until it breaks: its breakable shell rides along without simulating.
            BreakableBody& shell = *item->GetGameObject().GetComponentInChildren<BreakableBody>();
            EXPECT_TRUE(shell.IsPrepared());
            EXPECT_FALSE(shell.IsShattered());
            EXPECT_TRUE(shell.Body()->IsKinematic());
            EXPECT_TRUE(shell.GetCollider()->IsTrigger());
            EXPECT_NEAR(Math::Distance(shell.GetTransform().Position(), item->GetTransform().Position()),
                        0.0f, 1e-3f);
        }
        // The previous pass walked the character north, so it goes back to the origin, facing the
        // item again.
        PlayerTransform().SetPosition({0, 0.5f, 0});
        PlayerTransform().SetRotation(Math::IDENTITY);
        Stick(0, 1);
        for (int i = 0; i < 120 && !Movement().IsGrabbing(); ++i)
            RunFrames(1);
        EXPECT_TRUE(Movement().IsGrabbing()) << c.kind;
        // Lets go before the item is switched off, so the next pass begins with free hands.
        Movement().ResetGrab();
        ReleaseStick();
        item->GetGameObject().SetActive(false);
        RunFrames(2);
    }
}

}  // namespace
