#pragma once

// File status as the system's tools read it: one stat of a path, a folder's
// entries without hidden files, account names, and the system's user ids
// mapped onto this state root (the phone's user 501 is the root's owner).

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The phone's own user, whose files the system's databases are.
inline constexpr uid_t KQSystemOwnerUserID = 501;

// Follows links. None with `errnoOut` set on failure.
std::optional<struct stat> KQStatPath(const std::string& path, int* errnoOut = nullptr);
// The entries' names (no "." or "..", none starting with "."), sorted. None with `errnoOut`.
std::optional<std::vector<std::string>> KQDirectoryEntriesWithoutHiddenFiles(const std::string& path,
                                                                            int* errnoOut = nullptr);
// The account name of a user id; the number as text when the account database does not know it.
std::string KQAccountNameForUserID(uid_t uid);
// The local user id standing for a system user id: 501 is the owner of the
// state root; any other id stays itself.
uid_t KQLocalUserIDForSystemUserID(uid_t systemUID);
