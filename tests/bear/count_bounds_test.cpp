// Counts read from scene files that size pools and buffers: a count far out of range is logged
// once and brought inside its bounds when the component is created, instead of reserving
// gigabytes or making a billion copies.

#include <gtest/gtest.h>

#include <fstream>

#include "bear/battery_spawner.h"
#include "engine/core/log_capture.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "platform/effects.h"
#include "platform/fracture.h"

namespace {

// Each case here writes a small scene by hand, loads it and checks the clamped counts together
// with the messages logged for them. LoadObjects wraps the given objects into Counts.json in the
// temporary directory, which the constructor makes the scenes directory, while templates still
// come from the shipped assets. Find then reaches the created components by object name. The log
// is cleared just before the load, so the message counts belong to that load and what follows it.
class CountBoundsTest : public EngineFixture {
protected:
    CountBoundsTest() {
        config.assetsDir = FixturesDir().parent_path() / "assets";
        config.scenesDir = TempDir();
    }
    void LoadObjects(const std::string& objects) {
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before the scene is loaded from it.
        std::ofstream(TempDir() / "Counts.json") << "{\"objects\": [" << objects << "]}";
        LogCapture::Clear();
        LoadScene("Counts");
    }
    template <class T>
    T* Find(const std::string& name) {
        for (GameObject* object : World::Objects()) {
            // Entries of the world's list can be null, hence the check before the name is read.
            if (object && object->Name() == name)
                return object->GetComponent<T>();
        }
        return nullptr;
    }
};

TEST_F(CountBoundsTest, CountsOutsideTheirBoundsAreLoggedAndBroughtInside) {
    LoadObjects(R"(
      {"name": "Burst", "components": [{"type": "ParticleEffect", "_count": 2147483647}]},
      {"name": "Sparks", "components": [{"type": "ParticleEffect", "_count": -4}]},
      {"name": "Drops", "components": [{"type": "BatterySpawner", "_battery": "template:Battery",
                                        "_copyCount": 1000000000, "_copyCountInTutorial": -2}]},
      {"name": "Vase", "components": [{"type": "MeshRenderer", "mesh": "mesh:Cube"},
                                       {"type": "BreakableBody", "_fragmentCount": 1000000}]})");
    EXPECT_EQ(Find<ParticleEffect>("Burst")->Count(), ParticleEffect::MAX_COUNT);
    EXPECT_EQ(
        LogCapture::Count("ParticleEffect on \"Burst\": _count 2147483647 is outside 0..10000; using 10000"),
        1);
    EXPECT_EQ(Find<ParticleEffect>("Sparks")->Count(), 0);
    EXPECT_EQ(LogCapture::Count("ParticleEffect on \"Sparks\": _count -4 is outside"), 1);

    EXPECT_EQ(LogCapture::Count(
                  "BatterySpawner on \"Drops\": _copyCount 1000000000 is outside 0..1000; using 1000"),
              1);
    EXPECT_EQ(LogCapture::Count("BatterySpawner on \"Drops\": _copyCountInTutorial -2 is outside"), 1);
    // The pool itself is measured, not just the field: 1000000000 requested copies end as exactly
    // 1000.
    EXPECT_EQ(Find<Managers::BatterySpawner>("Drops")->BatteriesPool().size(), 1000u);

    BreakableBody* vase = Find<BreakableBody>("Vase");
    // The fragment count is read only after Prepare, and its message must still have been logged
    // just once by then.
    vase->Prepare();
    EXPECT_EQ(vase->FragmentCount(), BreakableBody::MAX_FRAGMENTS);
    EXPECT_EQ(LogCapture::Count("_fragmentCount 1000000 is outside 1..64; using 64"), 1);
    RunFrames(2);
}

}  // namespace
