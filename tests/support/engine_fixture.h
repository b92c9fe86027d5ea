#pragma once
/// The real engine, headless, reset for every test: virtual clock, fixture assets, no data dir.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "platform/scene.h"
#include "platform/time.h"

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Override before SetUp runs (in the test's constructor) to change the set-up.
    EngineConfig config;

    void RunFrames(int frames);
    /// Runs frames until `seconds` of game time have passed.
    void RunSeconds(double seconds);
    /// Loads `<fixtures>/<folder>/scenes/<name>.json`-style scenes through the normal path; fails the test
    /// when the file is bad.
    void LoadScene(const std::string& name);
    /// A fresh, empty scene object in the scene.
    GameObject* NewObject(const std::string& name, Transform* parent = nullptr);
    /// A copy of the template `templateName` (under `parent`, as Instantiate places it); fails the
    /// test and returns nullptr when the template cannot be loaded.
    GameObject* Copy(const std::string& templateName, Transform* parent = nullptr);
    /// Runs frames until `done` holds or `seconds` of game time pass; true when it held.
    template <class F>
    bool RunUntil(F done, double seconds) {
        double end = Time::GameTime() + seconds;
        while (Time::GameTime() < end) {
            if (done())
                return true;
            Engine::RunFrame();
        }
        return done();
    }
    /// A writable temporary folder, removed after the test.
    std::filesystem::path TempDir();

private:
    std::filesystem::path _tempDir;
};

/// The folder of test fixtures (tests/).
std::filesystem::path FixturesDir();

/// The first live object named `name`, in creation order, or nullptr.
GameObject* Named(const std::string& name);
