#pragma once

// The Voicemail tab's tests: the phone app's bundle, with its own string
// tables, as the main bundle, and the fake voicemail service over a store
// under the root.

#include <filesystem>
#include <string>

#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VMTestVoicemailServer.h"

class VoicemailTabTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installVoicemailTestBundle(root(), "Callwright.app", "com.orvane.callwright", voicemailTestGeneralStrings(),
                                   voicemailTestUIStrings());
        // The app's own tables over the test ones, so the screens show the words a person reads.
        std::string tables = root() + "/Applications/Callwright.app/en.lang/";
        for (const auto& entry : std::filesystem::directory_iterator(KQ_TEST_CALLWRIGHT_RESOURCES "/en.lang"))
            std::filesystem::copy_file(entry.path(), tables + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Applications/Callwright.app"));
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
