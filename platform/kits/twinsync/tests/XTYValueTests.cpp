/*
 * Checks the kit's value types without any service: parsing activity registrations, querying and
 * copying sessions, comparing two sessions in an update, and archiving. The two helpers build
 * activities and sessions with fixed defaults, so each test spells out only the fields it is
 * about. Equality through isEqual is the main tool, both for copies made by updating and for
 * objects that went through the archiver and back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/twinsync/XTYDeviceSyncStateEntry.h"
#include "platform/kits/twinsync/XTYSyncOptions.h"
#include "platform/kits/twinsync/XTYSyncSession.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XTYValueTests : public KQTestEnvironment {};

using State = XTYSyncSessionActivityState;

// No error and zero counts, so two activities built from the same label, state and progress hold
// the same values. The equality check on updated sessions relies on this.
XTYSyncSessionActivityRef activity(const std::string& label, State state, double progress = 0) {
    return XTYSyncSessionActivity::
        initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
            XTYActivityInfo::initWithLabel(label, "com.test." + label), progress, nullptr, state, false, 0, 0, false);
}

// Both identifiers are random, so sessions from separate calls differ even with equal activities.
// To get comparable sessions, derive them from one session.
XTYSyncSessionRef session(XTYSyncSession::Activities activities,
                          XTYSyncSessionState state = XTYSyncSessionState::Running) {
    return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        KQUUID::random(), 7, KQUUID::random(), XTYSyncSessionType::Reunion, false, std::move(activities), state);
}

TEST_F(XTYValueTests, RegistrationFilesBecomeActivityInfosOnlyWhenWellFormed) {
    struct Case {
        const char* name;
        KQValue plist;
        bool valid;
    };
    // The order matters: the checks after the loop pick the minimal case by index 0 and the full
    // one by index 1.
    const Case cases[] = {
        {"minimal", KQDictionary{{"Label", "cal"}, {"ConnectionServiceName", "com.x.cal"}}, true},
        {"full",
         KQDictionary{{"Label", "cal"},
                      {"ConnectionServiceName", "com.x.cal"},
                      {"SessionTypes", KQArray{0, 2}},
                      {"TimeoutSeconds", 90},
                      {"CoralithPrelaunchBundleIdentifier", "com.x.app"}},
         true},
        {"not a dictionary", KQArray{"Label"}, false},
        {"no label", KQDictionary{{"ConnectionServiceName", "com.x.cal"}}, false},
        {"empty label", KQDictionary{{"Label", ""}, {"ConnectionServiceName", "com.x.cal"}}, false},
        {"no service", KQDictionary{{"Label", "cal"}}, false},
        {"types not numbers",
         KQDictionary{{"Label", "cal"}, {"ConnectionServiceName", "s"}, {"SessionTypes", KQArray{"0"}}}, false},
        {"timeout a string", KQDictionary{{"Label", "cal"}, {"ConnectionServiceName", "s"}, {"TimeoutSeconds", "9"}},
         false},
    };
    // An optional key may be missing, but one that is present with the wrong type rejects the
    // whole registration, as with the timeout "9" given as a string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XTYActivityInfo::activityWithPlist(c.plist) != nullptr, c.valid);
    }
    auto full = XTYActivityInfo::activityWithPlist(cases[1].plist);
    EXPECT_EQ(full->label(), "cal");
    EXPECT_EQ(full->connServiceName(), "com.x.cal");
    EXPECT_EQ(*full->sessionTypes(), (KQArray{0, 2}));
    EXPECT_EQ(full->timeoutSeconds(), 90);
    EXPECT_EQ(*full->coralithPrelaunchBundleIdentifier(), "com.x.app");
    // A missing SessionTypes stays distinguishable from an empty list.
    EXPECT_FALSE(XTYActivityInfo::activityWithPlist(cases[0].plist)->sessionTypes().has_value());
}

TEST_F(XTYValueTests, SessionQueriesKeepSessionOrderAndProgressCountsFinishedAsWhole) {
    // The progress values are chosen to mislead: a finished activity at 0.2 and an unstarted one
    // at 2.0, beyond the whole.
    auto s = session({activity("a", State::Finished, 0.2), activity("b", State::Running, 0.5),
                      activity("c", State::NotStarted, 2.0)});
    auto incomplete = s->incompleteActivities();
    // An assertion rather than an expectation, since the next lines index into the vector.
    ASSERT_EQ(incomplete.size(), 2u);
    EXPECT_EQ(incomplete[0]->label(), "b");
    EXPECT_EQ(incomplete[1]->label(), "c");
    EXPECT_EQ(s->completedActivities().size(), 1u);
    EXPECT_EQ(s->firstIncompleteActivity()->label(), "b");
    // The activity itself keeps the raw 2.0; the clamp to 1 applies only when the session adds up
    // its progress.
    EXPECT_EQ(s->activityForLabel("c")->activityProgress(), 2.0);
    EXPECT_EQ(s->activityForLabel("zz"), nullptr);
    // 1 + 0.5 + clamped 1, over three.
    EXPECT_DOUBLE_EQ(s->sessionProgress(), 2.5 / 3);
    // With no activities there is nothing to average, so the session's state decides: 1 when
    // complete, 0 while running.
    EXPECT_EQ(session({}, XTYSyncSessionState::Complete)->sessionProgress(), 1.0);
    EXPECT_EQ(session({})->sessionProgress(), 0.0);
}

TEST_F(XTYValueTests, UpdatingActivitiesReplacesByLabelAndMakesEqualComparableValues) {
    auto s = session({activity("a", State::NotStarted), activity("b", State::NotStarted)});
    // The replacement takes the place of the old "b" at index 1, so the order of activities is
    // kept.
    auto running = s->syncSessionByUpdatingActivities({activity("b", State::Running)});
    ASSERT_TRUE(running);
    EXPECT_EQ(running->activities()[1]->activityState(), State::Running);
    EXPECT_EQ(s->activities()[1]->activityState(), State::NotStarted);  // the original is unchanged
    // A label the session does not have makes the update return null instead of appending the
    // activity.
    EXPECT_EQ(s->syncSessionByUpdatingActivities({activity("zz", State::Running)}), nullptr);
    EXPECT_FALSE(s->isEqual(*running));
    // Two separate updates of the same session compare equal because both carry over its
    // identifiers.
    EXPECT_TRUE(running->isEqual(*s->syncSessionByUpdatingActivities({activity("b", State::Running)})));
    EXPECT_EQ(running->syncSessionByUpdatingSyncSessionState(XTYSyncSessionState::Complete)->syncSessionState(),
              XTYSyncSessionState::Complete);

    // From "a" not started and "b" running to "a" running and "b" finished. Each list of the
    // update therefore holds exactly one activity, and the activities are passed in reverse order
    // to show that matching goes by label.
    auto done = running->syncSessionByUpdatingActivities({activity("b", State::Finished), activity("a", State::Running)});
    auto update = XTYSyncSessionUpdate::initWithOriginalSessionUpdatedSession(running, done);
    ASSERT_EQ(update->newlyRunningActivities().size(), 1u);
    EXPECT_EQ(update->newlyRunningActivities()[0]->label(), "a");
    ASSERT_EQ(update->newlyCompletedActivities().size(), 1u);
    EXPECT_EQ(update->newlyCompletedActivities()[0]->label(), "b");
}

TEST_F(XTYValueTests, SessionsOptionsAndEntriesSurviveArchiving) {
    // The fields are given values other than their defaults, so a field that isEqual compares and
    // archiving loses shows up as a difference.
    auto withError = XTYSyncSessionActivity::
        initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
            XTYActivityInfo::initWithLabel("a", "com.x.a", KQArray{1}, 30, std::string("com.x.app")), 1.0,
            XTYErrorForCode(XTYErrorTimedOut), State::Finished, true, 2, 99, true);
    // The second activity has no error and no optional registration values, so the archive covers
    // both their presence and their absence.
    auto s = session({withError, activity("b", State::Running, 0.25)});
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(s));
    ASSERT_TRUE(data);
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(XTYSyncSession::kqClass(), *data).objectAs<XTYSyncSession>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*s));

    auto options = XTYSyncOptions::init();
    options->setDryRun(true);
    options->setPairingIdentifier(KQUUID::random());
    options->setSyncSessionType(XTYSyncSessionType::Migration);
    options->setJobs({"a"});
    auto optionsData = KQKeyedArchiver::archivedDataWithRootObject(KQValue(options));
    auto optionsBack = KQKeyedUnarchiver::unarchivedObjectOfClass(XTYSyncOptions::kqClass(), *optionsData)
                           .objectAs<XTYSyncOptions>();
    ASSERT_TRUE(optionsBack);
    EXPECT_TRUE(optionsBack->isEqual(*options));
}

TEST_F(XTYValueTests, EntryDecodesUnderItsLegacyClassName) {
    // The initial sync state is set at creation and the two indexes afterwards; the default entry
    // below shows that completion is not reported without them.
    auto entry = XTYDeviceSyncStateEntry::initWithPairingIDSyncState(KQUUID::random(), XTYInitialSyncState::Complete);
    entry->setSyncSwitchIndex(5);
    entry->setMigrationIndex(2);
    EXPECT_TRUE(entry->hasCompletedInitialSync());
    EXPECT_TRUE(entry->hasCompletedSync());
    EXPECT_FALSE(XTYDeviceSyncStateEntry::init()->hasCompletedSync());

    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(entry));
    ASSERT_TRUE(data);
    // Rename the archived class as an older coordinator wrote it.
    KQDictionary archive = KQPlist::valueFromData(*data).dictionaryValue();
    KQDictionary top = archive.get("$top").dictionaryValue();
    KQDictionary root = top.get(KQKeyedArchiveRootObjectKey).dictionaryValue();
    // Confirms that the class name sits in the root as a plain string under the current name, so
    // the replacement below really changes what the decoder reads.
    ASSERT_EQ(root.get("$class").stringValue(), "XTYDeviceSyncStateEntry");
    root.set("$class", XTYLegacyDeviceSyncStateClassName);
    // The edits were made to local dictionaries, so they are put back from the inside out: root
    // into $top, then $top into the archive.
    top.set(KQKeyedArchiveRootObjectKey, root);
    archive.set("$top", top);
    auto legacy = KQPlist::dataFromValue(archive, KQPlistFormat::Binary);

    // The caller asks for the current class although the data names the legacy one, and the result
    // must equal the entry that was archived.
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(XTYDeviceSyncStateEntry::kqClass(), *legacy)
                    .objectAs<XTYDeviceSyncStateEntry>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*entry));
}

TEST_F(XTYValueTests, ErrorsAndTypeNames) {
    auto e = XTYErrorForCode(4);
    EXPECT_EQ(e->domain(), XTYErrorDomain);
    EXPECT_EQ(e->code(), 4);
    EXPECT_EQ(KQStringfromXTYSyncSessionType(XTYSyncSessionType::Migration), "Migration");
    // A value outside the enum, as newer data could carry, still gets a readable name that
    // includes its number.
    EXPECT_EQ(KQStringfromXTYSyncSessionType(static_cast<XTYSyncSessionType>(9)), "Unknown (9)");
    EXPECT_TRUE(XTYGetPreferredActivityOrdering().empty());
}

}  // namespace
