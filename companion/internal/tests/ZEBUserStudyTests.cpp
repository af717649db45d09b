/*
 * Exercises the user-study feature from three sides: the walk through its phases, the instruction
 * overlay, and the byte format of the two study records. The walk tests drive the shared study
 * controller and read the wrist and crown choices it leaves in the shared data manager, so those
 * two singletons are the state under test. The overlay test uses a simulated window, taps and
 * clock. The record tests compare hex dumps with literal bytes, then check reading back, copying
 * and merging.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/internal/ZEBGWUserStudyDataBlob.h"
#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/internal/ZEBSparwellInstructionView.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Writes two lower-case digits per byte, high half first, so 0x3f becomes "3f" and leading zeros
// survive.
std::string hex(const KQData& data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

class ZEBUserStudyTests : public KQTestEnvironment {
protected:
    // The trace of one study. Phases and choices get an entry for each phase visited, the end
    // phase included; answers holds one entry fewer, because nothing is continued from the end
    // phase.
    struct Walk {
        std::vector<int64_t> phases;
        std::vector<std::pair<int64_t, int64_t>> choices;  // wrist, crown
        std::vector<bool> answers;
    };
    // Restarts the shared study first, so one test can walk it twice and still begin at phase 0.
    static Walk walk() {
        auto study = ZEBSparwellUserStudyController::sharedController();
        study->startNewUserStudy();
        auto record = ZEBInternalUserStudyDataManager::sharedManager();
        Walk w;
        for (;;) {
            w.phases.push_back(study->orientation());
            w.choices.push_back({record->wristChoice(), record->crownChoice()});
            // The end phase is recorded before this check, which is why the expected lists finish
            // with 10 and the choices {-1, -1}.
            if (study->orientation() >= 10) break;
            w.answers.push_back(study->continueUserStudyPhase());
        }
        return w;
    }
};

// Touches only the data manager: asking for the shared study controller would start a study and
// overwrite the -1 choices with 0.
TEST_F(ZEBUserStudyTests, ANewRecordHoldsUnsetChoicesAndZeros) {
    auto record = ZEBInternalUserStudyDataManager::sharedManager();
    EXPECT_EQ(record->wristChoice(), -1);
    EXPECT_EQ(record->crownChoice(), -1);
    EXPECT_EQ(record->material(), 0u);
    EXPECT_EQ(record->size(), 0u);
    EXPECT_EQ(record->detectedWristChoice(), 0);
    EXPECT_EQ(record->detectedCrownChoice(), 0);
    EXPECT_EQ(record->confidence(), 0);
    EXPECT_EQ(ZEBInternalUserStudyDataManager::sharedManager(), record);
}

// Walks the same controller twice, first with the default settings and then with the wrist-only
// ones, and compares the complete traces.
TEST_F(ZEBUserStudyTests, TheFullAndTheWristOnlyWalksPrescribeTheirChoices) {
    auto record = ZEBInternalUserStudyDataManager::sharedManager();
    auto study = ZEBSparwellUserStudyController::sharedController();
    EXPECT_EQ(study->orientation(), 0) << "made on first use: a new study";
    EXPECT_EQ(record->wristChoice(), 0);
    EXPECT_EQ(record->crownChoice(), 0);

    const Walk full = walk();
    EXPECT_EQ(full.phases, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const std::vector<std::pair<int64_t, int64_t>> fullChoices{{0, 0}, {0, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1},
                                                                {3, 0}, {3, 1}, {4, 0}, {4, 1}, {-1, -1}};
    EXPECT_EQ(full.choices, fullChoices);
    EXPECT_EQ(full.answers, (std::vector<bool>{true, true, true, true, true, true, true, true, true, false}));
    EXPECT_FALSE(study->continueUserStudyPhase()) << "over stays over";
    EXPECT_EQ(record->wristChoice(), -1);

    // Both the internal install and the default are set before the second walk, which then jumps
    // from phase 1 to 4 and from 5 to 10. The phases it keeps prescribe the same choices as in the
    // full walk: 4 gives {1, 0} in both.
    KQDeviceTesting::setInternalInstall(true);
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "ZEBWristOnlyUserStudy");
    const Walk wristOnly = walk();
    EXPECT_EQ(wristOnly.phases, (std::vector<int64_t>{0, 1, 4, 5, 10}));
    EXPECT_EQ(wristOnly.choices, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {-1, -1}}));
    EXPECT_EQ(wristOnly.answers, (std::vector<bool>{true, true, true, false}));
}

// Phase 12 lies beyond the end phase 10, so the overlay has neither image nor text, yet its layout
// and its tap gesture must still work.
TEST_F(ZEBUserStudyTests, AnOverlayOutsideThePhasesIsEmptyAndFourTapsEndTheApp) {
    EXPECT_EQ(ZEBSparwellInstructionView::imageForPhase(12), nullptr);
    EXPECT_EQ(ZEBSparwellInstructionView::descriptionForPhase(12), "");
    EXPECT_EQ(ZEBSparwellInstructionView::descriptionForPhase(-1), "");

    int terminations = 0;
    // Replaces the real termination with a counter, so the test process outlives the gesture it
    // checks.
    UXApplication::_setTerminationHookForTesting([&] { ++terminations; });
    UXTestDriver::launch(std::make_shared<UXApplicationDelegate>());
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    auto overlay = ZEBSparwellInstructionView::initWithWithUserStudyPhase(12);
    EXPECT_EQ(overlay->frame().width(), 0);
    EXPECT_FALSE(overlay->instructionView()->image());
    EXPECT_EQ(overlay->instructionDetail()->text().value_or("?"), "");
    // The overlay starts with zero width, so it needs a real frame before layout and before the
    // taps at {100, 60} can land inside it.
    overlay->setFrame({0, 0, 320, 120});
    window->addSubview(overlay);
    UXTestDriver::layout(*window);
    // The label is moved 5 points in but keeps the overlay's full width of 320, so its right edge
    // lies at 325.
    EXPECT_EQ(overlay->instructionDetail()->frame().x(), 5);
    EXPECT_EQ(overlay->instructionDetail()->frame().width(), 320);

    for (int i = 0; i < 3; ++i) UXTestDriver::tap({100, 60});
    // Lets a second of test time pass, so that a delayed reaction to three taps would show up in
    // the count.
    advance(1);
    EXPECT_EQ(terminations, 0) << "three taps do nothing";
    for (int i = 0; i < 4; ++i) UXTestDriver::tap({100, 60});
    advance(1);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(log().contains("ZEBSparwellInstructionView terminateWithSuccess"));
}

// Pins the stored format byte for byte, because a round trip alone would still pass if writer and
// reader changed together.
TEST_F(ZEBUserStudyTests, BothRecordsWriteTheirBytesExactlyAndReadThemBack) {
    auto frame = ZEBGWScannedResults::init();
    frame->setTime(1.0);
    frame->setPalm(0.5);
    // Each double takes a tag byte and eight bytes, lowest first: 09 is field 1 with 1.0, 41 is
    // field 8 with 0.5. That makes 18 bytes in total.
    EXPECT_EQ(hex(frame->data()), "09000000000000f03f41000000000000e03f");

    auto blob = ZEBGWUserStudyDataBlob::init();
    EXPECT_EQ(hex(blob->data()), "") << "nothing present, nothing written";
    EXPECT_FALSE(blob->dictionaryRepresentation().contains(KQValue("results")));
    blob->setVersion(3);
    blob->setReportedRightWrist(uint32_t(int64_t(-1)));  // an unset choice: its low 32 bits
    blob->setWatchProductType("");
    blob->setPhoneProductType("VP65,11");
    blob->setDetectedConfidence(0.25);
    blob->addResults(frame);
    // A tag is the field number times 8 plus the wire type, and fields come out in ascending
    // number. 08 03 is field 1 as varint 3; 10 is field 2, whose 4294967295 needs five varint
    // bytes; 3a 00 is field 7 with length 0; 42 07 is field 8 with seven characters; 51 is field
    // 10 as a double. 6a 12 is field 13, whose length 0x12 covers the 18 bytes of the nested
    // record checked above.
    EXPECT_EQ(hex(blob->data()), "0803"
                                 "10ffffffff0f"
                                 "3a00"
                                 "4207" "565036352c3131"
                                 "51000000000000d03f"
                                 "6a12" "09000000000000f03f41000000000000e03f");
    EXPECT_EQ(blob->reportedRightWrist(), 4294967295u);

    auto back = ZEBGWUserStudyDataBlob::initWithData(blob->data());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(*blob));
    EXPECT_EQ(back->hash(), blob->hash());
    EXPECT_EQ(back->resultsCount(), 1u);
    EXPECT_EQ(ZEBGWUserStudyDataBlob::resultsType(), ZEBGWScannedResults::kqClass());
    // A field of another number is skipped; a broken nested record fails the whole read.
    KQData withUnknown = blob->data();
    for (uint8_t b : {0x60, 0x07}) withUnknown.push_back(b);  // field 12, varint 7
    EXPECT_NE(ZEBGWUserStudyDataBlob::initWithData(withUnknown), nullptr);
    // The nested length of 2 is met, but inside it tag 09 promises an eight-byte double and only
    // one byte follows.
    EXPECT_EQ(ZEBGWUserStudyDataBlob::initWithData(KQData{0x6a, 0x02, 0x09, 0x00}), nullptr);

    const KQDictionary dictionary = blob->dictionaryRepresentation();
    EXPECT_EQ(dictionary.get(KQValue("phoneProductType")).stringValue(), "VP65,11");
    EXPECT_EQ(dictionary.get(KQValue("results")).arrayValue().size(), 1u);
    // A field that was not set has no key at all, so readers can tell it from one set to zero.
    EXPECT_FALSE(dictionary.contains(KQValue("userStudyVersion")));

    // Copy is deep, merge appends the nested records themselves, copy-to replaces the list.
    auto copied = std::dynamic_pointer_cast<ZEBGWUserStudyDataBlob>(blob->copy());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->isEqual(*blob));
    // These compare pointers, not contents: a different object here shows that the copy cloned its
    // nested record, while the merge and copy-to checks below expect the very same frame.
    EXPECT_NE(copied->resultsAtIndex(0), frame);
    auto merged = ZEBGWUserStudyDataBlob::init();
    merged->addResults(ZEBGWScannedResults::init());
    merged->mergeFrom(*blob);
    EXPECT_EQ(merged->resultsCount(), 2u);
    EXPECT_EQ(merged->resultsAtIndex(1), frame);
    EXPECT_EQ(merged->version(), 3u);
    auto target = ZEBGWUserStudyDataBlob::init();
    target->addResults(ZEBGWScannedResults::init());
    target->addResults(ZEBGWScannedResults::init());
    blob->copyTo(*target);
    EXPECT_EQ(target->resultsCount(), 1u);
    EXPECT_EQ(target->resultsAtIndex(0), frame);
    // The blob still refers to this frame, so changing it changes the blob too and breaks the
    // equality that held above.
    frame->setDock(1);
    EXPECT_FALSE(copied->isEqual(*blob)) << "the copy kept its own nested record";
}

}  // namespace
