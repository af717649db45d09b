#pragma once

// A temporary state root for one benchmark, removed when it ends. Header
// only, so benchmarks use it without linking the test libraries.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/KQRoot.h"

struct KQBenchRoot {
    explicit KQBenchRoot(const std::string& name) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kq-" + name + "-bench-XXXXXX";
        path = ::mkdtemp(pattern.data());
        KQRoot::setPathForTesting(path);
    }
    ~KQBenchRoot() {
        KQRoot::setPathForTesting({});
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    KQBenchRoot(const KQBenchRoot&) = delete;
    KQBenchRoot& operator=(const KQBenchRoot&) = delete;
    std::string path;
};
