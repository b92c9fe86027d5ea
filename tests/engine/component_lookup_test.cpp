// Component lookups by type: a base type, an interface reached through a second base (so the
// pointer moves), and misses, asked again and again on objects of the same and of other types.

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"

namespace {

// Asks game objects for components by concrete type, by base type and by an interface that is not
// itself a component, and checks both the pointer returned and the misses. Climber is a Walker and
// a Hittable, Crate only a Hittable and Walker neither, so each lookup type has objects that match
// and objects that do not. One test repeats single lookups across several objects, the other
// collects matches from a tree.
class Hittable {
public:
    virtual ~Hittable() = default;
    virtual int Strength() const = 0;
};

class Walker : public Component {
    LK_COMPONENT(Walker)
public:
    int steps = 0;
};
LK_REGISTER_COMPONENT(Walker, "LookupWalker")
void Walker::Reflect(Reflector<Walker>&) {}

// Padding ahead of the interface, so that its part of the object does not start where the
// component's does.
class Climber : public Walker, public Hittable {
    LK_COMPONENT(Climber)
public:
    int Strength() const override { return strength; }
    double grip[3] = {0, 0, 0};
    int strength = 0;
};
LK_REGISTER_COMPONENT(Climber, "LookupClimber")
void Climber::Reflect(Reflector<Climber>&) {}

class Crate : public Component, public Hittable {
    LK_COMPONENT(Crate)
public:
    int Strength() const override { return 100; }
};
LK_REGISTER_COMPONENT(Crate, "LookupCrate")
void Crate::Reflect(Reflector<Crate>&) {}

using ComponentLookupTest = EngineFixture;

TEST_F(ComponentLookupTest, EveryObjectAnswersForItsOwnComponentWhicheverWasAskedFirst) {
    std::vector<Climber*> climbers;
    for (int i = 0; i < 3; ++i) {
        Climber* climber = NewObject("Climber")->AddComponent<Climber>();
        // Strengths 1, 2 and 3 tell the three objects of one type apart when they are read through
        // the interface.
        climber->strength = i + 1;
        climbers.push_back(climber);
    }
    GameObject* walkerObject = NewObject("Walker");
    Walker* walker = walkerObject->AddComponent<Walker>();
    GameObject* crateObject = NewObject("Crate");
    Crate* crate = crateObject->AddComponent<Crate>();

    // By the second round every type has been asked for on every kind of object, so an answer
    // remembered from one object or type and given for another would show up here.
    for (int round = 0; round < 2; ++round) {
        for (Climber* climber : climbers) {
            GameObject& object = climber->GetGameObject();
            Hittable* hittable = object.GetComponent<Hittable>();
            ASSERT_NE(hittable, nullptr);
            // The cast moves the pointer to the Hittable part of the Climber. A lookup that handed
            // back the component's own address would fail here.
            EXPECT_EQ(hittable, static_cast<Hittable*>(climber));
            EXPECT_EQ(hittable->Strength(), climber->strength);
            EXPECT_EQ(object.GetComponent<Walker>(), climber);
            EXPECT_EQ(object.GetComponent<Climber>(), climber);
            EXPECT_EQ(object.GetComponent<Crate>(), nullptr);
        }
        EXPECT_EQ(walkerObject->GetComponent<Walker>(), walker);
        EXPECT_EQ(walkerObject->GetComponent<Climber>(), nullptr);
        EXPECT_EQ(walkerObject->GetComponent<Hittable>(), nullptr);
        EXPECT_EQ(crateObject->GetComponent<Hittable>(), static_cast<Hittable*>(crate));
        EXPECT_EQ(crateObject->GetComponent<Walker>(), nullptr);
    }
}

TEST_F(ComponentLookupTest, ChildLookupsCollectEveryMatchingComponentInOrder) {
    GameObject* root = NewObject("Root");
    Climber* first = NewObject("First", &root->GetTransform())->AddComponent<Climber>();
    Crate* crate = NewObject("Crate", &root->GetTransform())->AddComponent<Crate>();
    Walker* walker = NewObject("Walker", &root->GetTransform())->AddComponent<Walker>();
    // Made last but placed under the crate, so a walk that finishes each child's subtree before
    // the next sibling meets First, Crate, Second, Walker. That puts this one ahead of Walker in
    // the second list.
    Climber* second = NewObject("Second", &crate->GetTransform())->AddComponent<Climber>();

    std::vector<Hittable*> hittables;
    root->GetComponentsInChildren<Hittable>(hittables);
    std::vector<Hittable*> expected{first, crate, second};
    EXPECT_EQ(hittables, expected);
    std::vector<Walker*> walkers;
    root->GetComponentsInChildren<Walker>(walkers);
    std::vector<Walker*> expectedWalkers{first, second, walker};
    EXPECT_EQ(walkers, expectedWalkers);
}

}  // namespace
