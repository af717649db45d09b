// The passcode entry screen: lengths, confirmation, the current passcode
// when asked for, the prompts by stage, a reset with an error, and one
// report per completed entry.

#include <gtest/gtest.h>

#include "platform/kits/telephonyviews/KJSetPINViewController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Owns copies of the passcodes, because the screen scrubs the strings it passed as soon as the
// callback returns.
struct Report {
    bool success;
    std::optional<std::string> oldPIN, newPIN;
};

// Keeps reports in order of arrival, so the tests can check both their number and their contents.
class Recorder : public KJSetPINViewControllerDelegate {
public:
    void setPINViewControllerFinishedSuccessOldPINNewPIN(KJSetPINViewController&, bool success,
                                                         const std::optional<std::string>& oldPIN,
                                                         const std::optional<std::string>& newPIN) override {
        reports.push_back({success, oldPIN, newPIN});
    }
    std::vector<Report> reports;
};

class SetPINTest : public KQTestEnvironment {
protected:
    std::shared_ptr<KJSetPINViewController> screen(bool confirm = true) {
        // Limits of 4 to 6 put "123" just below the range and "1234567" just above it.
        auto made = KJSetPINViewController::initForNewPINWithMinLengthMaxLengthConfirmPIN(4, 6, confirm);
        made->setDelegate(recorder);
        made->setPromptTextForNewPIN("new");
        made->setPromptTextForConfirmingNewPIN("again");
        made->setPromptTextForSavingPIN("saving");
        return made;
    }
    // The screen holds its delegate weakly, so the fixture's pointer is what keeps the recorder
    // alive through a test.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SetPINTest, ANewPasscodeWithinItsLengthsIsConfirmedThenReportedOnceAndTheScreenSaves) {
    auto pin = screen();
    EXPECT_EQ(pin->stage(), KJSetPINViewController::Stage::NewPIN);
    EXPECT_EQ(pin->currentPrompt(), "new");
    struct Case {
        const char* digits;
        bool taken;
    } refused[] = {{"123", false}, {"1234567", false}, {"12a4", false}, {"", false}};
    // Each refusal leaves the stage at NewPIN, which is why the valid entry that follows is taken
    // as a first entry and not as a confirmation.
    for (const auto& c : refused) EXPECT_EQ(pin->_enterPIN(c.digits), c.taken) << c.digits;
    ASSERT_TRUE(pin->_enterPIN("1234"));
    EXPECT_EQ(pin->currentPrompt(), "again");
    // "1235" passes the digit and length checks, so only the comparison with "1234" can refuse it.
    EXPECT_FALSE(pin->_enterPIN("1235")) << "a confirmation that differs";
    EXPECT_EQ(pin->stage(), KJSetPINViewController::Stage::NewPIN) << "starts over";
    // The first of these two calls is a new entry and the second its confirmation; 6 digits also
    // tests the upper limit as allowed.
    ASSERT_TRUE(pin->_enterPIN("123456"));
    ASSERT_TRUE(pin->_enterPIN("123456"));
    EXPECT_EQ(pin->stage(), KJSetPINViewController::Stage::Saving);
    EXPECT_EQ(pin->currentPrompt(), "saving");
    // One report after six refused or unfinished entries shows that nothing is sent before the
    // confirmation matches.
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_TRUE(recorder->reports[0].success);
    // No prompt for the current passcode was set, so the report carries no value, not an empty
    // string.
    EXPECT_EQ(recorder->reports[0].oldPIN, std::nullopt);
    EXPECT_EQ(recorder->reports[0].newPIN, "123456");
    // The digits are valid, so it is the Saving stage that refuses them.
    EXPECT_FALSE(pin->_enterPIN("1234")) << "no entry while saving";
    EXPECT_EQ(pin->description().find("123456"), std::string::npos);

    // A reset shows the error and takes a new entry, reported again.
    pin->resetWithErrorPromptTitle("refused", "Error");
    EXPECT_EQ(pin->currentPrompt(), "refused");
    EXPECT_EQ(pin->errorTitle(), "Error");
    // An accepted entry clears the error prompt, so the next prompt is the confirmation's again.
    ASSERT_TRUE(pin->_enterPIN("9876"));
    EXPECT_EQ(pin->currentPrompt(), "again");
    ASSERT_TRUE(pin->_enterPIN("9876"));
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports[1].newPIN, "9876");
}

TEST_F(SetPINTest, TheCurrentPasscodeComesFirstWhenAskedForAndACancelReportsNothingEntered) {
    auto pin = screen(false);
    // Set after the screen is made, this moves it from NewPIN back to OldPIN, as nothing has been
    // entered yet.
    pin->setPromptTextForOldPIN("current");
    EXPECT_EQ(pin->currentPrompt(), "current");
    // Two digits are below the minimum of 4, yet accepted, since the limits bind only the new
    // passcode.
    ASSERT_TRUE(pin->_enterPIN("11"));
    EXPECT_EQ(pin->currentPrompt(), "new");
    ASSERT_TRUE(pin->_enterPIN("2222")) << "no confirmation asked";
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0].oldPIN, "11");
    EXPECT_EQ(recorder->reports[0].newPIN, "2222");

    auto other = screen();
    // Leaves the screen waiting for confirmation, so the cancel has a stored passcode to discard.
    other->_enterPIN("5555");
    other->_cancel();
    // The second cancel must add no report: the count of 2 is one from the first screen and one
    // from this.
    other->_cancel();
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_FALSE(recorder->reports[1].success);
    EXPECT_EQ(recorder->reports[1].newPIN, std::nullopt);
}

}  // namespace
