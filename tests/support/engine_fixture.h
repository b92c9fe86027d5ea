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
    /// A writable temporary folder, removed after the test.
    std::filesystem::path TempDir();

private:
    std::filesystem::path _tempDir;
};

/// The folder of test fixtures (tests/).
std::filesystem::path FixturesDir();
