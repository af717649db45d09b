#pragma once

// The Voicemail tab's tests: the phone app's bundle, with its own string
// tables, as the main bundle, and the fake voicemail service over a store
// under the root.

#include <string>

#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VMTestVoicemailServer.h"

class VoicemailTabTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installVoicemailTestBundle(root(), "Callwright.app", "com.orvane.callwright");
        server = VMTestVoicemailServer::install();
    }
    void TearDown() override {
        server.reset();
        KQTestEnvironment::TearDown();
        KQBundle::setMainBundle(nullptr);
    }
    static VMStoreRecord record(uint64_t identifier, std::string sender, std::string iso = "us", uint32_t flags = 0) {
        VMStoreRecord r;
        r.identifier = identifier;
        r.flags = flags;
        r.sender = std::move(sender);
        r.senderISOCountryCode = std::move(iso);
        r.date = KQDate::dateWithTimeIntervalSinceReferenceDate(KQTestEnvironment::kStartWallTime - 60.0 * identifier);
        r.duration = 30;
        return r;
    }
    std::shared_ptr<VMTestVoicemailServer> server;
};
