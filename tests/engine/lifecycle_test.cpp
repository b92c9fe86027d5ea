/*
 * Checks when the engine calls a component's hooks, and what happens to objects and the references
 * between them when they are copied, destroyed, reloaded or given a new parent. HookProbe
 * components write entries such as "A.Awake" to the shared HookLog(); a test performs one action,
 * runs frames where needed, and compares the log. Creation and activation run Awake and OnEnable
 * during the call itself, whereas Start, the updates and destruction belong to a frame, so the
 * place of RunFrames and HookLog().clear() in each test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/asset_registry.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "probe_components.h"

namespace {

class LifecycleTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base goes first so that the log is cleared last; it is shared by all tests and would
        // otherwise bring in entries from before this one.
        EngineFixture::SetUp();
        HookLog().clear();
    }
    GameObject* Template(const std::string& name) {
        std::string error;
        GameObject* root = AssetRegistry::LoadTemplate(name, error);
        // A fatal assertion cannot be used in a function that returns a value, so a template that
        // fails to load is reported with its error text and null is returned.
        EXPECT_NE(root, nullptr) << error;
        return root;
    }
};

TEST_F(LifecycleTest, SceneLoadAwakesInFileOrderAndStartsBeforeFirstUpdate) {
    LoadScene("Probe");
    // Each object gets Awake and OnEnable together before the next object is touched. No Start
    // appears yet, as that waits for the first frame, where all starts come before the first
    // Update.
    EXPECT_EQ(HookLog(),
              (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "Nested.Awake",
                                        "Nested.OnEnable", "Child.Awake", "Child.OnEnable"}));
    HookLog().clear();
    RunFrames(1);  // 1/60 s: no physics step yet
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"A.Start", "B.Start", "Nested.Start", "Child.Start",
                                                   "A.Update", "B.Update", "Nested.Update", "Child.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectsWakeOnlyWhenActivated) {
    LoadScene("Probe");
    GameObject* sleeper = nullptr;
    // Searches the full object list because FindWithTag skips inactive objects; entries of the
    // list can be null.
    for (GameObject* o : World::Objects()) {
        if (o && o->Name() == "Sleeper")
            sleeper = o;
    }
    ASSERT_NE(sleeper, nullptr);
    // Gives the inactive object two frames in which it could wrongly wake, and lets the rest of
    // the scene start, so that the only Start left is the sleeper's.
    RunFrames(2);
    HookLog().clear();
    sleeper->SetActive(true);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Sleeper.Awake", "Sleeper.OnEnable"}));
    HookLog().clear();
    RunFrames(1);
    // Its Start comes ahead of the hooks of all older objects, even though this third frame also
    // holds a physics step: 3/60 s is 0.05 s, enough for the second step.
    EXPECT_EQ(HookLog().front(), "Sleeper.Start");
}

TEST_F(LifecycleTest, CopyRunsCreationHooksDuringTheCallEvenIfDeactivatedAtOnce) {
    GameObject* copy = Instantiate(*Template("ProbeTree"));
    EXPECT_EQ(HookLog(),
              (std::vector<std::string>{"Root.Awake", "Root.OnEnable", "Child.Awake", "Child.OnEnable"}));
    HookLog().clear();
    // Comes before any frame has run, so the copy has woken but not started; OnDisable runs at
    // once, parent before child.
    copy->SetActive(false);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Root.OnDisable", "Child.OnDisable"}));
    HookLog().clear();
    RunFrames(3);
    EXPECT_TRUE(HookLog().empty()) << "an inactive copy neither starts nor updates";
}

TEST_F(LifecycleTest, AnObjectInactiveInItsTemplateStaysInactiveInEveryCopy) {
    GameObject* copy = Instantiate(*Template("ProbeLamp"));
    GameObject* again = Instantiate(*copy);  // a copy of the live copy
    for (GameObject* lamp : {copy, again}) {
        EXPECT_FALSE(lamp->GetTransform().Find("Bulb")->GetGameObject().ActiveSelf());
        EXPECT_TRUE(lamp->GetTransform().Find("Base")->GetGameObject().ActiveSelf());
    }
    // Bulb was inactive in the template and Base was not, so two copies wake Base twice and Bulb
    // not at all. The exact count of two also shows that loading the template wakes nothing.
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "Bulb.Awake"), 0)
        << "an inactive part never wakes";
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "Base.Awake"), 2);

    auto switchHooks = [] {
        // rfind with position 0 can match only at the beginning, which makes it a test for the
        // prefix "Switch.".
        return std::count_if(HookLog().begin(), HookLog().end(),
                             [](const std::string& hook) { return hook.rfind("Switch.", 0) == 0; });
    };
    GameObject* off = Instantiate(*Template("ProbeSwitchOff"));
    EXPECT_FALSE(off->ActiveSelf());
    RunFrames(2);
    EXPECT_EQ(switchHooks(), 0);
    off->SetActive(true);
    // The last entry right after the call is OnEnable, not Start, since no frame has run since the
    // activation.
    EXPECT_EQ(HookLog().back(), "Switch.OnEnable");
}

TEST_F(LifecycleTest, CopyUnderAnInactiveParentWaitsForActivation) {
    GameObject* holder = NewObject("Holder");
    holder->SetActive(false);
    // The copy is active itself, but its parent is not, so waking is put off until the whole chain
    // above it is active. Holder has no probe, so the log shows the copy's hooks alone.
    Instantiate(*Template("ProbeTree"), &holder->GetTransform());
    EXPECT_TRUE(HookLog().empty());
    holder->SetActive(true);
    EXPECT_EQ(HookLog().front(), "Root.Awake");
}

TEST_F(LifecycleTest, ComponentAddedDuringPlayStartsBeforeItsFirstUpdateAndFixedUpdate) {
    GameObject* object = NewObject("Late");
    // This frame also brings the accumulated time to 1/60 s. Without it the next frame would stay
    // below 0.02 s and FixedUpdate would be missing from the expected log.
    RunFrames(1);
    object->AddComponent<HookProbe>();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Late.Awake", "Late.OnEnable"}));
    HookLog().clear();
    RunFrames(1);  // this frame crosses 0.02 s of accumulated time: one physics step, then Update
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Late.Start", "Late.FixedUpdate", "Late.Update"}));
}

TEST_F(LifecycleTest, CopiesRemapReferencesInsideTheTreeAndKeepOutsideOnes) {
    GameObject* outside = NewObject("Outside");
    GameObject* templ = Template("ProbeTree");
    // Kept for the last check, that copying wrote no references back into the template.
    HookProbe* rootProbe = templ->GetComponent<HookProbe>();
    GameObject* copy = Instantiate(*templ);
    auto* probe = copy->GetComponent<HookProbe>();
    Transform* child = copy->GetTransform().Find("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(probe->value, 7);
    EXPECT_EQ(probe->other.Get(), &child->GetGameObject());
    EXPECT_EQ(probe->otherProbe.Get(), child->GetGameObject().GetComponent<HookProbe>());
    ASSERT_EQ(probe->points.size(), 2u);
    EXPECT_EQ(probe->points[1].Get(), copy->GetTransform().Find("Child/Leaf"));
    // The root's probe points down at Child and Child's probe points back up at the root, so
    // remapping has to work in both directions.
    EXPECT_EQ(child->GetGameObject().GetComponent<HookProbe>()->otherProbe.Get(), probe);

    // A live object's outside references are kept as they are; inside ones are remapped again.
    probe->other = outside;
    // Copies a live object instead of a template. Its reference to Outside must stay, while
    // otherProbe must now point to the second copy's own Child and not to that of the first.
    GameObject* second = Instantiate(*copy);
    EXPECT_EQ(second->GetComponent<HookProbe>()->other.Get(), outside);
    EXPECT_EQ(second->GetComponent<HookProbe>()->otherProbe.Get(),
              second->GetTransform().Find("Child")->GetGameObject().GetComponent<HookProbe>());
    EXPECT_NE(rootProbe->other.Get(), &child->GetGameObject()) << "the template itself is untouched";
}

TEST_F(LifecycleTest, ACopyKeepsAStaleReferenceStaleWhenItsSlotNowHoldsAnObjectOfTheTree) {
    GameObject* copy = Instantiate(*Template("ProbeTree"));
    GameObject* gone = NewObject("Gone");
    ObjectId stale = gone->Id();
    copy->GetComponent<HookProbe>()->other = gone;
    Destroy(gone);
    RunFrames(1);
    // Created as a child of the copy, so the slot freed by Gone now belongs to an object inside
    // the tree that is about to be copied.
    GameObject* reused = NewObject("Reused", &copy->GetTransform());
    // An object and its transform each have an id, so the freed index may go to either of them; if
    // neither gets it, the test has no case to check.
    ASSERT_TRUE(reused->Id().index == stale.index || reused->GetTransform().Id().index == stale.index)
        << "the fault needs the destroyed object's slot reused inside the copied tree";
    ASSERT_EQ(copy->GetComponent<HookProbe>()->other.Get(), nullptr);

    GameObject* second = Instantiate(*copy);
    // A remap that looked at the index alone would take the stale reference for Reused and point
    // it at Reused's copy.
    EXPECT_EQ(second->GetComponent<HookProbe>()->other.Get(), nullptr);
}

TEST_F(LifecycleTest, ReferencesIntoAReloadedSceneFailThePresenceTest) {
    LoadScene("Probe");
    // A reference of its own, because the reload puts a new manager in INSTANCE and the old one
    // could not be checked through it.
    Ref<ProbeManager> first = ProbeManager::INSTANCE;
    GameObject* a = GameObject::FindWithTag("Thing");
    ASSERT_NE(a, nullptr);
    Ref<HookProbe> aProbe(a->GetComponent<HookProbe>());
    ASSERT_TRUE(first);
    SceneManager::LoadScene("Probe");
    // The reload asked for above is carried out by this frame, so the old references are checked
    // only after it.
    RunFrames(1);
    EXPECT_FALSE(first) << "the old singleton's object is gone";
    EXPECT_FALSE(aProbe);
    EXPECT_EQ(aProbe.Get(), nullptr);
    // The manager of the reloaded scene must have taken the place of the old one, or this
    // reference would be as stale as the first.
    ASSERT_TRUE(ProbeManager::INSTANCE);
    EXPECT_NE(ProbeManager::INSTANCE.Get(), nullptr);
}

TEST_F(LifecycleTest, ObjectsKeptAcrossLoadsSurviveAndOthersAreDestroyedWithHooks) {
    LoadScene("Probe");
    GameObject* kept = NewObject("Kept");
    kept->AddComponent<HookProbe>();
    DontDestroyOnLoad(*kept);
    Ref<GameObject> keptRef(kept);
    RunFrames(1);
    // Cleared after the frame with the starts, so the log holds only what the reload and its frame
    // cause.
    HookLog().clear();
    SceneManager::LoadScene("Probe");
    RunFrames(1);
    EXPECT_TRUE(keptRef);
    EXPECT_NE(std::find(HookLog().begin(), HookLog().end(), "A.OnDestroy"), HookLog().end());
    EXPECT_EQ(std::find(HookLog().begin(), HookLog().end(), "Kept.OnDestroy"), HookLog().end());
}

TEST_F(LifecycleTest, DestroyHappensAtTheEndOfTheFrame) {
    GameObject* object = NewObject("Doomed");
    object->AddComponent<HookProbe>();
    Ref<GameObject> ref(object);
    RunFrames(1);
    HookLog().clear();
    Destroy(object);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    RunFrames(1);
    EXPECT_FALSE(ref);
    // Guards the indexes below: the size is unsigned, so with two entries size() - 3 would wrap to
    // a huge number.
    ASSERT_GE(HookLog().size(), 3u);
    EXPECT_EQ(HookLog().back(), "Doomed.OnDestroy");
    EXPECT_EQ(HookLog()[HookLog().size() - 2], "Doomed.OnDisable");
    EXPECT_EQ(HookLog()[HookLog().size() - 3], "Doomed.Update") << "it still took part in its last frame";
}

TEST_F(LifecycleTest, FindWithTagUsesCreationOrderAndSkipsInactiveObjects) {
    GameObject* first = NewObject("First");
    GameObject* second = NewObject("Second");
    first->SetTag("Road");
    second->SetTag("Road");
    EXPECT_EQ(GameObject::FindWithTag("Road"), first);
    // Hides the older of two objects with the same tag, so the search has to move on to the next
    // in creation order.
    first->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Road"), second);
    EXPECT_EQ(GameObject::FindWithTag("road"), nullptr) << "tags compare exactly";
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
    GameObject* parent = NewObject("Parent");
    parent->GetTransform().SetPosition({10, 0, 0});
    parent->GetTransform().SetEulerAngles({0, 90, 0});
    GameObject* child = NewObject("Child");
    child->GetTransform().SetPosition({10, 0, 5});
    child->GetTransform().SetParent(&parent->GetTransform());
    Vector3 p = child->GetTransform().Position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
    Vector3 local = child->GetTransform().LocalPosition();
    // The child lies 5 along world z from the parent at (10, 0, 0), which the turned parent sees
    // as (-5, 0, 0).
    EXPECT_NEAR(local.x, -5, 1e-4) << "+z in the world is -x in a parent turned 90 degrees";
    // With false the local numbers are kept instead of the pose: (-5, 0, 0) is now read as a world
    // position, so x jumps from 10 to -5.
    child->GetTransform().SetParent(nullptr, false);
    EXPECT_NEAR(child->GetTransform().Position().x, -5, 1e-4);
}

TEST_F(LifecycleTest, TheStructureVersionMovesWithEveryChangeAWalkOfTheTreeWouldSee) {
    GameObject* parent = NewObject("Parent");
    GameObject* child = NewObject("Child", &parent->GetTransform());
    auto* probe = child->AddComponent<HookProbe>();
    GameObject* loose = NewObject("Loose");
    // Lets the new components start first, so the cases measure only their own change.
    RunFrames(1);
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    // Order matters: child is switched off before on, and the probe, its object and the parent are
    // destroyed from the inside out, each while it still exists. The destroying cases run a frame
    // because the object or component goes only when the frame ends.
    const Case cases[] = {
        {"object made", [&] { NewObject("Made", &parent->GetTransform()); }},
        {"component added", [&] { loose->AddComponent<HookProbe>(); }},
        {"object deactivated", [&] { child->SetActive(false); }},
        {"object activated", [&] { child->SetActive(true); }},
        {"parent changed", [&] { loose->GetTransform().SetParent(&parent->GetTransform()); }},
        {"component destroyed", [&] { Destroy(probe), RunFrames(1); }},
        {"object destroyed", [&] { Destroy(child), RunFrames(1); }},
        {"root object destroyed", [&] { Destroy(parent), RunFrames(1); }},
    };
    for (const Case& c : cases) {
        // Read anew for each case, since the version is shared by all objects and must rise with
        // every single change.
        uint64_t before = GameObject::StructureVersion();
        c.make();
        EXPECT_GT(GameObject::StructureVersion(), before) << c.change;
    }
    // Moving, turning and switching components leave what a walk finds as it was.
    GameObject* still = NewObject("Still");
    auto* quiet = still->AddComponent<HookProbe>();
    RunFrames(1);
    // Taken after the object, its component and their first frame, which may move the version
    // themselves; from here on it must stay exactly equal, also across the three frames below.
    uint64_t before = GameObject::StructureVersion();
    still->GetTransform().SetPosition({1, 2, 3});
    still->GetTransform().SetEulerAngles({0, 45, 0});
    quiet->SetEnabled(false);
    quiet->SetEnabled(true);
    RunFrames(3);
    EXPECT_EQ(GameObject::StructureVersion(), before);
}

}  // namespace
