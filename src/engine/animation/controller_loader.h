#pragma once
/// Reads animation controller files (assets/animation/<Name>.json) into controllers and checks
/// them: every name a condition, state or transition uses must exist, keyframes must ascend, and
/// every clip event must name an entry point that some component type registers.

#include <filesystem>
#include <memory>
#include <string>

class AnimatorController;

namespace ControllerLoader {
/// Registers the "controller" asset kind with the engine's asset registry.
void Register();
/// The controller in `file`, or nullptr with `error` set to "<file>: <json path>: expected ...".
std::shared_ptr<AnimatorController> LoadFile(const std::filesystem::path& file, std::string& error);
}  // namespace ControllerLoader
