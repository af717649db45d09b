#pragma once

// What a test of a pushed page stands on: the libraries' bundles (their
// words), a profile kept for the process whose activity chain ends at a test
// root, and a key window with a navigation controller to push on.

#include <memory>

#include "health/QVProfile.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXView.h"

class QVPageTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
        profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXNavigationController> navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
};
