#include "swrelay/Daemon/QWZUserNotification.h"

#include <filesystem>

#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "swrelay/Shared/QWZTransaction.h"

namespace {

constexpr const char* kSoftwareUpdate = "zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK";
constexpr const char* kUsage = "zizazi:tab=SETTINGS&root=GENERAL_LINK&path=USAGE_LINK";

class QWZUserNotificationTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        const std::string bundle = KQRoot::resolve(QWZSoftwareUpdateClientBundlePath);
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QWZ_TEST_SOFTWARE_UPDATE_BUNDLE, bundle, std::filesystem::copy_options::recursive);
        KQApplicationTesting::installApplication("com.orvane.Zizazi", {"zizazi"});
        KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Default; });
        notification = QWZUserNotification::init();
    }

    static KQErrorRef error(int64_t code, KQDictionary details = {}) {
        return KQError::make("WatchUpdate", code, std::move(details));
    }
    static KQErrorRef withUnderlying(int64_t code, KQErrorRef underlying) {
        return error(code, {{KQUnderlyingErrorKey, KQValue(underlying)}});
    }
    static std::string text(const char* key) { return QWZUserNotification::localizedString(key); }
    static std::vector<std::string> openedURLs() {
        std::vector<std::string> urls;
        for (const auto& r : KQApplicationTesting::requests())
            if (r.kind == KQApplicationRequestKind::OpenURL) urls.push_back(r.url);
        return urls;
    }

    // The one alert shown (header, message) and the URL its default button opened; none when nothing showed.
    struct Shown {
        std::string header, message, url;
    };
    std::optional<Shown> shown() {
        runUntilIdle();
        const auto alerts = KQUserAlertTesting::alerts();
        if (alerts.empty()) return std::nullopt;
        EXPECT_EQ(alerts.size(), 1u);
        EXPECT_TRUE(alerts[0].topMost);
        EXPECT_TRUE(alerts[0].keepOnUnlock);
        const auto urls = openedURLs();
        return Shown{alerts[0].header, alerts[0].message, urls.empty() ? "" : urls[0]};
    }
    void clear() {
        runUntilIdle();
        KQUserAlertTesting::reset();
        KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Default; });
        KQApplicationTesting::reset();
        KQApplicationTesting::installApplication("com.orvane.Zizazi", {"zizazi"});
    }

    std::shared_ptr<QWZUserNotification> notification;
};

TEST_F(QWZUserNotificationTests, DownloadAndInstallationErrorsFollowTheirTables) {
    const auto installer = KQError::make(QWZInstallerErrorDomain, 2);
    const auto other = KQError::make("Elsewhere", 2);
    struct Case {
        bool install;
        KQErrorRef error;
        const char* header;  // none: nothing shown
        std::string message;
        const char* url;
    };
    const std::string diskMessage =
        "The update needs 1.5 MB of free space on the watch. Remove some content in the Zizazi app and try again.";
    const Case cases[] = {
        {false, error(7), "GENERIC_DOWNLOAD_HEADER", text("GENERIC_DOWNLOAD_MESSAGE"), kSoftwareUpdate},
        {false, error(9), "GENERIC_DOWNLOAD_HEADER", text("GENERIC_DOWNLOAD_MESSAGE"), kSoftwareUpdate},
        {false, withUnderlying(10, installer), "VERIFICATION_HEADER", text("VERIFICATION_MESSAGE"), kSoftwareUpdate},
        {false, withUnderlying(10, other), nullptr, "", ""},
        {false, error(23), nullptr, "", ""},
        {false, error(25, {{QWZRequiredDiskSpaceKey, uint64_t{0}}}), nullptr, "", ""},
        {false, error(25), nullptr, "", ""},
        {false, error(25, {{QWZRequiredDiskSpaceKey, uint64_t{1500000}}}), "INSTALL_DISK_SPACE_HEADER", diskMessage, kUsage},
        {false, error(11), nullptr, "", ""},
        {false, nullptr, nullptr, "", ""},
        {true, error(25, {{QWZRequiredDiskSpaceKey, int64_t{1500000}}}), "INSTALL_DISK_SPACE_HEADER", diskMessage, kUsage},
        {true, error(25), nullptr, "", ""},
        {true, error(24), nullptr, "", ""},
        {true, error(18), nullptr, "", ""},
        {true, withUnderlying(3, installer), "VERIFICATION_HEADER", text("VERIFICATION_MESSAGE"), kSoftwareUpdate},
        {true, withUnderlying(3, KQError::make(QWZInstallerErrorDomain, 5)), "INSTALLATION_HEADER",
         text("INSTALLATION_MESSAGE"), kSoftwareUpdate},
        {true, error(3), "INSTALLATION_HEADER", text("INSTALLATION_MESSAGE"), kSoftwareUpdate},
        {true, nullptr, nullptr, "", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        clear();
        if (c.install)
            notification->showInstallationError(c.error);
        else
            notification->showDownloadAndPrepareError(c.error);
        auto alert = shown();
        if (!c.header) {
            EXPECT_FALSE(alert) << i;
            continue;
        }
        ASSERT_TRUE(alert) << i;
        EXPECT_EQ(alert->header, text(c.header)) << i;
        EXPECT_EQ(alert->message, c.message) << i;
        EXPECT_EQ(alert->url, c.url) << i;
        EXPECT_EQ(KQUserAlertTesting::alerts()[0].defaultButtonTitle, "Open Zizazi");
        EXPECT_EQ(KQUserAlertTesting::alerts()[0].alternateButtonTitle, "Close");
    }
    EXPECT_TRUE(log().contains("update was cancelled by user action"));
}

TEST_F(QWZUserNotificationTests, InternalReleasesShowTheUnderlyingError) {
    KQDeviceTesting::setAnswer("ReleaseType", "Internal");
    const auto underlying = KQError::make("Installer", 9, {{KQLocalizedDescriptionKey, "disk on fire"}});
    notification->showInstallationError(withUnderlying(3, underlying));
    auto alert = shown();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, text("INSTALLATION_MESSAGE") + "\n\nInternal Only\n\n" + underlying->description());

    clear();
    notification->showInstallationError(error(3));  // nothing to add
    EXPECT_EQ(shown()->message, text("INSTALLATION_MESSAGE"));
}

TEST_F(QWZUserNotificationTests, PausedInstallsNameTheChargerOrTheBattery) {
    struct Case {
        KQErrorRef denial;
        const char* message;  // none: nothing shown
    };
    const Case cases[] = {
        {error(0x10000, {{"ChargerConnected", false}}), "INSTALLATION_PAUSED_CHARGER"},
        {error(0x10001, {{"ChargerConnected", true}}), "INSTALLATION_PAUSED_BATTERY"},
        {error(0x00001, {{"ChargerConnected", true}}), nullptr},
        {error(0x10000), nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        clear();
        auto descriptor = QWZDescriptor::init();
        descriptor->setDenialReasons(c.denial);
        notification->showCoupraConditions(descriptor);
        auto alert = shown();
        if (!c.message) {
            EXPECT_FALSE(alert);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->header, text("INSTALLATION_PAUSED_HEADER"));
        EXPECT_EQ(alert->message, text(c.message));
        EXPECT_EQ(alert->url, "");  // the single OK button opens nothing
        EXPECT_EQ(KQUserAlertTesting::alerts()[0].defaultButtonTitle, "OK");
        EXPECT_EQ(KQUserAlertTesting::alerts()[0].alternateButtonTitle, "");
    }
    notification->showCoupraConditions(nullptr);
    EXPECT_FALSE(shown());
}

TEST_F(QWZUserNotificationTests, TheDismissalHandlerRunsAfterEveryAnswerAndEveryFailure) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool opens;
        const char* logged;
    };
    const Case cases[] = {
        {"default", [] {}, true, "successfully opened url: (zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK)"},
        {"alternate",
         [] { KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Alternate; }); },
         false, nullptr},
        {"creation", [] { KQUserAlertTesting::failNextCreation(5); }, false, "failed to display notification: 5"},
        {"wait", [] { KQUserAlertTesting::failNextWait(3); }, false, "failed to receive notification response: 3"},
        {"open fails", [] { KQApplicationTesting::failNextOpen(); }, true, "failed to open url (zizazi:root"},
    };
    for (const auto& c : cases) {
        clear();
        c.arrange();
        int dismissed = 0;
        bool onCaller = true;
        KQQueue::main()->async([&] {
            notification->showUserNotificationHeaderMessageDefButtonAltButtonZizaziPaneShowOnLockLockScreenDismissalHandler(
                "H", "M", "Open", "Close", std::string(kSoftwareUpdate), false, [&] {
                    ++dismissed;
                    onCaller = KQQueue::current() == KQQueue::main();
                });
        });
        runUntilIdle();
        EXPECT_EQ(dismissed, 1) << c.name;
        EXPECT_FALSE(onCaller) << c.name;
        EXPECT_EQ(openedURLs().size(), c.opens ? 1u : 0u) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log().contains(c.logged)) << c.name;
        }
        EXPECT_EQ(QWZTransaction::openCount(), 0) << c.name;
    }
    // Without the lock-screen flag the alert is neither top-most nor kept on unlock.
    EXPECT_FALSE(KQUserAlertTesting::alerts().back().topMost);

    // The transaction lasts while the alert is up.
    clear();
    KQUserAlertTesting::setResponder(nullptr);
    notification->showUserNotificationHeaderMessageDefButtonAltButtonZizaziPaneShowOnLockLockScreenDismissalHandler(
        "H", std::nullopt, "OK", std::nullopt, std::nullopt, true, nullptr);
    runUntilIdle();
    EXPECT_EQ(QWZTransaction::openCount(), 1);
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilIdle();
    EXPECT_EQ(QWZTransaction::openCount(), 0);
    EXPECT_TRUE(openedURLs().empty());
}

}  // namespace
