// The Ledgra program run headless as a real process on a fresh root.

#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

// Each test hands a JSON list of steps to the program and judges the run from outside: by its exit
// code, its error text, the report file and the picture it leaves under the root.
class LedgraIntegrationTests : public KQSessionProcessTest {
protected:
    // Hides the base class's play and fills in the program's path, so a test passes just its
    // script.
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_LEDGRA_PATH, script); }
};

TEST_F(LedgraIntegrationTests, ALinkIsActedOnAfterActivationAndSurvivesABackgroundTrip) {
    // The "after" fields check order as well as presence. The first link's presentPass is tied to
    // updatePassesIfNecessary, and the link opened in the background is tied to the arbiter
    // becoming active again.
    ASSERT_EQ(play(R"([
        {"step": "passCall", "call": "arbiter didBecomeActive"},
        {"step": "openURL", "url": "crateon://viewPass/P1"},
        {"step": "passCall", "call": "presentPass P1 animated=YES dismiss=YES", "after": "updatePassesIfNecessary"},
        {"step": "background"},
        {"step": "openURL", "url": "crateon://addValueAddedServicePass/V1"},
        {"step": "foreground"},
        {"step": "passCall", "call": "addVASPass V1", "after": "arbiter didBecomeActive"},
        {"step": "quickAction", "type": "com.orvane.Ledgra.quickaction.addCard"},
        {"step": "passCall", "call": "presentPaymentSetup mode=0 referrer=none network=none"},
        {"step": "report"}])"),
              0)
        << errors();
    // The pass stack's window is the key window.
    EXPECT_NE(read(reportPath()).value_or("").find("UXWindow frame=(0, 0, 375, 667)"), std::string::npos)
        << read(reportPath()).value_or("");
}

TEST_F(LedgraIntegrationTests, AnUnknownLinkIsLoggedAndNothingElseHappens) {
    // Opening the unknown link passes as a step. The run fails at the next one, which asks for a
    // call that was not made.
    EXPECT_EQ(play(R"([{"step": "openURL", "url": "crateon://nowhere/x"},
        {"step": "passCall", "call": "addVASPass x"}])"),
              2);
    EXPECT_NE(errors().find("step 2 (passCall): no call \"addVASPass x\""), std::string::npos) << errors();
}

TEST_F(LedgraIntegrationTests, TheLaunchSessionWritesAPictureOfItsWindow) {
    // The rewritten script reports the view tree ahead of each picture, and pictures.at(0).second
    // below picks the tree that belongs to the first picture.
    const auto played = KQReportBeforeEachPicture(read(KQ_TEST_LEDGRA_LAUNCH_SESSION).value_or(""));
    ASSERT_EQ(play(played.script), 0) << errors();
    auto picture = KQReadPicture(root() + "/ledgra.png");
    // Both the picture and its bitmap are dereferenced below, so the test can't go on without
    // them.
    ASSERT_TRUE(picture && picture->bitmap());
    EXPECT_EQ(picture->bitmap()->width, 375u);
    EXPECT_EQ(picture->bitmap()->height, 667u);
    // A fresh root has no passes: the stack shows its welcome text with its way to add a card, and the picture shows it.
    const std::string tree = KQReportTree(read(reportPath()).value_or(""), played.pictures.at(0).second);
    std::vector<std::string> texts;
    for (const auto& label : KQShownLabelsOfReport(tree, {375, 667})) texts.push_back(label.text);
    // The whole list is compared, so an extra label or a changed order fails as well as a missing
    // text.
    EXPECT_EQ(texts, (std::vector<std::string>{"No Passes Yet", "Cards and passes you add show here.", "Add Card"})) << tree;
    KQExpectPictureShowsItsLabels(root() + "/ledgra.png", tree);
}
