/*
 * Loads a named text table whole from the "tables" folder of the assets directory.
 */
#include "platform/resources.h"

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"

namespace Resources {
bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// A refused name and a file that cannot be opened both give nullopt, while an empty file gives an
// empty string.
std::optional<std::string> LoadText(std::string_view name) {
    // Only plain names: a name can never reach outside the tables folder.
    if (!IsValidName(name))
        return std::nullopt;
    std::filesystem::path file = Engine::Config().assetsDir / "tables" / (std::string(name) + ".txt");
    // Binary mode keeps the file's line endings.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
}  // namespace Resources
