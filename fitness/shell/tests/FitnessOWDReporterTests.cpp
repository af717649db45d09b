// Share and friend-change metrics: what each report carries, the exact bytes
// and dictionaries of the two messages, and the log lines of every outcome.

#include <gtest/gtest.h>

#include "fitness/shell/FitnessOWDReporter.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityTypes.h"

namespace {

class FitnessMetricsTest : public KQTestEnvironment {
protected:
    std::shared_ptr<FitnessOWDReporter> reporter = FitnessOWDReporter::initWithServerConnection(OWDServerConnection::initWithComponentId(67));

    // Null means either that nothing was submitted under the identifier or that the newest record
    // is not a T. Assert the result before reading fields.
    template <class T>
    std::shared_ptr<T> last(uint32_t identifier) {
        auto metrics = KQDiagnosticsTesting::submittedMetrics(identifier);
        return metrics.empty() ? nullptr : std::dynamic_pointer_cast<T>(metrics.back().record);
    }
};

TEST_F(FitnessMetricsTest, ShareEventsNameTheItemAndWhereItWent) {
    struct Case {
        const char* name;
        int32_t item;
        std::optional<std::string> activityType;
        std::optional<QYActivityOWDShareDestination> destination;
    };
    // An empty destination in a case means the field must be absent from the event, not set to
    // Other. An unrecognised activity type does give Other.
    const Case cases[] = {
        {"award to mail", 2, std::string(UXActivityTypeMail), QYActivityOWDShareDestination::Email},
        {"workout to messages", 1, std::string(UXActivityTypeMessage), QYActivityOWDShareDestination::Messages},
        {"rings elsewhere", 0, std::string("com.example.share"), QYActivityOWDShareDestination::Other},
        {"no activity type", 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reporter->reportSharingItemActivityType(c.item, c.activityType);
        auto event = last<QYActivityOWDActivityCompanionShareEvent>(kQYShareMetricIdentifier);
        ASSERT_TRUE(event);
        EXPECT_TRUE(event->hasItem());
        EXPECT_EQ(int32_t(event->item()), c.item);
        EXPECT_EQ(event->hasShareDestination(), c.destination.has_value());
        if (c.destination) {
            EXPECT_EQ(event->shareDestination(), *c.destination);
        }
        // The reporter leaves the timestamp unset, although the message has a field for it.
        EXPECT_FALSE(event->hasTimestamp());
        EXPECT_TRUE(log().containsLine("Submitted metric 430002: success"));
    }
}

TEST_F(FitnessMetricsTest, FriendChangesCountWholeDaysExceptWhenAdding) {
    KQDate now = KQDate::now();
    // 36 hours are 1.5 days and must be reported as 1: the part day is dropped, not rounded up.
    reporter->reportFriendChangeActionRelationshipStartDate(2, now.dateByAddingTimeInterval(-36 * 3600));
    auto removed = last<QYActivityOWDActivityCompanionFriendChangeEvent>(kQYFriendChangeMetricIdentifier);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->action(), QYActivityOWDFriendAction::Remove);
    ASSERT_TRUE(removed->hasDaysSinceFriendAdded());
    EXPECT_EQ(removed->daysSinceFriendAdded(), 1);

    // Action 1 is an addition, so the day count stays absent even though a start date 90 days back
    // is passed.
    reporter->reportFriendChangeActionRelationshipStartDate(1, now.dateByAddingTimeInterval(-90 * 86400));
    EXPECT_FALSE(last<QYActivityOWDActivityCompanionFriendChangeEvent>(kQYFriendChangeMetricIdentifier)->hasDaysSinceFriendAdded());
    // Without a start date the count is absent rather than 0, which would read as a friend added
    // today.
    reporter->reportFriendChangeActionRelationshipStartDate(3, std::nullopt);
    auto hidden = last<QYActivityOWDActivityCompanionFriendChangeEvent>(kQYFriendChangeMetricIdentifier);
    EXPECT_EQ(hidden->action(), QYActivityOWDFriendAction::Hide);
    EXPECT_FALSE(hidden->hasDaysSinceFriendAdded());
}

TEST_F(FitnessMetricsTest, MessagesWritePresentFieldsInNumberOrderZerosIncluded) {
    auto removal = QYActivityOWDActivityCompanionFriendChangeEvent::init();
    removal->setAction(QYActivityOWDFriendAction::Remove);
    // 0x10 is field 2 as a varint (2 << 3 | 0), and 0x02 is the value of Remove.
    EXPECT_EQ(removal->data(), (KQData{0x10, 0x02}));

    auto share = QYActivityOWDActivityCompanionShareEvent::init();
    // Set out of field order on purpose: the bytes must still come out as fields 1, 2 and 3 (0x08,
    // 0x10, 0x18). All three values are 0 and are written all the same, since presence decides,
    // not value.
    share->setShareDestination(QYActivityOWDShareDestination::Other);
    share->setItem(QYActivityOWDShareItem::Rings);
    share->setTimestamp(0);
    EXPECT_EQ(share->data(), (KQData{0x08, 0x00, 0x10, 0x00, 0x18, 0x00}));
    EXPECT_TRUE(QYActivityOWDActivityCompanionShareEvent::init()->data().empty());

    // Unknown fields are skipped on reading.
    auto read = QYActivityOWDActivityCompanionFriendChangeEvent::initWithData({0x10, 0x04, 0x28, 0x07, 0x18, 0x05});
    // The input holds field 2 = 4, the unknown field 5 = 7 (0x28 is 5 << 3) and field 3 = 5. The
    // reader must step over the value of field 5 to reach the day count.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->action(), QYActivityOWDFriendAction::Unhide);
    EXPECT_EQ(read->daysSinceFriendAdded(), 5);
    // An action that was never set reads as Add, whose number is 1, not as 0.
    EXPECT_EQ(QYActivityOWDActivityCompanionFriendChangeEvent::init()->action(), QYActivityOWDFriendAction::Add);
}

TEST_F(FitnessMetricsTest, DictionariesNameEnumerationsAndHashesFollowTheRule) {
    auto share = QYActivityOWDActivityCompanionShareEvent::init();
    share->setItem(QYActivityOWDShareItem::Achievement);
    // 7 has no name in the enumeration. The message keeps the number, and the dictionary prints it
    // inside "(unknown: 7)".
    share->setShareDestination(static_cast<QYActivityOWDShareDestination>(7));
    auto dictionary = share->dictionaryRepresentation();
    EXPECT_EQ(dictionary.get("item").stringValue(), "Achievement");
    EXPECT_EQ(dictionary.get("shareDestination").stringValue(), "(unknown: 7)");
    EXPECT_TRUE(dictionary.get("timestamp").isNil());
    // Each set field contributes its value times 2654435761, and the products are combined with
    // XOR: here 2 for the item and 7 for the destination.
    EXPECT_EQ(share->hash(), (2654435761ull * 2) ^ (2654435761ull * 7));

    auto change = QYActivityOWDActivityCompanionFriendChangeEvent::init();
    change->setAction(QYActivityOWDFriendAction::Hide);
    change->setDaysSinceFriendAdded(0);
    auto changeDictionary = change->dictionaryRepresentation();
    EXPECT_EQ(changeDictionary.get("action").stringValue(), "Action_Hide");
    EXPECT_EQ(changeDictionary.get("daysSinceFriendAdded").integerValue(), 0);
    // The day count is set but 0, so its product is 0 and the hash is that of the action alone.
    EXPECT_EQ(change->hash(), 2654435761ull * 3);

    EXPECT_EQ(QYActivityOWDFriendActionFromString("Action_Unhide"), 4);
    // An unknown name falls back to 1, the number of Add, so callers cannot tell it from a real
    // "Action_Add".
    EXPECT_EQ(QYActivityOWDFriendActionFromString("Action_Wave"), 1);
    EXPECT_EQ(QYActivityOWDShareDestinationFromString("Messages"), 2);
}

TEST_F(FitnessMetricsTest, EveryOutcomeIsLoggedAndNothingIsRetried) {
    // A null connection still yields a usable reporter. The problem is logged at creation, and a
    // later report ends at the missing container.
    auto orphan = FitnessOWDReporter::initWithServerConnection(nullptr);
    EXPECT_TRUE(log().containsLine("No OWD server connection"));
    orphan->reportSharingItemActivityType(1, std::nullopt);
    EXPECT_TRUE(log().containsLine("No container for metric 430002"));

    // This arms one failure, used up by the next report. That report is dropped before submission,
    // so no record exists afterwards.
    KQDiagnosticsTesting::failNextContainerRequest();
    reporter->reportFriendChangeActionRelationshipStartDate(1, std::nullopt);
    EXPECT_TRUE(log().containsLine("No container for metric 430005"));
    EXPECT_TRUE(KQDiagnosticsTesting::submittedMetrics(kQYFriendChangeMetricIdentifier).empty());

    KQDiagnosticsTesting::failNextSubmission();
    reporter->reportFriendChangeActionRelationshipStartDate(4, std::nullopt);
    EXPECT_TRUE(log().containsLine("Submitted metric 430005: failed"));
    // The same report again now succeeds. The single record at the end is this one: the failed
    // submission was neither kept nor sent again.
    reporter->reportFriendChangeActionRelationshipStartDate(4, std::nullopt);
    EXPECT_TRUE(log().containsLine("Submitted metric 430005: success"));
    EXPECT_EQ(KQDiagnosticsTesting::submittedMetrics(kQYFriendChangeMetricIdentifier).size(), 1u);
}

TEST_F(FitnessMetricsTest, TheSharedReporterIsNoneUntilSet) {
    EXPECT_EQ(FitnessOWDReporter::sharedOWDReporter(), nullptr);
    FitnessOWDReporter::setSharedOWDReporter(reporter);
    EXPECT_EQ(FitnessOWDReporter::sharedOWDReporter(), reporter);
    // The shared reporter outlives the fixture, so it is cleared here to keep the "none until set"
    // state for other tests.
    FitnessOWDReporter::setSharedOWDReporter(nullptr);
}

}  // namespace
