/*
 * Runs the engine one frame at a time with a chosen virtual frame time and checks what each frame
 * did: how many fixed steps it took, in which order it called the hooks, and how far the clocks
 * moved. The probes write entries such as "A.F" for FixedUpdate and "A.U" for Update to the shared
 * HookLog(), which the tests clear just before the frame they judge. FrameHookOrderTest keeps its
 * own list of the objects it made, and CheckFrame predicts the log from that list before it runs
 * the frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine_fixture.h"
#include "platform/time.h"
#include "probe_components.h"

namespace {

class StepCounter : public Component {
    LK_COMPONENT(StepCounter)
public:
    void FixedUpdate() override {
        ++steps;
        // Read inside the hook, because the expected value is the physics step and not the frame
        // time, which differs from it in most of the cases below.
        lastFixedDelta = Time::DeltaTime();
    }
    int steps = 0;
    float lastFixedDelta = 0;
};
LK_REGISTER_COMPONENT(StepCounter, "StepCounter")
void StepCounter::Reflect(Reflector<StepCounter>&) {}

struct FrameCase {
    float frameTime;
    std::vector<int> stepsPerFrame;
};

// gtest finds this by argument lookup when it prints a parameter; without it a failing case would
// be shown as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.frameTime << " s frames";
}

class FixedStepTest : public EngineFixture, public ::testing::WithParamInterface<FrameCase> {
public:
    // Set in the constructor because gtest builds the fixture before it calls SetUp; GetParam() is
    // already valid at this point.
    FixedStepTest() { config.virtualFrameTime = GetParam().frameTime; }
};

TEST_P(FixedStepTest, FixedStepsFollowTheAccumulator) {
    auto* counter = NewObject("Counter")->AddComponent<StepCounter>();
    std::vector<int> perFrame;
    for (size_t i = 0; i < GetParam().stepsPerFrame.size(); ++i) {
        int before = counter->steps;
        // One frame per turn, so the difference in the counter is the number of steps of that
        // frame alone.
        RunFrames(1);
        perFrame.push_back(counter->steps - before);
    }
    EXPECT_EQ(perFrame, GetParam().stepsPerFrame);
    // Holds only if a step has run, so every case must contain at least one frame with a nonzero
    // count.
    EXPECT_FLOAT_EQ(counter->lastFixedDelta, 0.02f) << "inside FixedUpdate the delta is the physics step";
}

INSTANTIATE_TEST_SUITE_P(OddFrameTimes, FixedStepTest,
                         ::testing::Values(FrameCase{0.03f, {1, 2, 1, 2, 1}},
                                           FrameCase{0.007f, {0, 0, 1, 0, 0, 1}},
                                           FrameCase{0.05f, {2, 3, 2, 3}}, FrameCase{0.02f, {1, 1, 1}}));

// Components with one, both or neither of the per-frame hooks; the frame calls each hook only on
// classes that override it, so these check the order survives that, also for an inherited hook.
class UpdateProbe : public Component {
    LK_COMPONENT(UpdateProbe)
public:
    void Update() override { HookLog().push_back(GetGameObject().Name() + ".U"); }
};
LK_REGISTER_COMPONENT(UpdateProbe, "UpdateProbe")
void UpdateProbe::Reflect(Reflector<UpdateProbe>&) {}

class FixedProbe : public Component {
    LK_COMPONENT(FixedProbe)
public:
    void FixedUpdate() override { HookLog().push_back(GetGameObject().Name() + ".F"); }
};
LK_REGISTER_COMPONENT(FixedProbe, "FixedProbe")
void FixedProbe::Reflect(Reflector<FixedProbe>&) {}

// Update comes from its base.
class BothProbe : public UpdateProbe {
    LK_COMPONENT(BothProbe)
public:
    void FixedUpdate() override { HookLog().push_back(GetGameObject().Name() + ".F"); }
};
LK_REGISTER_COMPONENT(BothProbe, "BothProbe")
void BothProbe::Reflect(Reflector<BothProbe>&) {}

class QuietProbe : public Component {
    LK_COMPONENT(QuietProbe)
public:
    // Counts starts so that a test can tell whether switching an object off and on starts its
    // components again.
    void Start() override { ++starts; }
    int starts = 0;
};
LK_REGISTER_COMPONENT(QuietProbe, "QuietProbe")
void QuietProbe::Reflect(Reflector<QuietProbe>&) {}

class FrameHookOrderTest : public EngineFixture {
public:
    FrameHookOrderTest() { config.virtualFrameTime = 0.02f; }  // one fixed step per frame

protected:
    enum Kind { U, F, BOTH, QUIET };
    struct Entry {
        std::string name;
        Kind kind;
        Ref<GameObject> object;
        // A plain pointer that is valid only while the object lives; CheckFrame erases doomed
        // entries after their last frame, before anything reads it again.
        Component* component = nullptr;
        bool doomed = false;
    };

    void Make(const std::string& name, Kind kind) {
        GameObject* object = NewObject(name);
        object->AddComponent<QuietProbe>();  // components without hooks sit between the others
        Component* c = nullptr;
        switch (kind) {
            case U:
                c = object->AddComponent<UpdateProbe>();
                break;
            case F:
                c = object->AddComponent<FixedProbe>();
                break;
            case BOTH:
                c = object->AddComponent<BothProbe>();
                break;
            case QUIET:
                c = object->AddComponent<QuietProbe>();
                break;
        }
        // Appended in creation order, which is the order CheckFrame expects of both the hooks and
        // the object list.
        entries.push_back({name, kind, Ref<GameObject>(object), c});
    }
    // The name must belong to an entry still in the list, as the result of the search is
    // dereferenced directly. The reference lasts only until Make or CheckFrame changes the vector.
    Entry& At(const std::string& name) {
        return *std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    }
    void Doom(const std::string& name) {
        Destroy(At(name).object.Get());
        // Only a mark: the object still runs in the next frame, so CheckFrame goes on expecting
        // its hooks there and drops the entry afterwards.
        At(name).doomed = true;
    }

    /// Runs a frame and checks its hook calls against creation order: every fixed step first, then
    /// every update, each only on live, active and enabled components; then the object list.
    void CheckFrame(const char* step) {
        // Worked out before the frame runs, while the components of doomed objects still exist and
        // can be asked for their state.
        std::vector<std::string> expected;
        // Going through all entries once per hook puts every ".F" before the first ".U". For the
        // first frame of the test below this gives B.F, C.F, F.F, A.U, C.U, E.U. It relies on
        // exactly one fixed step per frame.
        for (const char* hook : {".F", ".U"}) {
            for (const Entry& e : entries) {
                bool has = hook[1] == 'F' ? (e.kind == F || e.kind == BOTH) : (e.kind == U || e.kind == BOTH);
                if (has && e.component->IsActiveAndEnabled())
                    expected.push_back(e.name + hook);
            }
        }
        HookLog().clear();
        RunFrames(1);
        EXPECT_EQ(HookLog(), expected) << step;
        // Must come before the comparison with World::Objects(), which no longer lists the
        // destroyed objects once the frame has ended.
        std::erase_if(entries, [](const Entry& e) { return e.doomed; });
        std::vector<GameObject*> live;
        for (const Entry& e : entries) {
            EXPECT_TRUE(e.object) << step << ": " << e.name;
            live.push_back(e.object.Get());
        }
        // The whole list is compared, so a test that uses CheckFrame has to create all its objects
        // through Make, and an empty place left in the list counts as a failure.
        std::vector<GameObject*> listed(World::Objects().begin(), World::Objects().end());
        EXPECT_EQ(listed, live) << step << ": the object list keeps creation order and drops the destroyed";
        EXPECT_EQ(std::count(World::Behaviours().begin(), World::Behaviours().end(), nullptr), 0) << step;
    }

    std::vector<Entry> entries;
};

TEST_F(FrameHookOrderTest, HooksFollowCreationOrderThroughDestroysNewcomersAndSwitches) {
    for (auto [name, kind] : {std::pair{"A", U}, {"B", F}, {"C", BOTH}, {"D", QUIET}, {"E", U}, {"F", F}})
        Make(name, kind);
    CheckFrame("first frame");
    Doom("B");
    Doom("D");
    CheckFrame("B and D destroyed: they take part in their last frame");
    CheckFrame("after B and D");
    Make("G", BOTH);
    Make("H", U);
    Doom("A");
    // A still runs although it is doomed, and the newcomers come last in each pass: C.F, F.F, G.F,
    // then A.U, C.U, E.U, G.U, H.U.
    CheckFrame("G and H new, A destroyed");
    // Covers both ways of silencing a component: by its own switch, and through its object.
    At("E").component->SetEnabled(false);
    At("C").object->SetActive(false);
    CheckFrame("E disabled, C inactive");
    At("E").component->SetEnabled(true);
    Make("I", F);
    Doom("G");
    Doom("H");
    CheckFrame("E enabled again, I new, G and H destroyed");
    // C has to return to its old place ahead of E and F, not to the end behind I.
    At("C").object->SetActive(true);
    Make("J", BOTH);
    CheckFrame("C active again, J new");
    // Index 1 is the QuietProbe that Make adds first; the cast is unchecked, so it depends on that
    // order. One start means that reactivating C did not start it again.
    EXPECT_EQ(static_cast<QuietProbe*>(At("C").object->Components()[1].get())->starts, 1);
}

// Runs a switch handed to it once, in its next Update: a hook that changes other components while
// the frame walks them.
class Switcher : public Component {
    LK_COMPONENT(Switcher)
public:
    void Update() override {
        HookLog().push_back(GetGameObject().Name() + ".U");
        // The action is emptied before it runs, so it cannot run again in a later frame; when none
        // was set, the frame only logs.
        if (auto run = std::exchange(action, nullptr))
            run();
    }
    std::function<void()> action;
};
LK_REGISTER_COMPONENT(Switcher, "Switcher")
void Switcher::Reflect(Reflector<Switcher>&) {}

TEST_F(FrameHookOrderTest, ASwitchMadeByAHookIsSeenByTheHooksAfterItInTheSamePass) {
    GameObject* a = NewObject("A");
    Switcher* first = a->AddComponent<Switcher>();
    GameObject* b = NewObject("B");
    b->AddComponent<UpdateProbe>();
    GameObject* c = NewObject("C");
    UpdateProbe* probe = c->AddComponent<UpdateProbe>();
    Switcher* last = NewObject("D")->AddComponent<Switcher>();
    // Gets the starts out of the way, so each case below sees a plain Update pass in the order A,
    // B, C, D.
    RunFrames(1);  // all started

    struct Case {
        const char* name;
        std::function<void()> byFirst, byLast;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> all = {"A.U", "B.U", "C.U", "D.U"};
    // The cases build on each other: each begins with the switches as the one before left them, so
    // they cannot be reordered or run alone. A is given an action only in cases where it is
    // active, since a hidden Switcher would not get to run it.
    const Case cases[] = {
        {"nothing switched", nullptr, nullptr, all},
        {"A hides B", [&] { b->SetActive(false); }, nullptr, {"A.U", "C.U", "D.U"}},
        {"B stays hidden", nullptr, nullptr, {"A.U", "C.U", "D.U"}},
        {"A shows B again", [&] { b->SetActive(true); }, nullptr, all},
        {"A disables C's probe", [&] { probe->SetEnabled(false); }, nullptr, {"A.U", "B.U", "D.U"}},
        {"A enables it again", [&] { probe->SetEnabled(true); }, nullptr, all},
        {"D hides A, which has had its turn", nullptr, [&] { a->SetActive(false); }, all},
        {"A hidden", nullptr, nullptr, {"B.U", "C.U", "D.U"}},
        {"D shows A, too late for this pass", nullptr, [&] { a->SetActive(true); }, {"B.U", "C.U", "D.U"}},
        {"A back", nullptr, nullptr, all},
    };
    for (const Case& k : cases) {
        first->action = k.byFirst;
        last->action = k.byLast;
        HookLog().clear();
        RunFrames(1);
        EXPECT_EQ(HookLog(), k.expected) << k.name;
    }
}

// 60 frames of 1/60 s make one second. Game time and frame count are compared as absolute values,
// so both must start at zero for the test, while local time is measured against a reading taken
// first.
TEST_F(EngineFixture, GameTimeAndLocalTimeAdvanceByTheVirtualFrameTime) {
    DateTime start = Time::LocalNow();
    RunFrames(60);
    EXPECT_NEAR(Time::GameTime(), 1.0, 1e-6);
    EXPECT_NEAR(Time::LocalNow().SecondsSince(start), 1.0, 1e-3);
    EXPECT_EQ(Time::FrameCount(), 60u);
}

}  // namespace
