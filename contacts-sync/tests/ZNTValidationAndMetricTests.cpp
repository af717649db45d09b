// The contacts census and the full-sync metric.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "contacts-sync/ZNTFavorites.h"
#include "contacts-sync/ZNTOWDInterface.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "contacts-sync/ZNTValidationSyncObject.h"
#include "contacts-sync/tests/ZNTPairedTest.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/OWDCardfileSyncFullSyncEvent.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"

namespace {

// Adds to the paired fixture what the census tests share: a writer for the debug preference domain
// and a helper that takes a census through its encoded form. TearDown withdraws the
// internal-install override before the base class clears up the rest.
class ZNTValidationTest : public ZNTPairedTest {
protected:
    void TearDown() override {
        // The override is set through a static call and not held by the fixture, so without
        // nullopt the value of the last table row could carry over into a later test.
        KQDeviceTesting::setInternalInstall(std::nullopt);
        ZNTPairedTest::TearDown();
    }
    void setPreference(const char* key, KQValue value) {
        KQPreferences::sharedInstance()->setValueForKey(ZNTContactsSyncDebugDomain, key, value);
    }
    // Encodes the census and decodes the bytes again, so the tests look at what a receiver would
    // read and not at the object itself. ASSERT macros need a void function, hence the EXPECTs and
    // the nullptr for an envelope that does not parse.
    static std::shared_ptr<ZNTPBCountValidationObject> encode(const ZNTValidationSyncObjectRef& census) {
        auto bytes = census->createProtobufWithOptions({});
        EXPECT_TRUE(bytes);
        auto envelope = ZNTPBSyncObject::initWithData(*bytes);
        EXPECT_TRUE(envelope && envelope->hasCountValidationObject() && envelope->hasSequenceNumber());
        return envelope ? envelope->countValidationObject() : nullptr;
    }
};

// Three contacts are seeded and two of them linked, so the raw count stays 3 while the unified
// count is 2: the linked pair as one, plus c. The favourites count comes from the speed-dial file,
// here an array with one entry.
TEST_F(ZNTValidationTest, CensusCountsRawUnifiedAndFavourites) {
    auto a = PCMutableContact::initWithIdentifier("a");
    auto b = PCMutableContact::initWithIdentifier("b");
    auto c = PCMutableContact::initWithIdentifier("c");
    PCContactStoreTesting::seedContacts({a, b, c});
    PCContactStoreTesting::linkContacts({"a", "b"}, "ab", "a");
    writeFile(ZNTSpeedDialPath, *KQPlist::dataFromValue(KQValue(KQArray{KQDictionary{{"KDUid", int64_t(1)}}}),
                                                       KQPlistFormat::XML));
    auto census = ZNTValidationSyncObject::init();
    EXPECT_EQ(census->rawContactCount(), 3);
    EXPECT_EQ(census->unifiedContactCount(), 2);
    EXPECT_EQ(census->favoritesCount(), 1);
    EXPECT_EQ(census->objectIdentifier(), "NYET");
    EXPECT_EQ(census->changeType(), 2);
    EXPECT_EQ(census->description(), KQFormat("<ZNTValidationSyncObject:%p raw:3 unified:2 favorites:1>",
                                              static_cast<const void*>(census.get())));

    // A count the store cannot give stays -1.
    PCContactStoreTesting::failNextCount(KQError::make("test", 1));
    // The failure is armed for the next count the store is asked for, so a new census has to be
    // made after it. Only the unified count is checked here.
    EXPECT_EQ(ZNTValidationSyncObject::init()->unifiedContactCount(), -1);
}

// Favourites are read from their own file, so two entries still give 2 when both store counts are
// unknown. The -1 keeps "could not count" apart from a store that holds 0 contacts.
TEST_F(ZNTValidationTest, FavouritesAreCountedEvenWhenTheStoreCannotOpen) {
    writeFile(ZNTSpeedDialPath, *KQPlist::dataFromValue(KQValue(KQArray{KQDictionary{{"KDUid", int64_t(1)}},
                                                                         KQDictionary{{"KDUid", int64_t(2)}}}),
                                                       KQPlistFormat::XML));
    // A plain file where the store's folder belongs: the store cannot be opened.
    std::filesystem::remove_all(KQRoot::resolve("/var/owner/Library/Contacts"));
    // The folder has to be removed first, since a plain file cannot take the place of an existing
    // folder of the same name.
    writeFile("/var/owner/Library/Contacts", std::string("not a folder"));
    auto census = ZNTValidationSyncObject::init();
    EXPECT_EQ(census->favoritesCount(), 2);
    EXPECT_EQ(census->rawContactCount(), -1);
    EXPECT_EQ(census->unifiedContactCount(), -1);
}

// Favourites (1 against 0) and raw (3 against 4) are varied one at a time, so a comparison that
// ignored either would fail. The last check hands in an object of another class, which must
// compare unequal.
TEST_F(ZNTValidationTest, EqualityTakesAllThreeCounts) {
    auto census = ZNTValidationSyncObject::initWithCounts(3, 2, 1);
    EXPECT_TRUE(census->isEqual(*ZNTValidationSyncObject::initWithCounts(3, 2, 1)));
    EXPECT_FALSE(census->isEqual(*ZNTValidationSyncObject::initWithCounts(3, 2, 0)));
    EXPECT_FALSE(census->isEqual(*ZNTValidationSyncObject::initWithCounts(4, 2, 1)));
    EXPECT_FALSE(census->isEqual(*ZNTFavoritesSyncObject::init()));
}

// A count of -1 is unknown and its field is left out, while 0 is a real count and is sent.
TEST_F(ZNTValidationTest, MissingCountsAreLeftOutAndTheAlertFlagComesFromThePreference) {
    auto message = encode(ZNTValidationSyncObject::initWithCounts(-1, 5, 0));
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->hasRawCount());
    EXPECT_EQ(message->unifiedCount(), 5);
    // Presence is checked apart from the value, because an absent protobuf number also reads as 0.
    EXPECT_TRUE(message->hasFavoritesCount());
    EXPECT_EQ(message->favoritesCount(), 0);
    EXPECT_FALSE(message->showAlert());

    // The alert flag is no argument of initWithCounts; setting this preference is what turns it
    // from false to true.
    setPreference(ZNTValidationAlertEnabledKey, true);
    EXPECT_TRUE(encode(ZNTValidationSyncObject::initWithCounts(1, 1, 1))->showAlert());
}

// Three conditions are crossed in one table. The rows put the lowest accepted build between 16Q900
// and 16R100. A nil switch counts as on, false turns validation off, and true cannot turn it on
// for a customer install.
TEST_F(ZNTValidationTest, ValidationNeedsARecentWatchAnInternalBuildAndTheSwitch) {
    struct Case {
        std::optional<std::string> build;  // none: no targeted watch
        bool internal;
        KQValue cvEnabled;
        bool expected;
    };
    // In the 9Z1 row a plain text comparison would put "9" after "1" and accept the build;
    // compared as numbers, 9 is below 16 and it is refused.
    const Case cases[] = {
        {std::nullopt, true, KQValue(), true},  // an absent build passes the build test
        {"16R100", true, KQValue(), true},
        {"17A5", true, KQValue(), true},
        {"16Q900", true, KQValue(), false},
        {"9Z1", true, KQValue(), false},  // digit runs compare as numbers
        {"16R100", false, KQValue(), false},
        {"16R100", false, KQValue(true), false},
        {"16R100", true, KQValue(false), false},
        {"16R100", true, KQValue(true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build.value_or("none") + (c.internal ? " internal" : " customer") + " " +
                     c.cvEnabled.description());
        // A fresh link: without a paired watch nothing is targeted.
        auto link = QLXTestLink::install();
        if (c.build) {
            QLXDeviceProperties p;
            p.productBuildVersion = *c.build;
            link->pairWatch(watch, p);
        }
        KQDeviceTesting::setInternalInstall(c.internal);
        // Nil stands for a preference that is not set, which differs from false. Removing the key
        // also clears what an earlier row wrote, so the order of the rows does not matter.
        if (c.cvEnabled.isNil()) {
            KQPreferences::sharedInstance()->removeValueForKey(ZNTContactsSyncDebugDomain, ZNTValidationEnabledKey);
        } else {
            setPreference(ZNTValidationEnabledKey, c.cvEnabled);
        }
        EXPECT_EQ(ZNTValidationSyncObject::validationEnabled(), c.expected);
    }
}

class ZNTFullSyncMetricTest : public KQTestEnvironment {
protected:
    // Expects exactly one submitted metric and returns its record. The result is null both when
    // nothing was submitted and when the record has another type, so callers assert on it before
    // reading fields.
    std::shared_ptr<OWDCardfileSyncFullSyncEvent> reported() {
        auto metrics = KQDiagnosticsTesting::submittedMetrics(ZNTFullSyncMetricIdentifier);
        EXPECT_EQ(metrics.size(), 1u);
        if (metrics.empty()) return nullptr;
        EXPECT_EQ(metrics[0].componentId, ZNTFullSyncMetricComponent);
        return std::dynamic_pointer_cast<OWDCardfileSyncFullSyncEvent>(metrics[0].record);
    }
};

// Digits after the second are cut to zero, not rounded: 999 gives 990 and 12345 gives 12000.
// Cutting also keeps UINT64_MAX in range, as rounding it up to 19 followed by 18 zeros would
// overflow.
TEST_F(ZNTFullSyncMetricTest, CountsKeepTwoSignificantDigits) {
    const std::pair<uint64_t, uint64_t> cases[] = {{0, 0},       {99, 99},       {100, 100},  {101, 100},
                                                   {999, 990},   {1000, 1000},   {12345, 12000},
                                                   {123456, 120000}, {UINT64_MAX, 18000000000000000000ull}};
    for (const auto& [n, expected] : cases) EXPECT_EQ(JYWStatsLogger::lawyerRound2(n), expected) << n;
}

TEST_F(ZNTFullSyncMetricTest, ASuccessCarriesTheRoundedCountAndTheWholeRate) {
    struct Case {
        double rate;
        uint64_t expected;
    };
    // Fractions are dropped, so 12.9 gives 12. Negative, NaN and infinite rates must become 0
    // before any cast, because converting them to an unsigned integer is undefined in C++.
    const Case cases[] = {{12.9, 12},
                          {0.5, 0},
                          {-3, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // Submitted metrics pile up across passes, and reported() accepts only one.
        KQDiagnosticsTesting::reset();
        ZNTOWDInterface::reportFullSyncSuccessCountRate(true, 1234, c.rate);
        EXPECT_EQ(KQOSTransaction::count(), 1u);  // held until the report ran
        runUntilIdle();
        EXPECT_EQ(KQOSTransaction::count(), 0u);
        auto event = reported();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->result(), 0u);
        EXPECT_EQ(event->approximateRecordCount(), 1200u);
        EXPECT_EQ(event->recordsPerSecond(), c.expected);
    }
}

// The count 500 and rate 10 are passed in but must not appear in a failure's event; absence is
// checked, since a 0 could be taken for a measurement.
TEST_F(ZNTFullSyncMetricTest, AFailureCarriesNeitherCountNorRateAndARefusalIsLogged) {
    ZNTOWDInterface::reportFullSyncSuccessCountRate(false, 500, 10);
    runUntilIdle();
    auto event = reported();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->result(), 1u);
    EXPECT_FALSE(event->hasApproximateRecordCount());
    EXPECT_FALSE(event->hasRecordsPerSecond());
    EXPECT_EQ(log().count("Error submitting metrics."), 0u);

    // The zero just checked shows that the single log line below comes from this refused
    // submission.
    KQDiagnosticsTesting::failNextSubmission();
    ZNTOWDInterface::reportFullSyncSuccessCountRate(true, 500, 10);
    runUntilIdle();
    EXPECT_EQ(log().count("Error submitting metrics."), 1u);
}

// Without a container there is nothing to fill or submit, and unlike a refused submission this
// leaves no log line.
TEST_F(ZNTFullSyncMetricTest, AContainerTheServiceDoesNotGiveEndsTheReportSilently) {
    KQDiagnosticsTesting::failNextContainerRequest();
    ZNTOWDInterface::reportFullSyncSuccessCountRate(true, 500, 10);
    runUntilIdle();
    EXPECT_TRUE(KQDiagnosticsTesting::submittedMetrics(ZNTFullSyncMetricIdentifier).empty());
    EXPECT_EQ(log().count("Error submitting metrics."), 0u);
}

}  // namespace
