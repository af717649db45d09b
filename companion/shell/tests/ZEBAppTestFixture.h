#pragma once

// The companion app launched headless on a test registry: the base of the
// app-level test suites. TearDown drops the app before the registry, so the
// app's last registry calls still find it.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBTabBar.h"
#include "platform/fs/KQRoot.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXApplication.h"

// The stand-in gallery bundle at its place under the test's root, as the system ships it.
inline void installGalleryBundle() {
#ifdef KQ_TEST_GALLERY_BUNDLE
    namespace fs = std::filesystem;
    const fs::path target = KQRoot::resolve(std::string(ZEBGalleryBundleFolder) + "/" + ZEBGalleryBundleName);
    if (fs::exists(target)) return;
    fs::create_directories(target.parent_path());
    fs::copy(KQ_TEST_GALLERY_BUNDLE, target, fs::copy_options::recursive);
#endif
}

class ZEBAppTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        runUntilIdle();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    void launch() {
        installGalleryBundle();
        UXApplication::_setPrincipalClass(ZEBPreferencesAppController::kqClass());
        app = ZEBPreferencesAppController::shared();
        ASSERT_NE(app, nullptr);
        app->setDelegate(app);
        app->_finishLaunching({});
        runUntilIdle();
    }

    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<ZEBPreferencesAppController> app;
};
