/*
 * Gives the app's tests one fixture that launches the delegate in process and reads back what the
 * app did, from the pass-call journal and from the log. A test calls launch itself, after SetUp
 * has chosen the principal class, so it can prepare state before the app starts. The helpers only
 * filter or search what was recorded and change nothing.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTestDriver.h"
#include "wallet/Ledgra/LDGAppDelegate.h"
#include "wallet/Ledgra/LDGApplication.h"

// The wallet app launched in process, with the journal of pass-framework calls.
class LedgraTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Set before sharedApplication is asked for its object, since the cast below leaves app_
        // null if that object isn't an LDGApplication.
        UXApplication::_setPrincipalClass(LDGApplication::kqClass());
        app_ = std::dynamic_pointer_cast<LDGApplication>(UXApplication::sharedApplication());
    }
    void TearDown() override {
        delegate_.reset();
        UXApplication::_setPrincipalClass(nullptr);
        KQTestEnvironment::TearDown();
    }
    void launch() {
        delegate_ = LDGAppDelegate::init();
        ASSERT_TRUE(UXTestDriver::launch(delegate_));
        runUntilIdle();
    }
    std::vector<std::string> calls() { return QKPassesTesting::calls(); }
    bool called(const std::string& call) {
        // calls() returns a new vector each time, so one copy is kept to make begin and end belong
        // together.
        auto c = calls();
        return std::find(c.begin(), c.end(), call) != c.end();
    }
    // Calls that present or open something (not the lifecycle bookkeeping).
    std::vector<std::string> presentations() {
        std::vector<std::string> out;
        // rfind at position 0 is a prefix test. "presentPass P1" is kept, while a
        // "presentOffscreen" call also begins with "present" and so has to be ruled out by name.
        for (const auto& c : calls())
            if ((c.rfind("present", 0) == 0 && c.rfind("presentOffscreen", 0) != 0) || c.rfind("addVAS", 0) == 0)
                out.push_back(c);
        return out;
    }
    bool logged(const std::string& text) {
        for (const auto& line : log().lines())
            if (line.fullText.find(text) != std::string::npos) return true;
        return false;
    }
    void openURL(const std::string& text) {
        auto url = KQURL::URLWithString(text);
        // Stops here when the text doesn't parse, because url is dereferenced next.
        ASSERT_TRUE(url) << text;
        EXPECT_TRUE(UXApplication::sharedApplication()->_openURL(*url));
    }

    std::shared_ptr<LDGApplication> app_;
    std::shared_ptr<LDGAppDelegate> delegate_;
};
