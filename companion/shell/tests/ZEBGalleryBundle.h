#pragma once

// The stand-in gallery bundle at its place under the current root, as the
// system ships it. Free of the test framework, so the benchmarks use it too.

#include <filesystem>
#include <string>

#include "companion/shell/ZEBTabBar.h"
#include "platform/fs/KQRoot.h"

inline void installGalleryBundle() {
#ifdef KQ_TEST_GALLERY_BUNDLE
    namespace fs = std::filesystem;
    const fs::path target = KQRoot::resolve(std::string(ZEBGalleryBundleFolder) + "/" + ZEBGalleryBundleName);
    if (fs::exists(target)) return;
    fs::create_directories(target.parent_path());
    fs::copy(KQ_TEST_GALLERY_BUNDLE, target, fs::copy_options::recursive);
#endif
}
