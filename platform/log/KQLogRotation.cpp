#include "platform/log/KQLogRotation.h"

#include <unistd.h>

#include <cstdio>

namespace kq::detail {

std::string rotatedLogPath(const std::string& live, uint32_t n) {
    const bool named = live.size() > 4 && live.compare(live.size() - 4, 4, ".log") == 0;
    std::string path(live, 0, named ? live.size() - 4 : live.size());
    path.append(".").append(std::to_string(n));
    if (named) path.append(".log");
    return path;
}

void rotateLogFiles(const std::string& live, uint32_t count) {
    if (count <= 1) {
        ::unlink(live.c_str());
        return;
    }
    ::unlink(rotatedLogPath(live, count - 1).c_str());
    for (uint32_t n = count - 1; n > 1; --n) ::rename(rotatedLogPath(live, n - 1).c_str(), rotatedLogPath(live, n).c_str());
    ::rename(live.c_str(), rotatedLogPath(live, 1).c_str());
}

}  // namespace kq::detail
