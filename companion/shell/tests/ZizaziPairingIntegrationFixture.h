#pragma once

// Zizazi as a real process beside the launch host, the registry daemons and the simulated watch:
// the fixtures the pairing integration tests share.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQSessionProcessTest.h"

namespace fs = std::filesystem;

class ZizaziPairingIntegrationTests : public KQSessionProcessTest {
protected:
    void SetUp() override {
        KQSessionProcessTest::SetUp();
        // The gallery's bundle where scripts/run.sh puts it: without it My Watch has no tab.
        const std::string gallery = root() + "/System/Share/VeskaPreferenceBundles/Customization/QELCustomization.bundle";
        fs::create_directories(fs::path(gallery).parent_path());
        fs::copy(KQ_TEST_GALLERY_BUNDLE, gallery, fs::copy_options::recursive);
        fs::create_directories(root() + "/System/Share/LaunchDaemons");
        ASSERT_TRUE(KQPlist::write(KQDictionary{}, root() + "/System/Share/LaunchDaemons/com.orvane.Plinthor.plist",
                                   KQPlistFormat::XML));
        for (const char* folder : {KQ_TEST_REGISTRYD_FOLDER, KQ_TEST_PRIVILEGED_FOLDER, KQ_TEST_CALENDAR_FOLDER,
                                   KQ_TEST_CONTACTS_FOLDER, KQ_TEST_SWRELAY_FOLDER, KQ_TEST_ICONFERRY_FOLDER})
            installDaemonFolder(folder);
        for (const char* folder : {KQ_TEST_CALENDAR_FOLDER, KQ_TEST_CONTACTS_FOLDER}) {
            KQDictionary client = KQPlist::read(std::string(folder) + "/twinsync-client.plist").dictionaryValue();
            fs::create_directories(root() + "/System/Share/TwinSync/Clients");
            ASSERT_TRUE(KQPlist::write(client,
                                       root() + "/System/Share/TwinSync/Clients/" + client.get("Label").stringValue() + ".plist",
                                       KQPlistFormat::XML));
        }
        // The coordinator is one of the watch-support daemons, off until a watch pairs.
        KQDictionary twinsync = installDaemonFolder(KQ_TEST_TWINSYNC_FOLDER, {{"Disabled", true}});
        const std::string label = twinsync.get("Label").stringValue();
        fs::create_directories(root() + "/System/Share/VeskaLaunchDaemons");
        fs::rename(root() + "/System/Share/LaunchDaemons/" + label + ".plist",
                   root() + "/System/Share/VeskaLaunchDaemons/" + label + ".plist");
        fs::copy_file(std::string(KQ_TEST_KQPAIR_FOLDER) + "/entitlements.plist", root() + "/etc/entitlements/kqpair.plist");
        fs::copy_file(KQ_TEST_ZIZAZI_ENTITLEMENTS, root() + "/etc/entitlements/Zizazi.plist");
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Capabilities", KQArray{"watch-companion"}}}, root() + "/etc/device.plist",
                                   KQPlistFormat::XML));
        installMoreDaemons();
        startSimulator(watchScript());
        startHost();
    }
    // Daemons a fixture adds before the launch host reads its configurations.
    virtual void installMoreDaemons() {}
    virtual KQDictionary watchScript() { return KQPlist::read(KQ_TEST_PAIRING_WATCH_SCRIPT).dictionaryValue(); }
    // The shipped script with its watch list as `edit` leaves it (handed the shipped watch first).
    static KQDictionary shippedScriptWithWatches(const std::function<void(KQArray& watches)>& edit) {
        KQDictionary script = KQPlist::read(KQ_TEST_PAIRING_WATCH_SCRIPT).dictionaryValue();
        KQArray watches = script.get("Watches").arrayValue();
        edit(watches);
        script.set("Watches", watches);
        return script;
    }
    void TearDown() override {
        if (app_ > 0) {
            ::kill(app_, SIGKILL);
            ::waitpid(app_, nullptr, 0);
        }
        stopHost();
        KQSessionProcessTest::TearDown();
    }
    // Starts a program under the root's environment; its pid.
    pid_t spawn(std::vector<std::string> args, const std::string& errPath) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }
    // The exit status, or -1 when it did not end in time.
    int finish(pid_t pid, std::chrono::seconds patience) {
        if (!waitForExit(pid, patience)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int kqpair(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KQ_TEST_KQPAIR_PATH);
        const pid_t pid = spawn(std::move(arguments), root() + "/kqpair.txt");
        return pid > 0 ? finish(pid, std::chrono::seconds(150)) : -2;
    }
    // Zizazi playing the session file, in the background.
    bool startSession(const char* session) {
        write(root() + "/session.json", read(session).value_or(""));
        app_ = spawn({KQ_TEST_ZIZAZI_PATH, "--session", root() + "/session.json", "--report", reportPath(), "--real-time"},
                     root() + "/stderr.txt");
        return app_ > 0;
    }
    // The session to its end: Zizazi's exit status (-1 when it did not end in time).
    int endSession(std::chrono::seconds patience) {
        const int status = finish(app_, patience);
        app_ = 0;
        return status;
    }
    int playSession(const char* session, std::chrono::seconds patience) {
        return startSession(session) ? endSession(patience) : -2;
    }
    // On a root where kqpair paired the watch: the app-conduit records of two watch apps (Old installed,
    // Zed available) under its pairing ID, which `watch` gets, and the phone app Zed with its watch
    // settings bundle (a group and a switch). As the sessions' fixtures/seed-watch-apps.py does.
    void seedWatchApps(std::string& watch) {
        const std::string paired = read(root() + "/kqpair.txt").value_or("");
        const size_t named = paired.find("(pairing ID ");
        ASSERT_NE(named, std::string::npos) << paired;
        watch = paired.substr(named + 12, 36);
        auto record = [](const std::string& container, const std::string& name, int64_t state) {
            return KQDictionary{{"containerBundleID", container}, {"watchAppBundleID", container + ".tocksetapp"},
                                {"applicationName", name}, {"serverStatus", state}, {"teamID", std::string("TEAM")},
                                {"frameworkVersion", std::string("2")}};
        };
        const KQDictionary apps{{"com.example.old.tocksetapp", record("com.example.old", "Old", 2)},
                                {"com.example.zed.tocksetapp", record("com.example.zed", "Zed", 3)}};
        fs::create_directories(root() + "/var/owner/Library/WatchAppRecords");
        ASSERT_TRUE(KQPlist::write(KQDictionary{{watch, KQDictionary{{"apps", apps}}}},
                                   root() + "/var/owner/Library/WatchAppRecords/WatchApps.plist", KQPlistFormat::XML));
        const std::string bundle = root() + "/var/owner/Apps/Zed.app/Settings-Watch.bundle";
        fs::create_directories(bundle);
        KQArray items{KQDictionary{{"cell", "XTGroupCell"}, {"label", "Sounds"}},
                      KQDictionary{{"cell", "XTSwitchCell"}, {"label", "Chime"}, {"key", "chime"}, {"defaults", "com.example.zed"},
                                   {"id", "chime"}}};
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"items", items}}, bundle + "/Root.plist", KQPlistFormat::XML));
        KQValue listed = KQPlist::read(root() + "/etc/installed-applications.plist");
        KQArray phoneApps = listed.isArray() ? listed.arrayValue() : KQArray();
        phoneApps.add(KQDictionary{{"BundleIdentifier", "com.example.zed"}, {"BundleLocation", "/var/owner/Apps/Zed.app"}});
        ASSERT_TRUE(KQPlist::write(phoneApps, root() + "/etc/installed-applications.plist", KQPlistFormat::XML));
    }
    // The code the simulated watch shows for `peer` (asked as a shell would, `watchsim --code`), drawn
    // into frames the synthetic camera loops over, paced so a slow decoder sees each in turn.
    bool showCodeToCamera(const std::string& peer) {
        const pid_t asked = spawn({KQ_TEST_WATCHSIM_CLI, "--code", peer}, root() + "/code.txt");
        if (asked <= 0 || finish(asked, std::chrono::seconds(30)) != 0) return false;
        std::string code = read(root() + "/code.txt").value_or("");
        fs::remove(root() + "/code.txt");  // it holds the key: not left beside the logs
        if (code.empty() || code.back() != '\n') return false;
        code.pop_back();
        auto expected = simulator({{"op", "radioMagicCode"}, {"peer", peer}});
        EXPECT_EQ(code, expected ? expected->get("code").stringValue() : std::string());
        fs::create_directories(root() + "/etc/watch");
        const pid_t frames = spawn({KQ_TEST_PATTERN_FRAMES_PATH, "--text", code, "--out", root() + "/etc/watch"},
                                   root() + "/frames.txt");
        if (frames <= 0 || finish(frames, std::chrono::seconds(60)) != 0) return false;
        return KQPlist::write(KQDictionary{{"folder", "watch"}, {"interval", 0.2}, {"loop", true}, {"paced", true}}, root() + "/etc/camera.plist",
                              KQPlistFormat::XML);
    }
    pid_t app_ = 0;
};

// Two watches on the simulated radio, the first the link's default.
class ZizaziTwoWatchIntegrationTests : public ZizaziPairingIntegrationTests {
protected:
    static constexpr const char kFirst[] = "5A1D0E2C-0000-4000-8000-00000000A11C";
    static constexpr const char kSecond[] = "5A1D0E2C-0000-4000-8000-00000000B22D";
    KQDictionary watchScript() override {
        return shippedScriptWithWatches([](KQArray& watches) {
            KQDictionary second = watches[0].dictionaryValue();
            second.set("Device", std::string(kSecond));
            second.set("Name", std::string("Second Watch"));
            second.set("Default", false);
            KQDictionary radio = second.get("Radio").dictionaryValue();
            radio.set("name", std::string("WatchCAB"));
            second.set("Radio", radio);
            watches.add(second);
        });
    }
    // kqpair pairs the first watch, then the second, which becomes the active one.
    void pairBothWatches() {
        for (const char* peer : {kFirst, kSecond})
            ASSERT_EQ(kqpair({"pair", "--watchsim", "--peer", peer, "--timeout", "120"}), 0)
                << read(root() + "/kqpair.txt").value_or("");
    }
};

// Pairing by hand on the shipped script of two fresh watches that pair by passkey.
class ZizaziManualPairingIntegrationTests : public ZizaziPairingIntegrationTests {
protected:
    KQDictionary watchScript() override { return KQPlist::read(KQ_TEST_SETUP_WATCH_SCRIPT).dictionaryValue(); }
    void TearDown() override {
        controller_.reset();
        kq::detail::QLXLinkRecord::shared().reset();
        ZizaziPairingIntegrationTests::TearDown();
    }
    std::shared_ptr<QDRZizaziController> controller_;
};
