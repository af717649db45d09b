/*
 * Tests opening, badging, observing and ending applications through the launcher, with one
 * application installed for the zizazi scheme. Completions and state changes arrive through
 * queues, so the tests run the environment until idle before they look at results. The launcher's
 * requests, failed ones included, go into a journal that the tests read back by position, so the
 * order of calls in a test matters. Other tests write a list of installed applications under the
 * root and check how it combines with what the process was told directly.
 */
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQApplicationWorkspace.h"

#include <optional>
#include <vector>

#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQHomeScreenService.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kCompanion = "com.orvane.Zizazi";
using State = KQApplicationState;

class ApplicationLauncherTest : public KQTestEnvironment {
protected:
    // The override hides the base version, so that one is called explicitly, and first: the
    // application is then installed in the environment it has set up.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQApplicationTesting::installApplication(kCompanion, {"zizazi"});
    }

    // Opens and waits for the completion; answers the error code, 0 for none.
    int64_t open(const std::string& bundle, const KQDictionary& options) {
        // The completion writes to this local by reference, so the queue must run before the
        // function returns.
        std::optional<int64_t> code;
        KQApplicationLauncher::openApplication(bundle, options,
                                               [&](KQErrorRef e) { code = e ? e->code() : 0; });
        runUntilIdle();
        // An answer of -1 means the completion had not run when the queues went idle, which keeps
        // that case apart from a success.
        return code.value_or(-1);
    }
};

// A suspended open starts the application without bringing it to the front. The journal keeps the
// full payload address, while the log must not show it.
TEST_F(ApplicationLauncherTest, SuspendedOpenWithPayloadIsJournalledAndLeavesAppInBackground) {
    std::vector<std::pair<std::string, State>> changes;
    KQApplicationLauncher::addStateObserver(KQQueue::main(), [&](const std::string& b, State s) {
        changes.emplace_back(b, s);
    });
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState(kCompanion), State::Terminated);

    const KQDictionary options{{KQOpenApplicationOptionActivateSuspended, true},
                               {KQOpenApplicationOptionPayloadURLIsSensitive, true},
                               {KQOpenApplicationOptionPayloadURL, "zizazi:root=pair&secret=1"}};
    EXPECT_EQ(open(kCompanion, options), 0);
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState(kCompanion), State::BackgroundTaskSuspended);

    auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, KQApplicationRequestKind::OpenApplication);
    EXPECT_EQ(requests[0].url, "zizazi:root=pair&secret=1");
    EXPECT_TRUE(requests[0].options.get(KQOpenApplicationOptionActivateSuspended).boolValue());
    // The payload was marked sensitive, so the public text of the latest default-level line must
    // not contain any of its secret part.
    EXPECT_FALSE(log().linesAtLevel(KQLogLevel::Default).back().publicText.find("secret") != std::string::npos);

    // A plain open brings the application to the front, and the suspended open after it does not
    // push it back.
    EXPECT_EQ(open(kCompanion, {}), 0);
    EXPECT_EQ(open(kCompanion, {{KQOpenApplicationOptionActivateSuspended, true}}), 0);  // stays in front
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState(kCompanion), State::Foreground);
    // Three opens give two changes, because the last one leaves the state as it was.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, State>>{{kCompanion, State::BackgroundTaskSuspended},
                                                                   {kCompanion, State::Foreground}}));
}

TEST_F(ApplicationLauncherTest, AnApplicationSeenRunningStaysRunningThroughASuspendedOpen) {
    std::vector<std::pair<std::string, State>> changes;
    KQApplicationLauncher::addStateObserver(KQQueue::main(), [&](const std::string& b, State s) {
        changes.emplace_back(b, s);
    });
    KQApplicationLauncher::noteApplicationRunning(kCompanion);
    // An application that is not installed is not recorded as running, so its state below is
    // Unknown.
    KQApplicationLauncher::noteApplicationRunning("com.kq.not.installed");
    EXPECT_EQ(open(kCompanion, {{KQOpenApplicationOptionActivateSuspended, true}}), 0);
    // A suspended open would start a terminated application as BackgroundTaskSuspended; this one
    // was already running and keeps the higher state.
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState(kCompanion), State::BackgroundRunning);
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState("com.kq.not.installed"), State::Unknown);
    // Seen running never moves an application down.
    EXPECT_EQ(open(kCompanion, {}), 0);
    KQApplicationLauncher::noteApplicationRunning(kCompanion);
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState(kCompanion), State::Foreground);
    // Only the move to the front is reported. Noting the application as running changed its state
    // without telling the observer.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, State>>{{kCompanion, State::Foreground}}));
}

TEST_F(ApplicationLauncherTest, FailedOpensAnswerTheirErrors) {
    EXPECT_EQ(open("com.test.missing", {}), static_cast<int64_t>(KQApplicationLauncherError::NotInstalled));
    // Affects one open only: the next fails and leaves the application terminated, and the one
    // after it succeeds.
    KQApplicationTesting::failNextOpen();
    EXPECT_EQ(open(kCompanion, {}), static_cast<int64_t>(KQApplicationLauncherError::Failed));
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState(kCompanion), State::Terminated);
    EXPECT_EQ(open(kCompanion, {}), 0);
    // Index 0 is the open of the missing application, which is journaled too, so the forced
    // failure is at index 1.
    EXPECT_FALSE(KQApplicationTesting::requests()[1].succeeded);
}

// The scheme alone picks the application, and its case does not matter. An address with an
// unclaimed scheme, or with none, answers NoHandler.
TEST_F(ApplicationLauncherTest, UrlsOpenTheApplicationClaimingTheirScheme) {
    struct Case {
        const char* url;
        int64_t code;
    };
    const Case cases[] = {
        {"zizazi:root=GENERAL&path=About", 0},
        {"ZIZAZI:root=x", 0},
        {"mailto:someone", static_cast<int64_t>(KQApplicationLauncherError::NoHandler)},
        {"no-scheme", static_cast<int64_t>(KQApplicationLauncherError::NoHandler)},
    };
    for (const auto& c : cases) {
        // A fresh optional for each case, so a completion that never runs shows up as a mismatch
        // instead of passing with the previous code.
        std::optional<int64_t> code;
        KQApplicationLauncher::openURL(c.url, {}, [&](KQErrorRef e) { code = e ? e->code() : 0; });
        runUntilIdle();
        EXPECT_EQ(code, c.code) << c.url;
    }
    // The first journal entry belongs to the first address in the table and names the application
    // that was found for it.
    auto first = KQApplicationTesting::requests().front();
    EXPECT_EQ(first.kind, KQApplicationRequestKind::OpenURL);
    EXPECT_EQ(first.bundleIdentifier, kCompanion);
}

// A badge may be a number or a text. Both 0 and nil remove it, and reading it afterwards gives
// nil.
TEST_F(ApplicationLauncherTest, BadgeZeroOrNilClearsIt) {
    KQApplicationLauncher::setBadgeValue(kCompanion, 1);
    EXPECT_EQ(KQApplicationLauncher::badgeValue(kCompanion).integerValue(), 1);
    KQApplicationLauncher::setBadgeValue(kCompanion, 0);
    EXPECT_TRUE(KQApplicationLauncher::badgeValue(kCompanion).isNil());
    KQApplicationLauncher::setBadgeValue(kCompanion, "New");
    EXPECT_EQ(KQApplicationLauncher::badgeValue(kCompanion).stringValue(), "New");
    KQApplicationLauncher::setBadgeValue(kCompanion, KQValue());
    EXPECT_TRUE(KQApplicationLauncher::badgeValue(kCompanion).isNil());

    KQApplicationLauncher::setBadgeValue("com.test.missing", 3);
    auto requests = KQApplicationTesting::requests();
    // Four calls for the installed application and one for the missing one: clearing a badge is
    // journaled like setting it, and the refused call is the last entry, at index 4.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].badge.integerValue(), 1);
    EXPECT_FALSE(requests[4].succeeded);
}

TEST_F(ApplicationLauncherTest, RemovedObserverHearsNothing) {
    int calls = 0;
    uint64_t token = KQApplicationLauncher::addStateObserver(KQQueue::main(), [&](const std::string&, State) { calls++; });
    EXPECT_NE(token, 0u);
    KQApplicationTesting::setApplicationState(kCompanion, State::BackgroundRunning);
    // Delivers the first change before the observer is removed; the second change comes after the
    // removal, so the count stays at 1.
    runUntilIdle();
    KQApplicationLauncher::removeStateObserver(token);
    KQApplicationTesting::setApplicationState(kCompanion, State::Foreground);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    // Without a queue to call it on, the observer is refused, and the answer is 0, which is never
    // a token that addStateObserver gave for a working observer here.
    EXPECT_EQ(KQApplicationLauncher::addStateObserver(nullptr, [](const std::string&, State) {}), 0u);
}

// A placeholder stands for an application that is not there yet. Installing the same identifier
// afterwards makes it count.
TEST_F(ApplicationLauncherTest, PlaceholdersDoNotCountAsInstalled) {
    EXPECT_FALSE(KQApplicationLauncher::isApplicationInstalled("com.example.app"));
    KQApplicationTesting::installPlaceholder("com.example.app");
    EXPECT_FALSE(KQApplicationLauncher::isApplicationInstalled("com.example.app"));
    KQApplicationTesting::installApplication("com.example.app");
    EXPECT_TRUE(KQApplicationLauncher::isApplicationInstalled("com.example.app"));

    // The root's list counts too, unless this process knows the app as a placeholder.
    writeFile("/etc/installed-applications.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>com.example.listed</string>"
              "<string>com.example.pending</string></array></plist>");
    // The identifier is in the list on disk as well, but the placeholder known to this process
    // wins over it.
    KQApplicationTesting::installPlaceholder("com.example.pending");
    EXPECT_TRUE(KQApplicationLauncher::isApplicationInstalled("com.example.listed"));
    EXPECT_FALSE(KQApplicationLauncher::isApplicationInstalled("com.example.pending"));
    EXPECT_FALSE(KQApplicationLauncher::isApplicationInstalled("com.example.other"));
}

// The identifier is 0 while an application is not running or not known. It stays the same for as
// long as the application runs and is 0 again after termination.
TEST_F(ApplicationLauncherTest, ARunningApplicationHasAProcessIdentifierAndAListedOneCanBeOpened) {
    EXPECT_EQ(KQApplicationLauncher::pidForApplication(kCompanion), 0);
    EXPECT_EQ(KQApplicationLauncher::pidForApplication("com.example.none"), 0);
    // A suspended start is enough to get a process identifier.
    ASSERT_EQ(open(kCompanion, {{KQOpenApplicationOptionActivateSuspended, true}}), 0);
    const int32_t pid = KQApplicationLauncher::pidForApplication(kCompanion);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(KQApplicationLauncher::pidForApplication(kCompanion), pid);
    ASSERT_TRUE(KQApplicationLauncher::terminateApplication(kCompanion, 0, false, "test"));
    EXPECT_EQ(KQApplicationLauncher::pidForApplication(kCompanion), 0);

    // What a daemon of a real run sees: the root's list.
    writeFile("/etc/installed-applications.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>com.example.listed</string></array></plist>");
    // Nothing was installed through the test face for this identifier; being in the root's list is
    // enough to open it.
    EXPECT_EQ(open("com.example.listed", {{KQOpenApplicationOptionActivateSuspended, true}}), 0);
    EXPECT_GT(KQApplicationLauncher::pidForApplication("com.example.listed"), 0);
    // The companion's former number is not given to another application.
    EXPECT_NE(KQApplicationLauncher::pidForApplication("com.example.listed"), pid);
}

// The list mixes four forms of entry: a full dictionary, a plain string, a dictionary without an
// identifier, and one without a name. The plain string counts as a user application, and the entry
// without an identifier is left out.
TEST_F(ApplicationLauncherTest, TheRootsListGivesRecordsWithKindNameAndInfoEnumeratedByKindInOrder) {
    writeFile("/etc/installed-applications.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
              "<dict><key>BundleIdentifier</key><string>com.example.b</string>"
              "<key>ApplicationType</key><string>System</string><key>LocalizedName</key><string>B</string>"
              "<key>InfoDictionary</key><dict><key>PNAppTags</key><array><string>hidden</string></array></dict></dict>"
              "<string>com.example.user</string>"
              "<dict><key>ApplicationType</key><string>System</string></dict>"
              "<dict><key>BundleIdentifier</key><string>com.example.a</string>"
              "<key>ApplicationType</key><string>System</string></dict>"
              "</array></plist>");
    auto workspace = KQApplicationWorkspace::defaultWorkspace();
    std::vector<std::string> system, user;
    // Returning true asks for the next record.
    workspace->enumerateApplicationsOfType(KQApplicationEnumerationType::System, [&](const KQApplicationRecord& r) {
        system.push_back(r.applicationIdentifier);
        return true;
    });
    workspace->enumerateApplicationsOfType(KQApplicationEnumerationType::User, [&](const KQApplicationRecord& r) {
        user.push_back(r.applicationIdentifier);
        return true;
    });
    // The records come in the order of the list, so b stands before a. The companion that SetUp
    // installed appears in neither result.
    EXPECT_EQ(system, (std::vector<std::string>{"com.example.b", "com.example.a"}));
    EXPECT_EQ(user, (std::vector<std::string>{"com.example.user"}));

    auto record = workspace->applicationRecordWithBundleIdentifier("com.example.b");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->applicationType, "System");
    EXPECT_EQ(record->localizedName, "B");
    EXPECT_EQ(record->objectForInfoDictionaryKey("PNAppTags").arrayValue().count(), 1u);
    // The whole info dictionary can be read too, and holds the single key PNAppTags.
    EXPECT_EQ(KQApplicationLauncher::infoDictionaryOfApplication("com.example.b")->count(), 1u);
    EXPECT_TRUE(KQApplicationLauncher::isApplicationInstalled("com.example.a"));

    // Two system applications are listed, but the callback returns false on the first, which ends
    // the enumeration after one call.
    size_t seen = 0;
    workspace->enumerateApplicationsOfType(KQApplicationEnumerationType::System, [&](const KQApplicationRecord&) {
        ++seen;
        return false;
    });
    EXPECT_EQ(seen, 1u);
}

}  // namespace

// Both calls reach the journal, and each completion gets its own code: 0 for the installed
// application and NotInstalled for the other.
TEST_F(ApplicationLauncherTest, RemovabilityIsJournaledAndAMissingApplicationIsAnError) {
    std::vector<int64_t> codes;
    auto record = [&](KQErrorRef e) { codes.push_back(e ? e->code() : 0); };
    KQApplicationLauncher::setRemovabilityOfBundleIdentifier(kCompanion, KQAppRemovability::NotRemovable, record);
    KQApplicationLauncher::setRemovabilityOfBundleIdentifier("com.test.missing", KQAppRemovability::Removable, record);
    // The completions append to a local vector, so they must have run before the codes are
    // compared.
    runUntilIdle();
    EXPECT_EQ(codes, (std::vector<int64_t>{0, static_cast<int64_t>(KQApplicationLauncherError::NotInstalled)}));
    const auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, KQApplicationRequestKind::SetRemovability);
    // The journal keeps the setting as a number: 2 for NotRemovable here and 1 for Removable
    // below.
    EXPECT_EQ(requests[0].removability, 2u);
    EXPECT_TRUE(requests[0].succeeded);
    EXPECT_EQ(requests[1].removability, 1u);
    EXPECT_FALSE(requests[1].succeeded);
}

TEST_F(ApplicationLauncherTest, TheUnlockOptionAsksForAnUnlockAndNeverBypassesThePasscode) {
    using Kind = KQHomeScreenRequestKind;
    // Points to the function instead of keeping its result, so each kinds() call reads the actions
    // recorded up to then.
    auto kinds = &KQHomeScreenTesting::actions;
    // Unlocked: nothing to ask; the app comes to the front.
    EXPECT_EQ(open(kCompanion, {{KQOpenApplicationOptionUnlockDevice, true}}), 0);
    EXPECT_TRUE(kinds().empty());
    EXPECT_FALSE(KQHomeScreenService::screenLockStatus().frontmostOverLockScreen);

    // Locked: the unlock is only asked for; the app runs over the lock screen.
    KQHomeScreenTesting::setLocked(true);
    // The open succeeds although the device stays locked. Its one trace among the actions is the
    // request to unlock.
    EXPECT_EQ(open(kCompanion, {{KQOpenApplicationOptionUnlockDevice, true}}), 0);
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::RequestUnlock});
    KQScreenLockStatus status = KQHomeScreenService::screenLockStatus();
    EXPECT_TRUE(status.locked);
    EXPECT_TRUE(status.frontmostOverLockScreen);

    // Sending it away ends that; locking again keeps the device locked.
    KQHomeScreenService::suspendFrontmostApplication();
    // The device is already locked, yet the call is still recorded as an action.
    KQHomeScreenService::lockDevice();
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::RequestUnlock, Kind::SuspendFrontmost, Kind::LockDevice}));
    EXPECT_EQ(KQHomeScreenTesting::frontmostApplication(), "");
    // The status is a copy taken earlier, so it must be read again to show the change.
    status = KQHomeScreenService::screenLockStatus();
    EXPECT_TRUE(status.locked);
    EXPECT_FALSE(status.frontmostOverLockScreen);
}

// Only an application that is running can be ended, and a suspended one counts as running. The
// first two calls are refused, for an application that is terminated and for one that is not
// installed.
TEST_F(ApplicationLauncherTest, TerminationEndsARunningAppAndIsJournaled) {
    EXPECT_FALSE(KQApplicationLauncher::terminateApplication(kCompanion, 3, false, ""));
    EXPECT_FALSE(KQApplicationLauncher::terminateApplication("com.orvane.missing", 3, false, ""));
    KQApplicationTesting::setApplicationState(kCompanion, KQApplicationState::BackgroundTaskSuspended);
    EXPECT_TRUE(KQApplicationLauncher::terminateApplication(kCompanion, 3, true, "switched"));
    EXPECT_EQ(KQApplicationLauncher::mostElevatedApplicationState(kCompanion), KQApplicationState::Terminated);
    auto requests = KQApplicationTesting::requests();
    // The two refused calls are journaled as well, which puts the successful one at index 2, with
    // its reason, crash flag and description as given.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].kind, KQApplicationRequestKind::Terminate);
    EXPECT_TRUE(requests[2].succeeded);
    EXPECT_EQ(requests[2].reason, 3);
    EXPECT_TRUE(requests[2].reportCrash);
    EXPECT_EQ(requests[2].description, "switched");
    EXPECT_FALSE(requests[0].succeeded);
}
