/*
 * Runs the app's named test options through runTestOptions and checks two records of the outcome:
 * the harness list of started, finished and failed tests, and the journal of pass-framework calls
 * read by the fixture. Each test launches the app first, because the options act on its screens
 * and library. The library options are checked as soon as the call returns, while those that
 * present a screen need the run loop to run before their results are read.
 */
#include "platform/ui/UXApplicationTesting.h"
#include "wallet/Ledgra/tests/LDGTestSupport.h"

namespace {

std::vector<std::string> harness() { return UXApplicationTesting::harnessCalls(); }

TEST_F(LedgraTest, TestNamesRunTheirOperationAndUnknownOnesGoToTheBase) {
    launch();
    // The selector is the test name with its first letter lowered and a colon added.
    EXPECT_EQ(LDGApplication::selectorNameForTestName("ScrollCardList"), "scrollCardList:");
    EXPECT_TRUE(app_->runTestOptions("ScrollCardList", {}));
    EXPECT_TRUE(called("groupStackView gotoBaseTestState"));
    EXPECT_TRUE(called("groupStackView beginScrollCardListTest"));
    EXPECT_TRUE(app_->runTestOptions("SelectCard", {}));
    EXPECT_TRUE(called("groupStackView beginSelectCardTest"));
    // An unknown name still returns true, so the result doesn't tell whether a test ran; the
    // harness list below shows that nothing was started for it.
    EXPECT_TRUE(app_->runTestOptions("NoSuchTest", {}));
    EXPECT_EQ(harness(), (std::vector<std::string>{"started ScrollCardList", "started SelectCard"}));
}

TEST_F(LedgraTest, LibraryTestsStartAndFinish) {
    launch();
    auto pass = [](std::string id, int64_t type) {
        auto p = QKPass::init();
        p->uniqueID = std::move(id);
        p->passType = type;
        return p;
    };
    // P1 comes first but has type 1, so the deletion has to choose by type: B1, the first pass of
    // type 0, is the one to go and B2 stays.
    QKPassLibrary::sharedInstance()._setPasses({pass("P1", 1), pass("B1", 0), pass("B2", 0)});
    EXPECT_TRUE(app_->runTestOptions("GetPassesFromLibrary", {}));
    EXPECT_TRUE(app_->runTestOptions("LoadGroupsSynchronously", {}));
    EXPECT_TRUE(app_->runTestOptions("DeletePassFromLibrary", {}));
    EXPECT_TRUE(called("passLibrary removePass B1"));
    EXPECT_EQ(QKPassLibrary::sharedInstance().passesOfType(0).size(), 1u);
    QKPassLibrary::sharedInstance()._setPasses({pass("P1", 1)});
    // The removePass B1 entry of the first deletion would otherwise still be in the journal and
    // fail the loop below.
    QKPassesTesting::clearCalls();
    EXPECT_TRUE(app_->runTestOptions("DeletePassFromLibrary", {}));
    for (const auto& c : calls()) EXPECT_EQ(c.find("removePass"), std::string::npos);
    // clearCalls empties the pass journal but not the harness list, so all four runs are here with
    // two entries each. The last pair shows that a deletion with nothing to delete still finishes.
    EXPECT_EQ(harness(), (std::vector<std::string>{
                             "started GetPassesFromLibrary", "finished GetPassesFromLibrary",
                             "started LoadGroupsSynchronously", "finished LoadGroupsSynchronously",
                             "started DeletePassFromLibrary", "finished DeletePassFromLibrary",
                             "started DeletePassFromLibrary", "finished DeletePassFromLibrary"}));
    QKPassLibrary::sharedInstance()._setPasses({});
}

TEST_F(LedgraTest, ThePresentationTestRunsTenTimesOrReportsATimeout) {
    launch();
    EXPECT_TRUE(app_->runTestOptions("PresentEditPassesList", {}));
    runUntilQuiet(60);
    // The whole run counts as one test for the harness, with a single start and a single finish.
    EXPECT_EQ(harness(), (std::vector<std::string>{"started PresentEditPassesList", "finished PresentEditPassesList"}));
    EXPECT_EQ(delegate_->cardsViewController()->presentedViewController(), nullptr);

    // While something else is presented, the edit screen never comes up.
    delegate_->cardsViewController()->presentViewControllerAnimatedCompletion(UXViewController::init(), false, nullptr);
    runUntilIdle();
    EXPECT_TRUE(app_->runTestOptions("PresentEditPassesList", {}));
    runUntilQuiet(60);
    auto h = harness();
    // An ASSERT, because h[3] would read past the end of a shorter list. The first run left two
    // entries, so the second run's start is h[2] and its failure h[3].
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[3], "failed PresentEditPassesList: Presentation timeout.");
}

TEST_F(LedgraTest, EditListTestsDriveTheEditScreen) {
    launch();
    for (const char* name : {"ScrollEditPassesList", "SelectInEditPassesList", "DeleteInEditPassesList"}) {
        // A screen left up by the previous name is dismissed first, since the edit screen can't
        // come up while something else is presented.
        if (delegate_->cardsViewController()->presentedViewController())
            delegate_->cardsViewController()->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
        EXPECT_TRUE(app_->runTestOptions(name, {}));
        runUntilIdle();
    }
    EXPECT_TRUE(called("editPasses beginScrollingTest ScrollEditPassesList"));
    EXPECT_TRUE(called("editPasses beginPassSelectionTest SelectInEditPassesList"));
    EXPECT_TRUE(called("editPasses beginPassDeletionTest DeleteInEditPassesList"));
}

}  // namespace
