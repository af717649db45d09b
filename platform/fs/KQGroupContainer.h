#pragma once

// Application group containers: a folder shared by an application and its
// extensions, "/var/owner/Library/GroupContainers/<group>" under the state
// root (ours). A container exists once its folder does.

#include <optional>
#include <string>

namespace KQGroupContainer {

inline constexpr const char KQGroupContainersFolder[] = "/var/owner/Library/GroupContainers";

// The container's resolved path; none for a group with no folder or a name that is not one plain name.
std::optional<std::string> containerPathForSecurityApplicationGroupIdentifier(const std::string& group);

}  // namespace KQGroupContainer
