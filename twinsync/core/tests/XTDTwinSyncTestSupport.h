#pragma once

// Sync-client registrations in the client-list directory and the
// registry's okay-to-sync advice, for the tests of the daemon's parts.

#include <map>
#include <memory>
#include <string>

#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "twinsync/core/tests/XTDFakeSyncClient.h"
#include "twinsync/core/tests/XTDTestFixture.h"

class XTDTwinSyncTestFixture : public XTDTestFixture {
protected:
    void TearDown() override {
        clients.clear();
        XTDTestFixture::TearDown();
    }
    // `types` nil: the registration names no session types. Its client
    // holds every begin, so a session stays running.
    void registerClient(const std::string& label, const KQValue& types = KQValue()) {
        clients[label] = XTDFakeSyncClient::serve("com.test.activity." + label, XTDFakeSyncClient::Mode::Hold);
        KQDictionary plist{{"Label", label}, {"ConnectionServiceName", "com.test.activity." + label}};
        if (!types.isNil()) plist.set("SessionTypes", types);
        writeFile(XTYGetClientListDirectory() + "/" + label + ".plist",
                  *KQPlist::dataFromValue(plist, KQPlistFormat::XML));
    }
    // Sets the advice; posting it is what makes a decision run.
    void advise(uint64_t state, bool post = true) {
        int token = KQKelpra::registerCheck(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification);
        KQKelpra::setState(token, state);
        KQKelpra::cancel(token);
        if (post) KQKelpra::post(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification);
    }
    static uint64_t stateOf(const std::string& name) {
        int token = KQKelpra::registerCheck(name);
        uint64_t state = 0;
        KQKelpra::getState(token, &state);
        KQKelpra::cancel(token);
        return state;
    }
    static void setPreference(const char* domain, const char* key, const KQValue& value) {
        KQPreferences::sharedInstance()->setValueForKey(domain, key, value);
        KQPreferences::sharedInstance()->synchronize(domain);
    }
    std::map<std::string, std::shared_ptr<XTDFakeSyncClient>> clients;

    static std::vector<std::string> labels(const XTYSyncSessionRef& session) {
        std::vector<std::string> out;
        if (session)
            for (const auto& a : session->activities()) out.push_back(a->label());
        return out;
    }
};
