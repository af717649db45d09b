#pragma once

// A registry with one active watch (its pairing data store made), served
// to the coordinator's registry client.

#include <string>

#include "platform/core/KQUUID.h"
#include "platform/kits/twinsync/XTYSyncSession.h"
#include "platform/testing/VXPairedWatchTest.h"

class XTDTestFixture : public VXPairedWatchTest {
protected:
    std::string storageDirectory() { return storePath() + "/TwinSync"; }

    static std::shared_ptr<XTYActivityInfo> info(const std::string& label, double timeout = 0,
                                                 std::optional<std::string> prelaunch = std::nullopt) {
        return XTYActivityInfo::initWithLabel(label, "com.test.activity." + label, std::nullopt, timeout, prelaunch);
    }

    XTYSyncSessionRef session(const std::vector<std::shared_ptr<XTYActivityInfo>>& infos,
                              XTYSyncSessionType type = XTYSyncSessionType::Initial,
                              XTYSyncSessionState state = XTYSyncSessionState::NotStarted) {
        XTYSyncSession::Activities activities;
        for (const auto& i : infos) activities.push_back(XTYSyncSessionActivity::initWithActivityInfo(i));
        return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
            watch, 1, KQUUID::random(), type, false, std::move(activities), state);
    }
};
