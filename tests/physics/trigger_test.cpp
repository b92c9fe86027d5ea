// Trigger hooks: enter/stay/exit sequences, exits when a collider goes away, the kinematic rules,
// switching trigger and solid at run time, hooks that deactivate or destroy mid-dispatch, and
// components with trigger hooks that arrive while a pair touches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "physics_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Two components of the same size, one without hooks and one counting trigger hooks, so that the
// second may well be given the memory the first one had.
class Quiet : public Component {
    LK_COMPONENT(Quiet)
public:
    long count = 0;
};
LK_REGISTER_COMPONENT(Quiet, "TriggerTestQuiet")
void Quiet::Reflect(Reflector<Quiet>&) {}

class Listener : public Component {
    LK_COMPONENT(Listener)
public:
    void OnTriggerEnter(Collider&) override { ++count; }
    void OnTriggerStay(Collider&) override { ++count; }
    long count = 0;
};
LK_REGISTER_COMPONENT(Listener, "TriggerTestListener")
void Listener::Reflect(Reflector<Listener>&) {}
static_assert(sizeof(Quiet) == sizeof(Listener));

// On its first trigger enter, gives `target` a Listener.
class ListenerGiver : public Component {
    LK_COMPONENT(ListenerGiver)
public:
    void OnTriggerEnter(Collider&) override {
        if (GameObject* object = target.Get())
            given = object->AddComponent<Listener>();
        target = nullptr;
    }
    Ref<GameObject> target;
    Listener* given = nullptr;
};
LK_REGISTER_COMPONENT(ListenerGiver, "TriggerTestListenerGiver")
void ListenerGiver::Reflect(Reflector<ListenerGiver>&) {}

// Only an enter hook, or only a stay hook: most listeners want one and not the other.
class EnterCounter : public Component {
    LK_COMPONENT(EnterCounter)
public:
    void OnTriggerEnter(Collider&) override { ++enters; }
    long enters = 0;
};
LK_REGISTER_COMPONENT(EnterCounter, "TriggerTestEnterCounter")
void EnterCounter::Reflect(Reflector<EnterCounter>&) {}

class StayCounter : public Component {
    LK_COMPONENT(StayCounter)
public:
    void OnTriggerStay(Collider&) override { ++stays; }
    long stays = 0;
};
LK_REGISTER_COMPONENT(StayCounter, "TriggerTestStayCounter")
void StayCounter::Reflect(Reflector<StayCounter>&) {}

TEST_F(PhysicsTest, ABodyCrossingATriggerGetsEnterStaysAndExit) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    GameObject* ball = NewObject("Ball");
    ball->GetTransform().SetPosition({-3, 0, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    Rigidbody* rb = ball->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({5, 0, 0});
    ContactProbe* zoneProbe = Probe(zone);
    ContactProbe* ballProbe = Probe(ball);

    Steps(60);  // 6 units: in at x = -1.25, out at x = 1.25

    EXPECT_EQ(zoneProbe->WithoutStays(), (Log{"TriggerEnter:Ball", "TriggerExit:Ball"}));
    EXPECT_EQ(ballProbe->WithoutStays(), (Log{"TriggerEnter:Zone", "TriggerExit:Zone"}));
    // 2.5 units inside at 0.1 units per step: the steps between enter and exit are stays.
    EXPECT_NEAR(zoneProbe->Count("TriggerStay:Ball"), 24, 2);
    EXPECT_EQ(zoneProbe->log.front(), "TriggerEnter:Ball");
    EXPECT_EQ(zoneProbe->log.back(), "TriggerExit:Ball");
    EXPECT_GT(ball->GetTransform().Position().x, 2.9f);  // a trigger does not stop anything
}

enum class Removal { DisableCollider, DeactivateObject, DestroyObject, DestroyCollider, DisableZone };

struct RemovalCase {
    const char* name;
    Removal removal;
};

class TriggerRemovalTest : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(TriggerRemovalTest, AColliderThatGoesAwayWhileInsideGetsItsExit) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {4, 4, 4});
    GameObject* box = BodyBox("Box", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Body(box)->SetUseGravity(false);
    ContactProbe* zoneProbe = Probe(zone);
    Steps(3);
    ASSERT_EQ(zoneProbe->Count("TriggerEnter:Box"), 1);

    switch (GetParam().removal) {
        case Removal::DisableCollider:
            box->GetComponent<BoxCollider>()->SetEnabled(false);
            break;
        case Removal::DeactivateObject:
            box->SetActive(false);
            break;
        case Removal::DestroyObject:
            Destroy(box);
            break;
        case Removal::DestroyCollider:
            Destroy(box->GetComponent<BoxCollider>());
            break;
        case Removal::DisableZone:
            zone->GetComponent<BoxCollider>()->SetEnabled(false);
            zoneProbe = Probe(box);  // the box hears the exit of the zone that went away
            break;
    }
    zoneProbe->log.clear();
    Steps(5);

    // A destroyed object still takes part in the step of its frame; its exit comes at the frame's end.
    std::string expected =
        GetParam().removal == Removal::DisableZone ? "TriggerExit:Zone" : "TriggerExit:Box";
    EXPECT_EQ(zoneProbe->Count(expected), 1);
    ASSERT_FALSE(zoneProbe->log.empty());
    EXPECT_EQ(zoneProbe->log.back(), expected);
    EXPECT_LE(zoneProbe->log.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Removals, TriggerRemovalTest,
                         ::testing::Values(RemovalCase{"DisableCollider", Removal::DisableCollider},
                                           RemovalCase{"DeactivateObject", Removal::DeactivateObject},
                                           RemovalCase{"DestroyObject", Removal::DestroyObject},
                                           RemovalCase{"DestroyCollider", Removal::DestroyCollider},
                                           RemovalCase{"DisableZone", Removal::DisableZone}),
                         CaseName());

TEST_F(PhysicsTest, AColliderEnabledAgainInsideATriggerEntersAgain) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {4, 4, 4});
    GameObject* box = BodyBox("Box", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Body(box)->SetUseGravity(false);
    ContactProbe* zoneProbe = Probe(zone);
    Steps(2);
    box->SetActive(false);
    Steps(2);
    box->SetActive(true);
    Steps(2);
    EXPECT_EQ(zoneProbe->WithoutStays(), (Log{"TriggerEnter:Box", "TriggerExit:Box", "TriggerEnter:Box"}));
}

TEST_F(PhysicsTest, KinematicAgainstStaticGivesNothingButKinematicAgainstATriggerDoes) {
    StaticBox("Block", {0, 0, 0}, {2, 2, 2});
    GameObject* zone = TriggerBox("Zone", {0, 0, 6}, {2, 2, 2});
    GameObject* mover = BodyBox("Mover", {0, 0, -4});
    Body(mover)->SetIsKinematic(true);
    ContactProbe* moverProbe = Probe(mover);
    ContactProbe* zoneProbe = Probe(zone);

    for (int i = 0; i <= 100; ++i) {  // through the block, then through the zone
        mover->GetTransform().SetPosition({0, 0, -4 + 0.12f * static_cast<float>(i)});
        Steps(1);
    }

    EXPECT_EQ(moverProbe->WithoutStays(), (Log{"TriggerEnter:Zone", "TriggerExit:Zone"}));
    EXPECT_EQ(zoneProbe->WithoutStays(), (Log{"TriggerEnter:Mover", "TriggerExit:Mover"}));
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverMeetEvenWhenOneIsATrigger) {
    StaticBox("Block", {0, 0, 0}, {2, 2, 2});
    GameObject* zone = TriggerBox("Zone", {0.5f, 0, 0}, {2, 2, 2});
    ContactProbe* zoneProbe = Probe(zone);
    Steps(5);
    EXPECT_TRUE(zoneProbe->log.empty());
}

TEST_F(PhysicsTest, ASupportSwitchedToTriggerLetsTheBoxFallThroughAndBackToSolidHoldsIt) {
    GameObject* shelf = StaticBox("Shelf", {0, 2, 0}, {4, 0.5f, 4});
    Floor();
    GameObject* box = BodyBox("Box", {0, 3, 0});
    ContactProbe* probe = Probe(box);
    Steps(40);
    ASSERT_NEAR(box->GetTransform().Position().y, 2.75f, 0.05f);

    shelf->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Steps(60);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_EQ(probe->WithoutStays(), (Log{"CollisionEnter:Shelf", "TriggerEnter:Shelf", "TriggerExit:Shelf",
                                          "CollisionEnter:Floor"}));

    shelf->GetComponent<BoxCollider>()->SetIsTrigger(false);
    shelf->GetTransform().SetPosition({0, 0.25f, 6});  // solid again, moved aside
    box->GetTransform().SetPosition({0, 2, 6});
    Steps(40);
    EXPECT_NEAR(box->GetTransform().Position().y, 1.0f, 0.05f);  // resting on the shelf's top
}

TEST_F(PhysicsTest, ABodyAsleepOnASupportFallsWhenTheSupportGoesAway) {
    GameObject* shelf = StaticBox("Shelf", {0, 2, 0}, {4, 0.5f, 4});
    GameObject* box = BodyBox("Box", {0, 2.75f, 0});
    Steps(200);
    ASSERT_TRUE(Body(box)->IsSleeping());
    shelf->GetComponent<BoxCollider>()->SetEnabled(false);
    Steps(20);
    EXPECT_LT(box->GetTransform().Position().y, 2.0f);
}

TEST_F(PhysicsTest, HooksThatDeactivateAndDestroyMidDispatchAreSafe) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {6, 2, 2});
    ContactProbe* zoneProbe = Probe(zone);
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 4; ++i) {
        GameObject* box = BodyBox("Box" + std::to_string(i), {-2.0f + 1.2f * static_cast<float>(i), 0, 0},
                                  {0.5f, 0.5f, 0.5f});
        Body(box)->SetUseGravity(false);
        Probe(box);
        boxes.push_back(box);
    }
    // The zone's first enter hook deactivates one box, destroys another and disables a third's
    // collider, all while the same dispatch still holds their events.
    zoneProbe->deactivateOnEnter = boxes[1];
    zoneProbe->destroyOnEnter = boxes[2];
    zoneProbe->disableOnEnter = boxes[3]->GetComponent<BoxCollider>();
    Ref<GameObject> destroyed(boxes[2]);

    Steps(5);

    EXPECT_FALSE(destroyed);
    // Every enter the zone heard is matched by an exit, except the box that stays inside.
    for (int i = 1; i < 4; ++i) {
        std::string name = "Box" + std::to_string(i);
        EXPECT_EQ(zoneProbe->Count("TriggerEnter:" + name), zoneProbe->Count("TriggerExit:" + name)) << name;
        EXPECT_LE(zoneProbe->Count("TriggerEnter:" + name), 1) << name;
    }
    EXPECT_EQ(zoneProbe->Count("TriggerEnter:Box0"), 1);
    EXPECT_EQ(zoneProbe->Count("TriggerExit:Box0"), 0);
    EXPECT_GE(zoneProbe->Count("TriggerStay:Box0"), 3);
    EXPECT_EQ(zoneProbe->Count("TriggerStay:Box1") + zoneProbe->Count("TriggerStay:Box3"), 0);
}

TEST_F(PhysicsTest, AChildColliderWithoutItsOwnBodyMovesWithTheParentBodyAndTellsItsObject) {
    GameObject* floor = Floor();
    GameObject* cart = BodyBox("Cart", {0, 3, 0});
    Body(cart)->SetConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject* foot = NewObject("Foot", &cart->GetTransform());
    foot->GetTransform().SetLocalPosition({2, -1, 0});
    auto* footCollider = foot->AddComponent<BoxCollider>();
    ContactProbe* cartProbe = Probe(cart);
    ContactProbe* footProbe = Probe(foot);
    ContactProbe* floorProbe = Probe(floor);
    EXPECT_EQ(footCollider->AttachedRigidbody(), Body(cart));

    Steps(120);

    // The foot reaches 1.5 below the cart's centre and carries it; the cart's own box stays clear.
    EXPECT_NEAR(cart->GetTransform().Position().y, 1.5f, 0.05f);
    EXPECT_EQ(footProbe->log, Log{"CollisionEnter:Floor"});
    ASSERT_EQ(cartProbe->log, Log{"CollisionEnter:Floor"});
    EXPECT_EQ(cartProbe->collisions[0].thisCollider, footCollider);
    ASSERT_EQ(floorProbe->log, Log{"CollisionEnter:Foot"});
    EXPECT_EQ(floorProbe->collisions[0].collider, footCollider);
    EXPECT_EQ(floorProbe->collisions[0].rigidbody, Body(cart));
}

TEST_F(PhysicsTest, AChildTriggerOfABodyReportsToBothObjects) {
    GameObject* cart = BodyBox("Cart", {-5, 0, 0});
    Body(cart)->SetUseGravity(false);
    Body(cart)->SetVelocity({5, 0, 0});
    GameObject* sensor = NewObject("Sensor", &cart->GetTransform());
    sensor->GetTransform().SetLocalPosition({0, 2, 0});
    sensor->AddComponent<SphereCollider>()->SetIsTrigger(true);
    GameObject* zone = TriggerBox("Zone", {0, 2, 0}, {1, 1, 1});
    ContactProbe* cartProbe = Probe(cart);
    ContactProbe* sensorProbe = Probe(sensor);
    ContactProbe* zoneProbe = Probe(zone);

    Steps(100);

    EXPECT_EQ(sensorProbe->WithoutStays(), (Log{"TriggerEnter:Zone", "TriggerExit:Zone"}));
    EXPECT_EQ(cartProbe->WithoutStays(), (Log{"TriggerEnter:Zone", "TriggerExit:Zone"}));
    EXPECT_EQ(zoneProbe->WithoutStays(), (Log{"TriggerEnter:Sensor", "TriggerExit:Sensor"}));
}

// A ball hops along a row of overlapping trigger zones, two touching it at a time, so that from
// one step to the next as many pairs touch but not the same ones (or not in the same order). Every
// zone must see exactly one enter and one exit per visit, and a stay in every step between.
TEST_F(PhysicsTest, ABallHoppingAlongARowOfTriggersEntersAndLeavesEachInTurn) {
    GameObject* ball = NewObject("Ball");  // the lowest id: its pairs' keys sort by the zones' ids
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // Made out of their order along the row, so that keys sort otherwise than the zones lie.
    const int made[5] = {3, 0, 4, 1, 2};
    GameObject* zones[5] = {};
    std::vector<ContactProbe*> probes(5);
    for (int index : made) {
        zones[index] =
            TriggerBox("Zone" + std::to_string(index), {1.8f * static_cast<float>(index), 0, 0}, {2, 2, 2});
        probes[static_cast<size_t>(index)] = Probe(zones[index]);
    }
    // Between zones i and i + 1 the ball touches both (and no other).
    const int hops[] = {0, 1, 2, 3, 2, 0, 3, 1, 0};
    std::vector<Log> expected(5);
    std::vector<int> stays(5, 0);
    int at = -10;  // nowhere near the row
    for (int gap : hops) {
        ball->GetTransform().SetPosition({1.8f * static_cast<float>(gap) + 0.9f, 0, 0});
        for (int zone = 0; zone < 5; ++zone) {
            bool was = at == zone || at + 1 == zone;
            bool is = gap == zone || gap + 1 == zone;
            if (is && !was)
                expected[static_cast<size_t>(zone)].push_back("TriggerEnter:Ball");
            if (was && !is)
                expected[static_cast<size_t>(zone)].push_back("TriggerExit:Ball");
            if (is)
                stays[static_cast<size_t>(zone)] += was ? 3 : 2;
        }
        at = gap;
        Steps(3);
    }
    for (size_t zone = 0; zone < 5; ++zone) {
        SCOPED_TRACE(zones[zone]->Name());
        EXPECT_EQ(probes[zone]->WithoutStays(), expected[zone]);
        EXPECT_EQ(probes[zone]->Count("TriggerStay:Ball"), stays[zone]);
    }
}

// A 2 × 2 × 2 trigger at the origin and a resting kinematic body beside it: whether they touch.
// Boxes are sharp against boxes; against spheres and capsules a box's edges are rounded by its
// 0.04 collision margin, so a sphere 0.348 out along both axes from an edge clears it.
struct TouchCase {
    const char* name;
    ColliderShape shape;
    Vector3 position;
    bool touches;
};

class TriggerTouchTest : public PhysicsTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TriggerTouchTest, ATriggerMeetsWhatReachesItsSurface) {
    const TouchCase& c = GetParam();
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    GameObject* visitor = NewObject("Visitor");
    visitor->GetTransform().SetPosition(c.position);
    switch (c.shape) {
        case ColliderShape::Sphere:
            visitor->AddComponent<SphereCollider>()->SetRadius(0.5f);
            break;
        case ColliderShape::Capsule: {
            auto* capsule = visitor->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.3f);
            capsule->SetDirection(2);
            break;
        }
        default:
            visitor->GetTransform().SetEulerAngles({0, 0, 45});  // a corner edge points at the zone
            visitor->AddComponent<BoxCollider>();
            break;
    }
    visitor->AddComponent<Rigidbody>()->SetIsKinematic(true);
    ContactProbe* probe = Probe(zone);
    Steps(2);
    EXPECT_EQ(probe->Count("TriggerEnter:Visitor"), c.touches ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerTouchTest,
    ::testing::Values(TouchCase{"SphereIntoTheFace", ColliderShape::Sphere, {1.49f, 0, 0}, true},
                      TouchCase{"SphereShortOfTheFace", ColliderShape::Sphere, {1.51f, 0, 0}, false},
                      TouchCase{"SphereOnTheRoundedEdge", ColliderShape::Sphere, {1.33f, 1.33f, 0}, true},
                      TouchCase{
                          "SphereBesideTheRoundedEdge", ColliderShape::Sphere, {1.348f, 1.348f, 0}, false},
                      TouchCase{"CapsuleAlongTheFace", ColliderShape::Capsule, {1.29f, 0, 0}, true},
                      TouchCase{"CapsuleShortOfTheFace", ColliderShape::Capsule, {1.31f, 0, 0}, false},
                      TouchCase{"BoxCornerIntoTheFace", ColliderShape::Box, {1.69f, 0, 0}, true},
                      TouchCase{"BoxCornerShortOfTheFace", ColliderShape::Box, {1.73f, 0, 0}, false}),
    CaseName());

// The same zone and a resting kinematic sphere just short of its face, their bounds overlapping:
// a shape resized in place, with no pose changed, is tested again at the next step.
struct ResizeCase {
    const char* name;
    void (*change)(GameObject& zone, GameObject& visitor);
};

class TriggerResizeTest : public PhysicsTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(TriggerResizeTest, AShapeResizedInPlaceIsTestedAgain) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    GameObject* visitor = NewObject("Visitor");
    visitor->GetTransform().SetPosition({1.51f, 0, 0});
    visitor->AddComponent<SphereCollider>()->SetRadius(0.5f);
    visitor->AddComponent<Rigidbody>()->SetIsKinematic(true);
    ContactProbe* probe = Probe(zone);
    Steps(3);
    EXPECT_EQ(probe->Count("TriggerEnter:Visitor"), 0);
    GetParam().change(*zone, *visitor);
    Steps(2);
    EXPECT_EQ(probe->Count("TriggerEnter:Visitor"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TriggerResizeTest,
    ::testing::Values(ResizeCase{"ZoneGrown",
                                 [](GameObject& zone, GameObject&) {
                                     zone.GetComponent<BoxCollider>()->SetSize({2.1f, 2.1f, 2.1f});
                                 }},
                      ResizeCase{"ZoneScaled",
                                 [](GameObject& zone, GameObject&) {
                                     zone.GetTransform().SetLocalScale({1.05f, 1.05f, 1.05f});
                                 }},
                      ResizeCase{"SphereGrown",
                                 [](GameObject&, GameObject& visitor) {
                                     visitor.GetComponent<SphereCollider>()->SetRadius(0.6f);
                                 }}),
    CaseName());

TEST_F(PhysicsTest, ATouchNobodyHearsEntersOnceAHookArrives) {
    TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    GameObject* ball = NewObject("Ball");
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Steps(3);  // touching all along, with no trigger hook on either object
    ContactProbe* probe = Probe(ball);
    Steps(2);
    EXPECT_EQ(probe->log, (Log{"TriggerEnter:Zone", "TriggerStay:Zone"}));
}

TEST_F(PhysicsTest, ABodyThatGetsItsFirstColliderInsideATriggerEnters) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {4, 4, 4});
    GameObject* cart = NewObject("Cart");
    cart->AddComponent<Rigidbody>()->SetUseGravity(false);
    ContactProbe* probe = Probe(zone);
    Steps(3);
    GameObject* wheel = NewObject("Wheel", &cart->GetTransform());
    wheel->AddComponent<SphereCollider>()->SetRadius(0.2f);
    Steps(2);
    EXPECT_EQ(probe->log, (Log{"TriggerEnter:Wheel", "TriggerStay:Wheel"}));
}

TEST_F(PhysicsTest, AComponentSwappedForOneWithTriggerHooksHearsTheTouch) {
    TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    GameObject* ball = NewObject("Ball");
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Quiet* quiet = ball->AddComponent<Quiet>();
    Steps(3);  // touching, with no trigger hook on either object
    Destroy(quiet);
    Steps(1);  // gone at the end of the frame
    // As many components as before, the last one new (perhaps where the old one was).
    Listener* listener = ball->AddComponent<Listener>();
    Steps(3);
    EXPECT_EQ(listener->count, 3);
}

TEST_F(PhysicsTest, AListenerGivenToTheOtherSideByAnEnterHookHearsThatEnter) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});  // the lower id: its hooks run first
    auto* giver = zone->AddComponent<ListenerGiver>();
    GameObject* cart = NewObject("Cart");
    cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* wheel = NewObject("Wheel", &cart->GetTransform());
    wheel->AddComponent<SphereCollider>()->SetRadius(0.5f);
    wheel->AddComponent<Quiet>();
    for (GameObject* target : {wheel, cart}) {
        SCOPED_TRACE(target->Name());
        giver->target = target;
        giver->given = nullptr;
        wheel->GetComponent<SphereCollider>()->SetEnabled(false);
        Steps(1);
        wheel->GetComponent<SphereCollider>()->SetEnabled(true);
        Steps(2);
        ASSERT_NE(giver->given, nullptr);
        EXPECT_EQ(giver->given->count, 2);  // the enter it was given in, then a stay
    }
}

// A trigger zone and a kinematic cart whose wheel rests inside it, every object with an enter hook
// only; a stay hook then arrives on one of them while the pair keeps touching.
enum class StaySide { Zone, Wheel, Cart };

struct StayCase {
    const char* name;
    StaySide side;
};

class TriggerStayTest : public PhysicsTest, public ::testing::WithParamInterface<StayCase> {};

TEST_P(TriggerStayTest, AStayHookArrivingWhileTouchingGetsEveryFollowingStay) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    GameObject* cart = NewObject("Cart");
    cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* wheel = NewObject("Wheel", &cart->GetTransform());
    wheel->AddComponent<SphereCollider>()->SetRadius(0.5f);
    for (GameObject* object : {zone, wheel, cart})
        object->AddComponent<EnterCounter>();
    Steps(3);  // touching, heard by enter hooks alone: no stay has anywhere to go
    GameObject* target = GetParam().side == StaySide::Zone    ? zone
                         : GetParam().side == StaySide::Wheel ? wheel
                                                              : cart;
    StayCounter* counter = target->AddComponent<StayCounter>();
    Steps(4);
    EXPECT_EQ(counter->stays, 4);
    for (GameObject* object : {zone, wheel, cart})
        EXPECT_EQ(object->GetComponent<EnterCounter>()->enters, 1) << object->Name();
}

INSTANTIATE_TEST_SUITE_P(Sides, TriggerStayTest,
                         ::testing::Values(StayCase{"OnTheTrigger", StaySide::Zone},
                                           StayCase{"OnTheOtherCollider", StaySide::Wheel},
                                           StayCase{"OnTheOtherCollidersBody", StaySide::Cart}),
                         CaseName());

// On its first stay, gives `target` a StayCounter.
class StayCounterGiver : public Component {
    LK_COMPONENT(StayCounterGiver)
public:
    void OnTriggerStay(Collider&) override {
        if (GameObject* object = target.Get())
            given = object->AddComponent<StayCounter>();
        target = nullptr;
    }
    Ref<GameObject> target;
    StayCounter* given = nullptr;
};
LK_REGISTER_COMPONENT(StayCounterGiver, "TriggerTestStayCounterGiver")
void StayCounterGiver::Reflect(Reflector<StayCounterGiver>&) {}

TEST_F(PhysicsTest, AStayHookGivenByAnEarlierStayOfTheSameStepHearsItsStay) {
    // Made first, so that their pair's key is the lower and its stay is dispatched first.
    GameObject* giverZone = TriggerBox("GiverZone", {0, 0, 0}, {2, 2, 2});
    auto* giver = giverZone->AddComponent<StayCounterGiver>();
    GameObject* first = NewObject("First");
    first->AddComponent<SphereCollider>()->SetRadius(0.5f);
    first->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // A pair whose stays nobody hears until the giver's hook runs.
    GameObject* quietZone = TriggerBox("QuietZone", {10, 0, 0}, {2, 2, 2});
    quietZone->AddComponent<EnterCounter>();
    GameObject* second = NewObject("Second");
    second->GetTransform().SetPosition({10, 0, 0});
    second->AddComponent<SphereCollider>()->SetRadius(0.5f);
    second->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Steps(3);  // enters, then stays that reach nobody on the quiet pair
    giver->target = second;
    Steps(1);
    ASSERT_NE(giver->given, nullptr);
    EXPECT_EQ(giver->given->stays, 1);  // the stay of the same step, after the giver's
    Steps(2);
    EXPECT_EQ(giver->given->stays, 3);
}

TEST_F(PhysicsTest, TriggerHooksReachComponentsFarDownALongComponentList) {
    TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    GameObject* ball = NewObject("Ball");
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>()->SetIsKinematic(true);
    std::vector<Listener*> listeners;
    while (ball->Components().size() < 70) {  // listeners at 10, 63, 64 and 69 among quiet ones
        size_t index = ball->Components().size();
        if (index == 10 || index == 63 || index == 64 || index == 69) {
            listeners.push_back(ball->AddComponent<Listener>());
        } else {
            ball->AddComponent<Quiet>();
        }
    }
    ASSERT_EQ(listeners.size(), 4u);
    Steps(3);
    for (Listener* listener : listeners)
        EXPECT_EQ(listener->count, 3);
}

}  // namespace
