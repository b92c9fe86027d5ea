/*
 * Walks navigation agents over meshes baked from box colliders and checks where they go, stop and
 * stay. A typical test places colliders and agents, runs a frame so that the mesh is baked and the
 * agents are set on it, gives a destination and then runs more frames. Later tests change the
 * floor or the scene to see that the mesh follows. The last one compares two engine runs position
 * by position, so it depends on the simulation being repeatable.
 */
#include <gtest/gtest.h>

#include "engine/navigation/navigation_module.h"
#include "engine_fixture.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace {

/// A square walkable floor `size` across, its top at y = 0.
GameObject* MakeFloor(float size) {
    GameObject* floor = GameObject::Create("Floor");
    // The box is 1 high, so a centre at -0.5 puts its top at 0.
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    auto* box = floor->AddComponent<BoxCollider>();
    box->SetSize({size, 1, size});
    // The obstacles and walls in these tests leave this mark out, which is what makes them block
    // the way instead of adding floor.
    box->SetWalkable(true);
    return floor;
}

/// A 20×20 walkable floor (top at y = 0) with a 2×2×8 box standing across the middle, between
/// the agent's start on the left and its destination on the right.
class NavigationTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        MakeFloor(20);
        GameObject* obstacle = NewObject("Obstacle");
        obstacle->GetTransform().SetPosition({0, 1, 0});
        obstacle->AddComponent<BoxCollider>()->SetSize({2, 2, 8});
    }

    // Only creates the agent. Callers run a frame before giving it a destination, so that there is
    // a mesh and the agent stands on it.
    NavMeshAgent* MakeAgent(const Vector3& position) {
        GameObject* bot = NewObject("Bot");
        bot->GetTransform().SetPosition(position);
        auto* agent = bot->AddComponent<NavMeshAgent>();
        agent->SetRadius(0.4f);
        return agent;
    }

    // Half the obstacle's size, 2 / 2 and 8 / 2, around the origin. It tests the agent's centre
    // and takes no account of its radius, so brushing along a side does not count.
    static bool InsideObstacle(const Vector3& p) { return std::fabs(p.x) < 1.0f && std::fabs(p.z) < 4.0f; }

    const Vector3 START{-6, 0, 0};
    const Vector3 GOAL{6, 0, 0};
};

class StoppingDistanceTest : public NavigationTest, public ::testing::WithParamInterface<float> {};

TEST_P(StoppingDistanceTest, WalksAroundTheObstacleAndStopsWithinStoppingDistance) {
    NavMeshAgent* agent = MakeAgent(START);
    agent->SetSpeed(3);
    agent->SetStoppingDistance(GetParam());
    RunFrames(1);
    ASSERT_TRUE(NavMesh::IsBuilt());
    ASSERT_TRUE(agent->IsOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(GOAL));

    Transform& body = agent->GetTransform();
    bool facedTheWay = false;
    // Going round a corner of the box takes at least about 6.4 + 2 + 6.4 = 14.8 units, some 5 s at
    // speed 3. At 60 frames a second the loop lasts 12 s, which leaves time to arrive and settle.
    for (int frame = 0; frame < 60 * 12; ++frame) {
        RunFrames(1);
        ASSERT_FALSE(InsideObstacle(body.Position())) << "walked through the obstacle at frame " << frame;
        Vector3 v = agent->Velocity();
        v.y = 0;
        // Facing is judged only near full speed, because the heading of a slow agent says little.
        // A dot product above 0.95 means within about 18 degrees, and one such frame is enough.
        if (Math::Length(v) > 2.5f && Math::Dot(body.Forward(), Math::Normalized(v)) > 0.95f)
            facedTheWay = true;
    }
    // Measured to the destination on the mesh, which lies a little above the collider's top.
    EXPECT_NEAR(Math::Distance(agent->Destination(), GOAL), 0.0f, 0.1f);
    float left = Math::Distance(body.Position(), agent->Destination());
    // For a stopping distance of 2 the agent must rest between 1.75 and 2.05 from the destination.
    // For 0 the lower bound is negative, so only the upper one tests anything.
    EXPECT_LE(left, GetParam() + 0.05f);
    EXPECT_GE(left, GetParam() - 0.25f) << "the agent should stop at its stopping distance, not walk on";
    EXPECT_TRUE(facedTheWay) << "the agent turns toward the way it goes";

    Vector3 rest = body.Position();
    RunSeconds(1);
    EXPECT_NEAR(Math::Distance(body.Position(), rest), 0.0f, 1e-3f) << "arrived agents stand still";
    // Arriving does not drop the path, whereas ResetPath does.
    EXPECT_TRUE(agent->HasPath());
}

INSTANTIATE_TEST_SUITE_P(Distances, StoppingDistanceTest, ::testing::Values(0.0f, 0.5f, 2.0f));

TEST_F(NavigationTest, ResetPathStopsTheAgentWhereItIs) {
    NavMeshAgent* agent = MakeAgent(START);
    RunFrames(1);
    ASSERT_TRUE(agent->SetDestination(GOAL));
    RunSeconds(1);
    Vector3 moved = agent->GetTransform().Position();
    // Makes sure the agent was really walking, or the checks for standing still would prove
    // nothing.
    ASSERT_GT(Math::Distance(moved, START), 1.0f);

    agent->ResetPath();
    EXPECT_FALSE(agent->HasPath());
    // The remaining distance is also 0 without a path, so on its own it does not tell that an
    // agent has arrived.
    EXPECT_FLOAT_EQ(agent->RemainingDistance(), 0);
    RunSeconds(1);
    EXPECT_NEAR(Math::Distance(agent->GetTransform().Position(), moved), 0.0f, 0.05f);
    EXPECT_NEAR(Math::Length(agent->Velocity()), 0.0f, 1e-3f);
}

TEST_F(NavigationTest, DisabledAgentDoesNotMove) {
    NavMeshAgent* agent = MakeAgent(START);
    RunFrames(1);
    // Read after the first frame, since being set on the mesh may already have shifted the agent.
    Vector3 placed = agent->GetTransform().Position();
    agent->SetEnabled(false);
    // A disabled agent refuses the destination instead of keeping it for later.
    EXPECT_FALSE(agent->SetDestination(GOAL));
    EXPECT_FALSE(agent->IsOnNavMesh());
    RunSeconds(2);
    EXPECT_EQ(agent->GetTransform().Position(), placed);
}

TEST_F(NavigationTest, AgentDisabledMidWalkStaysWhereItWas) {
    NavMeshAgent* agent = MakeAgent(START);
    RunFrames(1);
    ASSERT_TRUE(agent->SetDestination(GOAL));
    RunSeconds(0.5);
    agent->SetEnabled(false);
    Vector3 held = agent->GetTransform().Position();
    RunSeconds(2);
    // Compared exactly: once disabled, the agent may not drift even by a rounding error.
    EXPECT_EQ(agent->GetTransform().Position(), held);
}

TEST_F(NavigationTest, EnabledAgentSnapsOntoTheMesh) {
    // Starts 1.5 above the floor and clear of the obstacle. The snap must go straight down, so x
    // and z are held tighter than y, which allows for the mesh lying slightly off the collider.
    NavMeshAgent* agent = MakeAgent({3, 1.5f, 3});
    RunFrames(1);
    ASSERT_TRUE(agent->IsOnNavMesh());
    Vector3 p = agent->GetTransform().Position();
    EXPECT_NEAR(p.y, 0.0f, 0.2f);
    EXPECT_NEAR(p.x, 3.0f, 0.05f);
    EXPECT_NEAR(p.z, 3.0f, 0.05f);
}

TEST_F(NavigationTest, ObjectMovedByCodeCarriesTheAgent) {
    NavMeshAgent* agent = MakeAgent(START);
    RunFrames(1);
    // Moves the object without telling the agent. The agent must take over the new place in the
    // next frame and not write back its own old one.
    agent->GetTransform().SetPosition({-6, 0, 7});
    RunFrames(1);
    Vector3 p = agent->GetTransform().Position();
    EXPECT_NEAR(p.z, 7.0f, 0.05f) << "the agent continues from where the code put it";
    ASSERT_TRUE(agent->SetDestination({-6, 0, -7}));
    // The way is 14 units along z, past the side of the obstacle, so the default speed must
    // average about 1.75 to arrive in time.
    RunSeconds(8);
    EXPECT_LE(Math::Distance(agent->GetTransform().Position(), Vector3{-6, 0, -7}), 0.1f);
}

TEST_F(NavigationTest, BotsChasingOnePointShareItsLookUp) {
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 12; ++i)
        agents.push_back(MakeAgent({-8.0f + static_cast<float>(i) * 0.5f, 0, -6}));
    RunFrames(1);
    NavigationModule* module = NavigationModule::Active();
    ASSERT_TRUE(NavMesh::IsBuilt());
    for (int frame = 0; frame < 30; ++frame) {
        // The target shifts every frame, so an answer from the frame before cannot serve and each
        // frame needs a fresh look-up.
        Vector3 target{4 + 0.05f * static_cast<float>(frame), 0, 5};
        // The counter is read before and after one round of requests. Twelve bots looking up the
        // point separately would add at least twelve.
        int before = module->NearestPolyQueries();
        for (NavMeshAgent* agent : agents)
            ASSERT_TRUE(agent->SetDestination(target));
        // The target itself, and the point on the mesh a newly planned path is sent to.
        EXPECT_LE(module->NearestPolyQueries() - before, 2) << "frame " << frame;
        for (NavMeshAgent* agent : agents)
            EXPECT_EQ(agent->Destination(), agents.front()->Destination());
        EXPECT_NEAR(Math::Distance(agents.front()->Destination(), target), 0.0f, 0.1f);
        RunFrames(1);
    }
    Vector3 goal = agents.front()->Destination();
    std::vector<float> startDistances;
    for (NavMeshAgent* agent : agents)
        startDistances.push_back(Math::Distance(agent->GetTransform().Position(), goal));
    // No new destination is given from here on, so the bots head for the last target, and each
    // must come more than 3 units closer.
    RunSeconds(6);
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_LT(Math::Distance(agents[i]->GetTransform().Position(), goal), startDistances[i] - 3)
            << "bot " << i << " walks toward the point";
    }
}

TEST_F(NavigationTest, AnAnswerOfTheOldMeshIsNotReusedAfterABake) {
    NavMeshAgent* agent = MakeAgent({-6, 0, 0});
    RunFrames(1);
    const Vector3 target{6, 0, 0};
    ASSERT_TRUE(agent->SetDestination(target));
    EXPECT_NEAR(agent->Destination().y, 0.0f, 0.2f);

    // Lifts the top of the floor from 0 to 1. The obstacle reaches up to 2 and still blocks the
    // middle.
    Named("Floor")->GetTransform().SetPosition({0, 0.5f, 0});
    NavMesh::MarkDirty();
    RunFrames(1);
    ASSERT_TRUE(agent->IsOnNavMesh());
    // The very same point as before the bake, so an answer remembered by point alone would still
    // give a height near 0.
    ASSERT_TRUE(agent->SetDestination(target));
    EXPECT_NEAR(agent->Destination().y, 1.0f, 0.2f) << "the destination lies on the lifted floor";
    Vector3 onMesh;
    ASSERT_TRUE(NavMesh::SamplePosition(target, onMesh, 2));
    EXPECT_NEAR(onMesh.y, 1.0f, 0.2f);
}

/// The floor appears after the agent (as when the level is placed on the first frame).
class LateFloorTest : public EngineFixture {};

TEST_F(LateFloorTest, AgentWaitsForTheFloorThenWalks) {
    GameObject* bot = NewObject("Bot");
    bot->GetTransform().SetPosition({0, 0, 0});
    auto* agent = bot->AddComponent<NavMeshAgent>();
    RunFrames(2);
    EXPECT_FALSE(NavMesh::IsBuilt());
    EXPECT_FALSE(agent->IsOnNavMesh());

    GameObject* floor = MakeFloor(20);
    // One frame must both bake the mesh and set the waiting agent on it, without the agent being
    // enabled again.
    RunFrames(1);
    ASSERT_TRUE(NavMesh::IsBuilt());
    ASSERT_TRUE(agent->IsOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({5, 0, 5}));
    RunSeconds(5);
    EXPECT_LE(Math::Distance(bot->GetTransform().Position(), Vector3{5, 0, 5}), 0.1f);

    // Taking the floor away takes the mesh with it.
    Destroy(floor);
    RunFrames(2);
    EXPECT_FALSE(NavMesh::IsBuilt());
    EXPECT_FALSE(agent->IsOnNavMesh());
}

}  // namespace

namespace {

class NavSceneTest : public EngineFixture {};

TEST_F(NavSceneTest, EachSceneLoadBakesItsOwnFloor) {
    LoadScene("NavFloor");
    RunFrames(1);
    Vector3 onMesh;
    ASSERT_TRUE(NavMesh::IsBuilt());
    EXPECT_TRUE(NavMesh::SamplePosition({5, 0, 5}, onMesh, 0.5f));
    EXPECT_FALSE(NavMesh::SamplePosition({100, 0, 0}, onMesh, 0.5f));

    LoadScene("NavFloorFar");
    // The same two points are sampled with the results swapped, which shows that the new mesh
    // replaces the old one and is not added to it.
    RunFrames(1);
    EXPECT_FALSE(NavMesh::SamplePosition({5, 0, 5}, onMesh, 0.5f)) << "the old level's floor is gone";
    EXPECT_TRUE(NavMesh::SamplePosition({100, 0, 0}, onMesh, 0.5f));
}

/// A 30×30 floor crossed by walls with a gap at alternate ends, so that a path from one side to
/// the other winds through every row: more search than the crowd does in one update.
class SerpentineTest : public EngineFixture {
protected:
    void BuildSerpentine() {
        MakeFloor(30);
        for (int row = 0; row < 13; ++row) {
            GameObject* wall = NewObject("Wall");
            // Walls stand 2 apart from z = -12 to 12. Even rows cover x from -15 to 11 and leave a
            // gap on the right, odd rows cover -11 to 15 and leave it on the left, so each lane
            // must be crossed almost end to end.
            float z = -12.0f + 2.0f * static_cast<float>(row);
            wall->GetTransform().SetPosition({row % 2 ? 2.0f : -2.0f, 1, z});
            wall->AddComponent<BoxCollider>()->SetSize({26, 2, 0.4f});
        }
    }

    NavMeshAgent* MakeAgent(const std::string& name, const Vector3& position) {
        GameObject* bot = NewObject(name);
        bot->GetTransform().SetPosition(position);
        auto* agent = bot->AddComponent<NavMeshAgent>();
        agent->SetRadius(0.3f);
        agent->SetSpeed(4);
        return agent;
    }

    /// Eight bots ask for the far end at once and leave in the next frame, while some of their
    /// searches still wait in the crowd's queue; the crowd then stands empty for a while (unless
    /// `bystander`: one bot waits far away without a path); then a last bot asks for the far end.
    /// Returns the last bot's positions, frame by frame.
    std::vector<Vector3> LastBotAfterAbandonedSearches(bool bystander) {
        BuildSerpentine();
        // Stands beyond the last wall, many lanes from the start, so it keeps the crowd occupied
        // without getting in the last bot's way.
        if (bystander)
            MakeAgent("Bystander", {13, 0, 14});
        const Vector3 farEnd{-13, 0, 14};
        std::vector<NavMeshAgent*> leavers;
        for (int i = 0; i < 8; ++i)
            leavers.push_back(MakeAgent("Leaver", {-13.0f + 0.8f * static_cast<float>(i), 0, -14}));
        RunFrames(1);
        for (NavMeshAgent* agent : leavers)
            agent->SetDestination(farEnd);
        // A single frame starts the searches but is too short to finish them all.
        RunFrames(1);
        for (NavMeshAgent* agent : leavers)
            agent->SetEnabled(false);
        // Read straight after the bots leave, before further frames can work off the queue.
        leftSearches = NavigationModule::Active()->HasOrphanedSearch();
        // If searches advanced only while the crowd has agents, they would still be queued after
        // these frames and delay the last bot, but only in the run without a bystander.
        RunFrames(20);
        NavMeshAgent* last = MakeAgent("Last", {-12, 0, -14});
        RunFrames(1);
        last->SetDestination(farEnd);
        std::vector<Vector3> positions;
        for (int frame = 0; frame < 600; ++frame) {
            RunFrames(1);
            positions.push_back(last->GetTransform().Position());
        }
        return positions;
    }

    // Overwritten by each call of LastBotAfterAbandonedSearches, so it speaks for the latest run.
    bool leftSearches = false;
};

TEST_F(SerpentineTest, SearchesLeftInTheQueueRunOnWhileTheCrowdIsEmpty) {
    std::vector<Vector3> alone = LastBotAfterAbandonedSearches(false);
    EXPECT_TRUE(leftSearches) << "the leavers should leave searches in the queue";
    // Restarts the engine with the same config, so that the bystander is the one difference
    // between the two runs.
    Engine::Shutdown();
    Engine::Init(config);
    std::vector<Vector3> withBystander = LastBotAfterAbandonedSearches(true);
    ASSERT_EQ(alone.size(), withBystander.size());
    // Two bots that never moved would match as well, so the walk itself is checked first.
    EXPECT_GT(Math::Distance(alone.front(), alone.back()), 2.0f) << "the last bot walks";
    for (size_t frame = 0; frame < alone.size(); ++frame)
        ASSERT_EQ(alone[frame], withBystander[frame]) << "frame " << frame;
}

}  // namespace
