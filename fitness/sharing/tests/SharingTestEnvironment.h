#pragma once

// What the sharing screens' tests share: the app's bundle with an empty
// strings table (texts show as their keys), an empty friend list model and
// the services made on it.

#include "fitness/sharing/QYSharingServices.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/kits/sharing/KSClient.h"
#include "platform/testing/KQTestEnvironment.h"

class SharingTestEnvironment : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{}}}));
        services.friendListManager = manager;
        services.friendManager = QYFriendManager::initWithClient(KSClient::initWithHealthStore(nullptr));
        services.formattingManager = KVUIFormattingManager::initWithUnitManager(nullptr);
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }

    std::shared_ptr<KSFriendListSectionManager> manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    QYSharingServices services;
};
