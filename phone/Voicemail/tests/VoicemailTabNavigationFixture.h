#pragma once

// The Voicemail tab over the fake voicemail service, with the phone app as
// the shared application (not launched): messages seeded in the store, the
// tab and its model made as the tab bar makes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/PhoneApplication.h"
#include "phone/Voicemail/PHVoicemailLists.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/Voicemail/tests/VoicemailTabTestSupport.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXAudioSystemController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXView.h"

class VoicemailTabNavigationTest : public VoicemailTabTest {
protected:
    void SetUp() override {
        VoicemailTabTest::SetUp();
        UXApplication::_setPrincipalClass(CallwrightApplication::kqClass());
        app = kq::as<CallwrightApplication>(UXApplication::sharedApplication());
        PHVoicemailNavigationController::_resetBadgeCacheForTesting();
    }
    void TearDown() override {
        tab.reset();
        app.reset();
        VoicemailTabTest::TearDown();
    }
    // A message with audio, so it can be played.
    void seed(uint64_t identifier, uint32_t flags = 0, bool blocked = false) {
        auto r = record(identifier, "650555010" + std::to_string(identifier % 10), "us", flags);
        r.blocked = blocked;
        server->addVoicemail(r, std::string("RIFFaudio"));
    }
    // The tab over the services' manager; its view loaded when asked.
    void makeTab(bool load = true) {
        auto manager = XNApplicationServices::sharedInstance()->voicemailManager();
        model = XNVoicemailController::initWithManagerContactStore(manager, PCContactStore::init());
        tab = PHVoicemailNavigationController::init();
        tab->setVoicemailController(model);
        if (load) tab->loadViewIfNeeded();
        runUntilIdle();
    }
    std::string rootClass() {
        const auto& stack = tab->viewControllers();
        return stack.empty() ? std::string("none") : stack.front()->className();
    }
    // Routes of the audio system, the first one picked.
    static void routes(const std::vector<std::string>& names) {
        std::vector<KQDictionary> list;
        for (size_t i = 0; i < names.size(); ++i)
            list.push_back(WXAudioSystemTesting::route(names[i], names[i] + "-uid", names[i] != "Headphones", i == 0));
        WXAudioSystemTesting::setBestGuessRoutes(list);
        WXAudioSystemTesting::setRoutesForCategoryMode("Voicemail", std::nullopt, list);
        WXAudioSystemTesting::postRoutesChanged();
    }
    // The list shown as the user sees it: in a window, appeared.
    void show(const std::shared_ptr<XNVoicemailTableViewController>& list) {
        list->loadViewIfNeeded();
        list->tableView()->setFrame({0, 0, 375, 667});
        list->viewWillAppear(false);
        list->viewDidAppear(false);
        runUntilIdle();
    }

    std::shared_ptr<CallwrightApplication> app;
    XNVoicemailControllerRef model;
    std::shared_ptr<PHVoicemailNavigationController> tab;
};
