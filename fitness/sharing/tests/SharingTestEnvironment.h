#pragma once

// What the sharing screens' tests share: the app's bundle with its own
// English tables and the libraries' bundles (the screens show their words),
// an empty friend list model and the services made on it.

#include "fitness/sharing/QYSharingServices.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/kits/sharing/KSClient.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

#include <optional>
#include <string>

class SharingTestEnvironment : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        auto texts = KQBundle::dictionaryWithContentsOfFile(KQ_FITNESS_TABLES "/Localizable.strings");
        ASSERT_TRUE(texts);
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", *texts}}));
        installLibraryBundles();
        services.friendListManager = manager;
        services.friendManager = QYFriendManager::initWithClient(KSClient::initWithHealthStore(nullptr));
        services.formattingManager = KVUIFormattingManager::initWithUnitManager(nullptr);
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        registry.reset();
        KQTestEnvironment::TearDown();
    }

    // The registry's one watch, active with that major system version; 0 leaves no active watch.
    void pairWatchOfVersion(int64_t major) {
        if (!registry) {
            registry = VXTestRegistry::init();
            registry->startListening();
        }
        if (major <= 0) {
            registry->setActiveDevice(std::nullopt);
            return;
        }
        if (!watch) watch = registry->addDevice("Watch");
        registry->setActiveDevice(*watch);
        registry->setSystemVersion(*watch, std::to_string(major) + ".0");
    }

    std::shared_ptr<VXTestRegistry> registry;
    std::optional<KQUUID> watch;
    std::shared_ptr<KSFriendListSectionManager> manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    QYSharingServices services;
};
