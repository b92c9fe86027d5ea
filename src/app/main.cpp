// ledgekick: opens a window and plays, or runs headless when there is no display.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/app_options.h"
#include "app/autoplay_script.h"
#include "app/huge_page_heap.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/prefs_store.h"
#include "engine/core/scene_dump.h"
#include "engine/input/input_script.h"
#include "flow/developer_manager.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "tools/autoplayer.h"
#include "tools/run_observer.h"
#include "tools/tool_commands.h"

namespace {

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

constexpr double DEFAULT_HEADLESS_SECONDS = 5.0;

/// The engine as the tools use it: headless, no window, settings in a folder of their own.
ToolHost MakeToolHost() {
    ToolHost host;
    host.defaultAssets = LK_DEFAULT_ASSETS_DIR;
    host.startEngine = [](const std::filesystem::path& assets, std::string& error) {
        char folder[] = "/tmp/ledgekick-tool-XXXXXX";
        if (!mkdtemp(folder)) {
            error = "cannot make a temporary settings folder";
            return false;
        }
        EngineConfig config;
        config.assetsDir = assets;
        config.dataDir = folder;
        config.cacheDir = DefaultCacheDir();
        config.display = Display::None;
        config.realClock = false;
        config.seed = 1;
        Engine::Init(config);
        Engine::SetRenderingEnabled(false);
        return true;
    };
    host.loadScene = [](const std::string& scene, std::string& error) {
        return Engine::LoadSceneNow(scene, error);
    };
    host.runFrame = [] { Engine::RunFrame(); };
    host.stopEngine = [] {
        std::filesystem::path folder = Engine::Config().dataDir;
        Engine::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    };
    return host;
}

}  // namespace

int main(int argc, char** argv) {
    HugePageHeap::Prepare();
    if (argc > 1 && IsToolCommand(argv[1]))
        return RunToolCommand(argc, argv, MakeToolHost());
    AppOptions options;
    if (auto code = ParseCommandLine(argc, argv, options))
        return *code;

    bool headless = options.headless || !HasDisplay();
    if (headless && !options.headless)
        std::cout << "No display found: running headless.\n";
    if (headless) {
        // Captures use Mesa's offscreen context; no X server is needed.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }

    InputScript script;
    bool scripted = !options.inputScript.empty() || !options.autoplay.empty();
    if (!options.inputScript.empty()) {
        std::string error;
        if (!script.Load(options.inputScript, error)) {
            std::cerr << "ledgekick: bad input script: " << error << "\n";
            return 2;
        }
    }

    EngineConfig config;
    config.assetsDir = options.assetsDir;
    config.dataDir = options.dataDir;
    config.cacheDir = options.cacheDir;
    config.display =
        headless ? (options.screenshot.empty() ? Display::None : Display::Offscreen) : Display::Window;
    config.fullscreen = options.fullscreen;
    config.screenWidth = options.width;
    config.screenHeight = options.height;
    config.realClock = !headless || options.realtime;
    config.seed =
        options.seedGiven ? options.seed : static_cast<uint64_t>(Clock::WallNow().microsecondsSinceEpoch);
    Engine::Init(config);
    if (scripted)
        Engine::PlayInputScript(&script);
    DeveloperManager::SetShown(options.dev);
    // Headless frames are not drawn, except the last one when a screenshot is asked for.
    Engine::SetRenderingEnabled(!headless);
    // The level and what the scene's components set while they wake go to the settings file in
    // one write.
    std::optional<PrefsStore::WriteHold> holdSettings(std::in_place);
    if (options.level)
        Prefs::SetInt("LevelId", *options.level);
    std::optional<Autoplayer> autoplayer;
    if (auto policy = ParseAutoplayPolicy(options.autoplay))
        autoplayer.emplace(*policy, config.seed);
    std::vector<AutoplayInput> played;
    RunObserver observer;
    // One look at the scene per frame serves both: the observer's look after a frame is what the
    // autoplayer would see before the next one, as nothing runs in between.
    PlayerView view;
    bool viewCurrent = false;
    const bool observing = !options.runSummary.empty() || options.exitAtEnd;

    std::string error;
    bool loaded = Engine::LoadSceneNow(options.scene, error);
    holdSettings.reset();
    if (!loaded) {
        std::cerr << "ledgekick: cannot load scene \"" << options.scene << "\":\n" << error << "\n";
        Engine::Shutdown();
        return 1;
    }

    std::optional<double> seconds = options.seconds;
    if (headless && !seconds && !options.frames)
        seconds = DEFAULT_HEADLESS_SECONDS;
    if (headless) {
        std::cout << "Running \"" << options.scene << "\" headless for "
                  << (options.frames ? std::to_string(*options.frames) + " frames"
                                     : std::to_string(*seconds) + " s of game time")
                  << ".\n";
    }

    int frame = 0;
    while (!Engine::QuitRequested()) {
        if (options.frames && frame >= *options.frames)
            break;
        if (seconds && Time::GameTime() >= *seconds - 1e-9)
            break;
        bool last = (options.frames && frame + 1 >= *options.frames);
        if (headless && !options.screenshot.empty() && last)
            Engine::SetRenderingEnabled(true);
        double frameStart = Clock::MonotonicSeconds();
        if (autoplayer) {
            // Events added now are due at this frame's start, so the frame's input step plays them.
            played.clear();
            if (!viewCurrent)
                view.Capture(Time::GameTime());
            autoplayer->Think(view, played);
            AddToScript(Time::GameTime(), played, script);
        }
        Engine::RunFrame();
        viewCurrent = false;
        ++frame;
        // The observer reads the whole scene each frame, so it watches only when its summary or the
        // end of the run is asked for.
        if (observing) {
            view.Capture(Time::GameTime());
            viewCurrent = true;
            observer.Observe(view);
        }
        if (options.exitAtEnd && observer.SecondsSinceEnd(Time::GameTime()) >= 1.0)
            break;
        if (config.realClock) {
            int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 60;
            double wait = 1.0 / fps - (Clock::MonotonicSeconds() - frameStart);
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }

    int exitCode = 0;
    if (!options.screenshot.empty()) {
        if (headless) {
            Engine::SetRenderingEnabled(true);
            Engine::RenderNow();
        }
        if (!Engine::Screenshot(options.screenshot)) {
            std::cerr << "ledgekick: could not write the screenshot " << options.screenshot << "\n";
            exitCode = 1;
        }
    }
    if (!options.dumpScene.empty() && !SceneDump::WriteFile(options.dumpScene, error)) {
        std::cerr << "ledgekick: " << error << "\n";
        exitCode = 1;
    }
    if (!options.record.empty() && !script.Save(options.record, error)) {
        std::cerr << "ledgekick: " << error << "\n";
        exitCode = 1;
    }
    if (!options.runSummary.empty() && !observer.Write(options.runSummary, error)) {
        std::cerr << "ledgekick: " << error << "\n";
        exitCode = 1;
    }
    std::cout << "Ran " << frame << " frames, " << Time::GameTime() << " s of game time.\n";
    if (headless) {
        // Tearing the scene down object by object, and the modules after it, changes no file and
        // costs a few milliseconds: the process ends with the files written and the streams out.
        Engine::CloseForExit();
        std::cout.flush();
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    Engine::Shutdown();
    return exitCode;
}
