/*
 * Joins the group name onto the resolved containers folder and returns the path only if a
 * directory stands there; nothing is created.
 */
#include "platform/fs/KQGroupContainer.h"

#include <filesystem>

#include "platform/fs/KQRoot.h"

namespace KQGroupContainer {

std::optional<std::string> containerPathForSecurityApplicationGroupIdentifier(const std::string& group) {
    auto path = KQRoot::joinConfined(KQRoot::resolve(KQGroupContainersFolder), group);
    std::error_code ec;
    if (!path || !std::filesystem::is_directory(*path, ec)) return std::nullopt;
    return path;
}

}  // namespace KQGroupContainer
