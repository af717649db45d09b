#pragma once
// Whether a user may read a whole folder that it names to a more privileged
// process: the folder itself (not a link), every folder below listed and
// entered, every file read. Links are never followed, so what they point to
// is not judged (a copy keeps them as links); devices, pipes and sockets are
// refused. `reason` says what failed.
#include <cstdint>
#include <string>

bool KQUserCanReadTree(const std::string& path, uint32_t uid, std::string* reason = nullptr);
