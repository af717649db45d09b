#pragma once
// A copy of a file that came from elsewhere: only a regular file, never
// reached through a symbolic link at the source's last component, into a new
// file (0600) that must not exist yet. A failed copy leaves nothing behind.
#include <string>
bool KQCopyRegularFileWithoutFollowing(const std::string& source, const std::string& destination);
