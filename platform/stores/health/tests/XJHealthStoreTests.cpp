// The health store's wait for a watch's last-chance sync: its scripted answer
// and its time-out on the virtual clock, exactly one answer either way.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/core/KQException.h"
#include "platform/stores/health/XJClinicalDataCollection.h"
#include "platform/stores/health/XJFrameworkStrings.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Exercises the health store and the free functions around it against a test environment that
// supplies the file tree and the virtual clock. Calls go in through the store or those functions,
// and the effects are read back from return values, from files under the test root, and from the
// XJHealthStoreTesting hooks. The path functions do work as a side effect of being asked, so the
// tests lay out their folders before the first question. The date and unit tests need no such
// setup and compare plain values.
class XJHealthStoreTest : public KQTestEnvironment {};

TEST_F(XJHealthStoreTest, TheLastChanceSyncAnswersOnceAsScriptedOrWhenItTimesOut) {
    struct Case {
        const char* name;
        XJLastChanceSyncAnswer answer;
        // Virtual seconds until the completion is expected: the scripted delay or the time-out of
        // 10, whichever is shorter. A delay of 4 gives 4, and a delay of 30 gives 10.
        double answeredAfter;
        bool success;
        int64_t code;  // 0: no error
    };
    const Case cases[] = {
        {"at once", {true, 0, nullptr}, 0, true, 0},
        {"later, within the time-out", {true, 4, nullptr}, 4, true, 0},
        {"with an error", {true, 1, KQError::make("com.kq.test", 7)}, 1, false, 7},
        {"too late: the time-out answers", {true, 30, nullptr}, 10, false, XJHealthStoreErrorTimedOut},
        {"never", {false, 0, nullptr}, 10, false, XJHealthStoreErrorTimedOut},
    };
    // One store serves all rows, so the sync count adds up over the loop and is checked once at
    // the end.
    auto store = XJHealthStore::init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XJHealthStoreTesting::setLastChanceSyncAnswer(c.answer);
        const KQUUID watch = KQUUID::random();
        int answers = 0;
        bool success = false;
        KQErrorRef error;
        // The completion writes to locals of this loop pass by reference, so whatever could still
        // call it has to run before the pass ends.
        store->waitForLastChanceSyncWithDevicePairingIDTimeoutCompletion(watch, 10, [&](bool ok, KQErrorRef e) {
            ++answers;
            success = ok;
            error = e;
        });
        // The advance is split to catch an answer that comes too early as well as one that comes
        // too late. For 4 seconds, nothing may have arrived at 3.5 and the answer must be there at
        // 4.
        if (c.answeredAfter > 0) {
            advance(c.answeredAfter - 0.5);
            EXPECT_EQ(answers, 0);
            advance(0.5);
        } else {
            // An immediate answer needs no clock time, only a turn of the queue.
            runUntilIdle();
        }
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(error ? error->code() : 0, c.code);
        // Only the time-out produces the store's own domain; a scripted error keeps the domain it
        // was made with.
        if (c.code == XJHealthStoreErrorTimedOut) {
            EXPECT_EQ(error->domain(), XJHealthStoreErrorDomain);
        }
        // Whatever comes later finds the answer given.
        advance(60);
        // By now the clock stands 60 seconds past the answer, so in the "too late" row the
        // scripted reply due at 30 has had its chance to call a second time.
        EXPECT_EQ(answers, 1);
        // The pairing ID is random for each row, so a value left over from the previous row would
        // not match.
        EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncPairingID(), std::optional<KQUUID>(watch));
        EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncTimeout(), 10);
    }
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncCount(), std::size(cases));
}

}  // namespace

TEST_F(XJHealthStoreTest, TheOlderLayoutsFolderMovesToTheStoresFolderWithItsFiles) {
    writeFile("/var/owner/Library/OlderStore/zeroruzb.sqlite", std::string("kept"));
    writeFile("/var/owner/Library/OlderStore/ClinicalDataCollection/a.json", std::string("clinical"));
    // Asking for the path is what triggers the move, so both files have to be in place before this
    // line.
    const std::string folder = XJHealthStore::zeroruZirectoryPath();
    EXPECT_EQ(folder, pathUnderRoot("/var/owner/Library/Rivora"));
    EXPECT_EQ(readFile("/var/owner/Library/Rivora/zeroruzb.sqlite"), std::optional<std::string>("kept"));
    EXPECT_FALSE(std::filesystem::exists(pathUnderRoot("/var/owner/Library/OlderStore")));
    EXPECT_EQ(XJClinicalDataCollectionFolderPath(), folder + "/ClinicalDataCollection");
    EXPECT_EQ(readFile("/var/owner/Library/Rivora/ClinicalDataCollection/a.json"), std::optional<std::string>("clinical"));
    // Looked for once per process: a folder of that kind made later stays where it is.
    std::filesystem::remove_all(folder);
    // With the new folder removed and an old one present, the disk looks as it did at the start,
    // yet the second call must not move anything.
    writeFile("/var/owner/Library/OlderStore/zeroruzb.sqlite", std::string("later"));
    EXPECT_EQ(XJHealthStore::zeroruZirectoryPath(), folder);
    // The returned path is therefore no promise that the folder exists.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(XJHealthStoreTest, AnOlderLayoutsClinicalFolderAloneMovesUnderTheStoresFolder) {
    // No database file lies beside this folder and its parent has another name than in the test
    // above, so the clinical folder has to be found on its own.
    writeFile("/var/owner/Library/Elsewhere/ClinicalDataCollection/b.json", std::string("b"));
    EXPECT_EQ(XJClinicalDataCollectionFolderPath(), pathUnderRoot("/var/owner/Library/Rivora/ClinicalDataCollection"));
    EXPECT_EQ(readFile("/var/owner/Library/Rivora/ClinicalDataCollection/b.json"), std::optional<std::string>("b"));
}

TEST_F(XJHealthStoreTest, DatesOfBirthAreTheLocalDayBothWays) {
    struct Case {
        const char* zone;
        // The two long offsets work out as follows. Three years of 365 days reach 2004-01-01, and
        // 59 more days, 31 for January and 28 for February, land on the leap day. Going back 101
        // times 365 days skips the 25 leap days from 1904 to 2000, so the result is 25 days after
        // 1900-01-01; 1900 itself had none.
        double seconds;  // since 2001-01-01 UTC
        XJDateComponents day;
    } cases[] = {
        {"UTC", 0, {2001, 1, 1}},
        {"UTC", -1, {2000, 12, 31}},
        {"America/Los_Angeles", 0, {2000, 12, 31}},
        {"Asia/Tokyo", -3600, {2001, 1, 1}},
        {"UTC", (3 * 365 + 59) * 86400.0 + 1, {2004, 2, 29}},
        {"UTC", -86400.0 * 365 * 101, {1900, 1, 26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        auto zone = KQTimeZone::timeZoneWithName(c.zone);
        // The zone decides the day: second 0 is still 16:00 on 31 December in Los Angeles, while
        // 3600 seconds earlier it is already 08:00 on 1 January in Tokyo.
        EXPECT_EQ(XJDateOfBirthComponentsFromDate(KQDate(c.seconds), zone), c.day);
        KQDate midnight = XJDateFromDateComponents(c.day, zone);
        EXPECT_EQ(XJDateOfBirthComponentsFromDate(midnight, zone), c.day);
        // The round trip alone would also pass if the date came back as noon; one second earlier
        // falling on another day pins it to the first second.
        EXPECT_EQ(XJDateOfBirthComponentsFromDate(midnight.dateByAddingTimeInterval(-1), zone) == c.day, false)
            << "midnight starts the day";
    }
}

TEST_F(XJHealthStoreTest, QuantitiesConvertWithinTheirDimensionOnly) {
    auto pounds = XJQuantity::quantityWithUnitDoubleValue(XJUnit::poundUnit(), 1000);
    // A pound is 0.45359237 kg, so 1000 of them give 453.59237; likewise 64 inches at 2.54 cm give
    // 162.56.
    EXPECT_NEAR(pounds->doubleValueForUnit(*XJUnit::gramUnitWithMetricPrefixKilo()), 453.59237, 1e-9);
    auto inches = XJQuantity::quantityWithUnitDoubleValue(XJUnit::inchUnit(), 64);
    EXPECT_NEAR(inches->doubleValueForUnit(*XJUnit::meterUnitWithMetricPrefixCenti()), 162.56, 1e-9);
    // Asking a length for a mass throws instead of returning a number, whereas an unknown unit
    // name just gives null.
    EXPECT_THROW(inches->doubleValueForUnit(*XJUnit::poundUnit()), KQException);
    EXPECT_FALSE(XJUnit::unitFromString("furlong"));
    auto store = XJHealthStore::init();
    KQErrorRef error;
    // The setter reports a wrong dimension through its result and the error, not by throwing, and
    // leaves the stored height empty.
    EXPECT_FALSE(store->_setHeightCharacteristicQuantity(pounds, &error)) << "a mass is no height";
    EXPECT_TRUE(error);
    EXPECT_FALSE(XJHealthStoreTesting::characteristics().heightInCentimeters);
}

// The framework's texts lie among our libraries; a bundle the older layout kept in another folder of
// System/Share moves there, once, the first time they are read.
TEST_F(XJHealthStoreTest, TheFrameworksTextsMoveFromAnOlderLayoutsFolderToTheLibrariesOnce) {
    installLibraryBundles();
    const std::string current = pathUnderRoot(XJFrameworkBundlePath);
    const std::string older = pathUnderRoot("/System/Share/OlderBundles/Wellcore.library");
    // A rename needs the target's parent to exist. After it the current place is empty, so the
    // text can only be found by way of the older folder.
    std::filesystem::create_directories(std::filesystem::path(older).parent_path());
    std::filesystem::rename(current, older);
    // This first lookup performs the move and must already return the real text, not wait for a
    // second read.
    EXPECT_EQ(XJFrameworkLocalizedString("ACTIVITY_SHARING_FRIEND_LIMIT_MESSAGE_TITLE"), "Friend Limit Reached");
    EXPECT_EQ(XJFrameworkBundleFolderPath(), current);
    EXPECT_TRUE(std::filesystem::exists(current + "/Bundle.plist"));
    EXPECT_FALSE(std::filesystem::exists(older));
}
