#pragma once

// The companion app launched headless on a test registry: the base of the
// app-level test suites. TearDown drops the app before the registry, so the
// app's last registry calls still find it.

#include <memory>

#include <gtest/gtest.h>

#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBTabBar.h"
#include "companion/shell/tests/ZEBGalleryBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXApplication.h"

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
