/*
 * Tests the preference functions that read and write by domain, the typed preference objects built
 * over them, and a few answers that rest on them or on the running app. Writes go to the
 * host-scope files, and some tests open those files through a separate store to see what reached
 * the disk. The object for the phone domain also posts a notification when a value is set. Much of
 * the setup is process-wide, so what a test installs it also takes out again.
 */
#include <gtest/gtest.h>

#include "phone/shared/PHPreferences.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/ui/UXApplication.h"

namespace {

class PhonePreferencesTest : public PhoneTest {};

TEST_F(PhonePreferencesTest, EmptyKeyOrDomainReadsNoneAndWritesNothing) {
    PHPreferencesSetValueInDomain("", 1, "com.orvane.callwright");
    // std::string() is an empty domain and is refused; std::nullopt, used in the next test, means
    // the main bundle's domain.
    PHPreferencesSetValueInDomain("k", 1, std::string());
    EXPECT_TRUE(PHPreferencesGetValueInDomain("", "com.orvane.callwright").isNil());
    EXPECT_TRUE(PHPreferencesGetValueInDomain("k", std::string()).isNil());
    // Looks at the files through a separate store, so a value written by mistake would show even
    // if the getters hid it.
    auto hostStore = KQPreferences::initWithDirectory(pathUnderRoot("var/owner/Library/Preferences/CurrentHost"));
    EXPECT_TRUE(hostStore->copyDomain("com.orvane.callwright").empty()) << "nothing written";
}

TEST_F(PhonePreferencesTest, NoDomainIsTheMainBundleAndWritesAreOnDiskWhenTheyReturn) {
    std::string mainDomain = KQBundle::mainBundle()->bundleIdentifier();
    ASSERT_FALSE(mainDomain.empty());
    PHPreferencesSetValueInDomain("RecentsOffsetKey", 42, std::nullopt);
    EXPECT_EQ(PHPreferencesGetValue("RecentsOffsetKey").integerValue(), 42);
    EXPECT_EQ(PHPreferencesGetValueInDomain("RecentsOffsetKey", mainDomain).integerValue(), 42);
    // Another reader of the host-scope files sees it at once.
    auto other = KQPreferences::initWithDirectory(pathUnderRoot("var/owner/Library/Preferences/CurrentHost"));
    EXPECT_EQ(other->valueForKey(mainDomain, "RecentsOffsetKey").integerValue(), 42);
    EXPECT_TRUE(KQPreferences::sharedInstance()->valueForKey(mainDomain, "RecentsOffsetKey").isNil())
        << "the host scope is apart from the plain one";
    // An empty KQValue is the way to delete: it removes the key instead of storing a blank.
    PHPreferencesSetValueInDomain("RecentsOffsetKey", KQValue(), std::nullopt);
    EXPECT_TRUE(PHPreferencesGetValue("RecentsOffsetKey").isNil()) << "none removes the key";
}

TEST_F(PhonePreferencesTest, TypedGettersAnswerTheDefaultOnAKindMismatch) {
    auto prefs = XNPreferences::sharedPreferences();
    // The kinds are crossed on purpose: "flag" holds a string and "name" a number, so a getter of
    // the other kind meets a value it cannot use.
    prefs->setStringForKey("yes", "flag");
    prefs->setIntegerForKey(7, "name");
    // Asked with both defaults, because one alone could agree by chance. The pair shows that "yes"
    // is not read as true.
    EXPECT_TRUE(prefs->boolForKeyDefaultValue("flag", true));
    EXPECT_FALSE(prefs->boolForKeyDefaultValue("flag", false));
    EXPECT_EQ(prefs->stringForKeyDefaultValue("name", "fallback"), "fallback");
    EXPECT_EQ(prefs->integerForKeyDefaultValue("name", 0), 7);
    EXPECT_EQ(prefs->unsignedIntegerForKeyDefaultValue("missing", 9u), 9u);
    EXPECT_EQ(prefs->integerForKeyDefaultValue("flag", -3), -3);
}

TEST_F(PhonePreferencesTest, PhoneDomainAndOneChangeNotification) {
    auto prefs = XNPreferences::sharedPreferences();
    EXPECT_EQ(prefs->domain(), "com.orvane.callwright");
    std::vector<KQNotification> posts;
    // The first nullptr listens to any sender, so the test can check for itself which object
    // posted.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        XNPreferencesDidChangeNotification, nullptr, nullptr, [&](const KQNotification& n) { posts.push_back(n); });
    prefs->setBoolForKey(true, "PHLastTabTypeKey");
    // The post has arrived by the time the setter returns, with no run of the queue between. This
    // is an ASSERT because posts[0] is read next.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].object, prefs.get());
    EXPECT_EQ(posts[0].userInfo, (KQDictionary{{"PHLastTabTypeKey", true}}));
    EXPECT_TRUE(PHPreferencesGetValueInDomain("PHLastTabTypeKey", "com.orvane.callwright").boolValue());
    // The key is still removed; only the post is left out, so the count stays at 1.
    prefs->setPreferencesValueForKey(KQValue(), "PHLastTabTypeKey");
    EXPECT_EQ(posts.size(), 1u) << "a removal carries no value to post";
    // The observer writes to the local `posts`, so it must be gone before the test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);

    auto plain = PHPreferences::init();
    EXPECT_EQ(plain->domain(), KQBundle::mainBundle()->bundleIdentifier());
}

TEST_F(PhonePreferencesTest, ProximitySensorAvailableUnlessDisabled) {
    auto plinthor = PHPlinthorPreferences::sharedPreferences();
    EXPECT_EQ(plinthor->domain(), "com.orvane.plinthor");
    // A missing key means available; only a stored true turns the sensor off. The second check
    // uses the same object, so the value is read on each call.
    EXPECT_TRUE(plinthor->isProximitySensorAvailable());
    PHPreferencesSetValueInDomain("PNDisableProximity", true, "com.orvane.plinthor");
    EXPECT_FALSE(plinthor->isProximitySensorAvailable());
}

class VoicemailPhoneApp : public UXApplication, public PHVoicemailShowing {
    KQ_CLASS(VoicemailPhoneApp, UXApplication)

public:
    static bool shows;
    bool showsPhoneVoicemail() const override { return shows; }

protected:
    VoicemailPhoneApp() = default;
};
bool VoicemailPhoneApp::shows = false;
KQ_REGISTER_CLASS(VoicemailPhoneApp)

TEST_F(PhonePreferencesTest, VoicemailHiddenUnlessAPhoneAppShowsIt) {
    EXPECT_TRUE(PHShouldHideVoicemailUI()) << "not a phone app";
    UXApplication::_setPrincipalClass(VoicemailPhoneApp::kqClass());
    // The flag outlives a test, so it is set here rather than trusted to hold its first value.
    VoicemailPhoneApp::shows = false;
    EXPECT_TRUE(PHShouldHideVoicemailUI());
    VoicemailPhoneApp::shows = true;
    EXPECT_FALSE(PHShouldHideVoicemailUI());
    // The app still says it shows voicemail, so the hiding seen next can come only from the
    // missing baseband.
    KQDeviceTesting::setAnswer(KQDeviceAnswerHasBaseband, false);
    EXPECT_TRUE(PHShouldHideVoicemailUI()) << "then the kit's answer";
    // The principal class belongs to the process; left in place it would change the answers for
    // later tests.
    UXApplication::_setPrincipalClass(nullptr);
}

TEST_F(PhonePreferencesTest, OneLogHandle) {
    // Compares addresses, so an equal copy made on each call would fail.
    EXPECT_EQ(&PHDefaultLog(), &PHDefaultLog());
    EXPECT_EQ(PHDefaultLog().subsystem(), "com.orvane.calls.callwright");
    EXPECT_EQ(PHDefaultLog().category(), "Default");
}

}  // namespace
