// The Callwright program as a real process on a fresh root, with its shipped
// example session: the tab bar with its tabs, a Recents link, the Recents
// list showing the call a voicemail link placed, and the last tab resumed on the next run. (Its command line has the build's
// usage check.)

#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <vector>
#include <fstream>
#include <sstream>

#include <sndfile.h>

#include "platform/kits/voicemail/VMQIPCInterfaces.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/kits/voicemail/VVService.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

namespace {

// The frame of the first view of `kind` in a report tree, after `from`; none when there is none.
std::optional<GRRect> frameOf(const std::string& tree, const std::string& kind, size_t from = 0) {
    const size_t at = tree.find(kind + " frame=(", from);
    if (at == std::string::npos) return std::nullopt;
    static const std::regex frame(R"re(frame=\(([-\d.e]+), ([-\d.e]+), ([-\d.e]+), ([-\d.e]+)\))re");
    std::smatch m;
    const std::string line = tree.substr(at, tree.find('\n', at) - at);
    if (!std::regex_search(line, m, frame)) return std::nullopt;
    return GRRect{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// The colour (red, green, blue) of a picture's pixel.
std::array<int, 3> colourAt(const KQBitmap& bitmap, double x, double y) {
    const uint8_t* p = bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4;
    return {p[2], p[1], p[0]};
}

class CallwrightSessionTests : public KQSessionProcessTest {
protected:
    std::string report() { return read(reportPath()).value_or(""); }
    std::string reportTree(int n) { return KQReportTree(report(), n); }

    static constexpr int kFramesPerSecond = 8000;

    // The daemon serving `seconds` of a counting mono message (identifier 7, unread) on the SIM line,
    // whose account the carrier provisioned, so its mailbox is subscribed; the app may reach it.
    // Answers the message's samples, or nothing when the seeding failed.
    std::optional<std::vector<short>> serveOneMessage(int seconds = 1) {
        const int frames = seconds * kFramesPerSecond;
        installDaemonFolder(KQ_TEST_VMAILD_FOLDER);
        const std::string label = "6F1B3A52-0C4D-4E8A-9B7F-2D5C8E1A4B60";
        std::filesystem::create_directories(root() + "/var/owner/Library/CallHistory");
        const std::string account = VMGetUserAccountDirectoryPath(*KQUUID::initWithUUIDString(label));
        std::filesystem::create_directories(account);
        // The app's own entitlements, as the tree ships them.
        std::error_code copied;
        std::filesystem::copy_file(KQ_TEST_CALLWRIGHT_ENTITLEMENTS, root() + "/etc/entitlements/Callwright.plist", copied);
        if (copied ||
            !KQPlist::write(
                KQDictionary{{KQValue("subscriptions"),
                              KQValue(KQArray{KQValue(KQDictionary{{KQValue("slot"), KQValue(int64_t(1))},
                                                                   {KQValue("phoneNumber"), KQValue("+14155550100")},
                                                                   {KQValue("labelID"), KQValue(label)},
                                                                   {KQValue("defaultVoice"), KQValue(true)}})})}},
                root() + "/var/owner/Library/CallHistory/seed.plist", KQPlistFormat::XML) ||
            !KQPlist::write(KQDictionary{{KQValue("AccountState"), KQValue("Ready")}},
                            account + "/" + kVVAccountParametersFileName, KQPlistFormat::XML))
            return std::nullopt;
        startHost();
        VMStoreRecord record;
        record.identifier = 7;
        record.date = KQDate(100);
        record.dataAvailable = true;
        record.duration = seconds;
        record.sender = "+14155550123";
        {
            auto store = VMStore::open();
            if (!store) return std::nullopt;
            store->insertRecord(record);
            store->save();
        }
        const std::string audio = VMStore::audioPathForIdentifier(7);
        std::filesystem::create_directories(std::filesystem::path(audio).parent_path());
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(audio.c_str(), SFM_WRITE, &info);
        if (!file) return std::nullopt;
        std::vector<short> samples(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) samples[size_t(i)] = short(i);
        sf_writef_short(file, samples.data(), frames);
        sf_close(file);
        std::filesystem::create_directories(root() + "/tmp");
        return samples;
    }

    // The stored flags of a message in the daemon's store (none when it is not there).
    std::optional<uint32_t> storedFlags(uint64_t identifier) {
        auto store = VMStore::open();
        if (!store) return std::nullopt;
        for (const auto& r : store->copyOfAllRecordsWithFlags(0, 0, 0))
            if (r.identifier == identifier) return r.flags;
        return std::nullopt;
    }

    // The frames of a written audio output.
    std::vector<short> framesOf(const std::string& path) {
        SF_INFO outInfo{};
        SNDFILE* out = sf_open(path.c_str(), SFM_READ, &outInfo);
        if (!out) return {};
        std::vector<short> played(size_t(outInfo.frames) + 100);
        const sf_count_t got = sf_readf_short(out, played.data(), sf_count_t(played.size()));
        sf_close(out);
        played.resize(size_t(got));
        return played;
    }
};

TEST_F(CallwrightSessionTests, TheShippedSessionShowsTheTabBarAndTheNextRunResumesTheLastTab) {
    std::ifstream in(KQ_TEST_CALLWRIGHT_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, script.str(), {"--png", root() + "/launch.png"}), 0) << errors();
    std::string first = report();
    EXPECT_NE(first.find("PhoneRootView frame=(0, 0, 375, 667)"), std::string::npos) << first;
    // Both pictures show what their reports list: the keypad's (the session's picture step) and the end's.
    KQExpectPictureShowsItsLabels(root() + "/launch-keypad.png", reportTree(1));
    KQExpectPictureShowsItsLabels(root() + "/launch.png", reportTree(2));
    // Each of the keypad's twelve keys shows its digit: dark strokes on the key's pale disc.
    auto keypad = KQReadPicture(root() + "/launch-keypad.png");
    ASSERT_TRUE(keypad && keypad->bitmap());
    const auto keys = KQShownLabelsOfReport(reportTree(1), {375, 667});
    size_t digits = 0;
    for (const auto& key : keys) {
        if (key.text.size() != 1 || std::string("0123456789*#").find(key.text) == std::string::npos) continue;
        ++digits;
        int dark = 0;
        const auto& bitmap = *keypad->bitmap();
        for (int y = int(key.frame.minY()); y < int(key.frame.maxY()); ++y)
            for (int x = int(key.frame.minX()); x < int(key.frame.maxX()); ++x)
                if (bitmap.pixels[(size_t(y) * bitmap.width + size_t(x)) * 4 + 1] < 100) ++dark;
        EXPECT_GT(dark, 8) << "the key " << key.text;
    }
    EXPECT_EQ(digits, 12u) << reportTree(1);
    // The keypad centred on the screen, its call button (a green disc with a white handset) centred under it.
    const auto pad = frameOf(reportTree(1), "KJDialerNumberPad");
    const auto call = frameOf(reportTree(1), "PHBottomBarButton");
    ASSERT_TRUE(pad && call) << reportTree(1);
    EXPECT_DOUBLE_EQ(pad->midX(), 187.5) << reportTree(1);
    EXPECT_GT(pad->minY(), 60) << "below the number field";
    EXPECT_DOUBLE_EQ(call->midX(), 187.5);
    EXPECT_GT(call->minY(), pad->maxY());
    EXPECT_GT(call->width(), 40);
    const auto green = colourAt(*keypad->bitmap(), call->minX() + 8, call->midY());
    EXPECT_GT(green[1], green[0] + 80) << "the call button's disc";
    EXPECT_GT(KQInkPixels(*keypad->bitmap(), *call), 60) << "the handset on it";
    size_t second = first.find("# report 2");
    ASSERT_NE(second, std::string::npos) << first;
    EXPECT_NE(first.substr(0, second).find("tab items=Favorites,Recents,Contacts,Keypad*,Voicemail"), std::string::npos)
        << first;
    EXPECT_NE(first.substr(second).find("tab items=Favorites,Recents*,Contacts,Keypad,Voicemail"), std::string::npos)
        << first;
    EXPECT_NE(errors().find("base PhoneTabBarController"), std::string::npos) << errors();
    EXPECT_NE(errors().find("Wrote out last tab type: 2"), std::string::npos) << errors();
    // The Recents tab is the real list: empty at first, then the call the voicemail link placed is its first row.
    size_t empty = errors().find("Recents rows 0, first none, empty state 1");
    size_t called = errors().find("Recents rows 1, first ");
    EXPECT_NE(empty, std::string::npos) << errors();
    EXPECT_NE(called, std::string::npos) << errors();
    EXPECT_LT(empty, called);
    EXPECT_NE(errors().find("empty state 0", called), std::string::npos) << errors();

    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, R"([{"step": "report"}])"), 0) << errors();
    EXPECT_NE(report().find("tab items=Favorites,Recents*,Contacts,Keypad,Voicemail"), std::string::npos) << report();

    EXPECT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, R"([{"step": "phoneState", "root": "PhoneRootViewController"}])"), 2);
    EXPECT_NE(errors().find("the key window's root is XNRootViewController"), std::string::npos) << errors();
}

TEST_F(CallwrightSessionTests, TheKeypadSessionTypesANumberAndPlacesTheCall) {
    std::ifstream in(KQ_TEST_CALLWRIGHT_KEYPAD_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    const auto played = KQReportBeforeEachPicture(script.str());
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, played.script), 0) << errors();
    // The typed number in its field over the keypad, the delete key beside the call button.
    KQExpectSessionPicturesShowTheirLabels(played, report(), root());
    const std::string typed = reportTree(played.pictures.at(0).second);
    auto picture = KQReadPicture(root() + "/" + played.pictures.at(0).first);
    ASSERT_TRUE(picture && picture->bitmap());
    const auto field = frameOf(typed, "PHLCDViewTextField");
    const auto pad = frameOf(typed, "KJDialerNumberPad");
    const auto remove = frameOf(typed, "PHHandsetDialerDeleteButton");
    ASSERT_TRUE(field && pad && remove) << typed;
    EXPECT_GT(field->height(), 30) << typed;
    EXPECT_LE(field->maxY(), pad->minY());
    EXPECT_GT(KQInkPixels(*picture->bitmap(), *field), 300) << "the digits of 555-1234";
    EXPECT_GT(KQInkPixels(*picture->bitmap(), *remove), 40) << "the delete key";
    // The typed number stays private in the log; it is saved for redial.
    EXPECT_NE(errors().find("Keypad shows <private>"), std::string::npos) << errors();
    EXPECT_NE(errors().find("Keypad called 1, last dialed <private>"), std::string::npos) << errors();
    auto saved = read(root() + "/var/owner/Library/Preferences/CurrentHost/com.orvane.callwright.plist").value_or("");
    EXPECT_NE(saved.find("DialerSavedNumber"), std::string::npos);
    EXPECT_NE(saved.find("555-1234"), std::string::npos);
    // The placed call reaches the history: the Recents list goes from empty to one row.
    size_t empty = errors().find("Recents rows 0, first none, empty state 1");
    size_t called = errors().find("Recents rows 1, first ");
    ASSERT_NE(empty, std::string::npos) << errors();
    ASSERT_NE(called, std::string::npos) << errors();
    EXPECT_LT(empty, called);
}

TEST_F(CallwrightSessionTests, TheCarScreenShowsItsMenuDialsAFavouriteAndTheHighlightedRecentAndGoesOnDisconnect) {
    std::filesystem::create_directories(root() + "/var/owner/Library/Contacts");
    std::filesystem::create_directories(root() + "/var/owner/Library/CallHistory");
    write(root() + "/var/owner/Library/Contacts/Favorites.plist",
          R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><dict>)"
          R"(<key>name</key><string>Ann</string><key>actionType</key><string>AudioCall</string>)"
          R"(<key>bundleIdentifier</key><string>com.orvane.callwright</string><key>contactIdentifier</key><string>ann</string>)"
          R"(<key>key</key><string>phoneNumbers</string><key>identifier</key><string>lv-ann</string>)"
          R"(<key>value</key><string>+15550101</string><key>label</key><string>mobile</string></dict></array></plist>)");
    write(root() + "/var/owner/Library/CallHistory/seed.plist",
          R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>recentCalls</key><array><dict>)"
          R"(<key>uniqueId</key><string>seeded</string><key>callerId</key><string>+15550199</string>)"
          R"(<key>callStatus</key><integer>4</integer><key>date</key><real>100</real></dict></array></dict></plist>)");
    std::ifstream in(KQ_TEST_CALLWRIGHT_CAR_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, script.str()), 0) << errors();
    // The car window's picture shows its menu as the report lists it, filling the car's 800 x 480 screen.
    KQExpectPictureShowsItsLabels(root() + "/carscreen-menu.png", reportTree(1));
    const auto table = frameOf(reportTree(1), "UXTableView");
    const auto avatar = frameOf(reportTree(1), "PCAvatarView");
    ASSERT_TRUE(table && avatar) << reportTree(1);
    EXPECT_EQ(table->size, (GRSize{800, 480})) << reportTree(1);
    auto car = KQReadPicture(root() + "/carscreen-menu.png");
    ASSERT_TRUE(car && car->bitmap());
    EXPECT_GT(KQInkPixels(*car->bitmap(), {640, 431, 160, 49}), 20) << "the tab bar's last item at the right edge";
    // The favourite without a card shows the initial of its name on a grey disc.
    EXPECT_NEAR(colourAt(*car->bitmap(), avatar->minX() + 3, avatar->midY())[1], 153, 12) << "the disc";
    EXPECT_GT(KQInkPixels(*car->bitmap(), {avatar->minX() + 7, avatar->minY() + 7, 14, 14}), 8) << "the initial";
    // The car window is the key window while attached: the report shows its menu, Recents badged by the missed call.
    EXPECT_NE(report().find("tab items=Favorites*,Recents[1],Contacts,Keypad,Voicemail\n"), std::string::npos) << report();
    EXPECT_NE(errors().find("Car window 1"), std::string::npos) << errors();
    // The favourite's call is placed, and the car Recents list has it above the seeded call.
    size_t first = errors().find("Car calls 1");
    ASSERT_NE(first, std::string::npos) << errors();
    EXPECT_NE(errors().find("Car recents rows 2, first has a call 1", first), std::string::npos) << errors();
    // The green telephone button dials the highlighted row.
    EXPECT_NE(errors().find("Car calls 2", first), std::string::npos) << errors();
    EXPECT_NE(report().find("tab items=Favorites,Recents[1]*,Contacts,Keypad,Voicemail\n"), std::string::npos) << report();
    EXPECT_NE(errors().find("The disconnected screen was the Dashlo window screen"), std::string::npos) << errors();
    EXPECT_NE(errors().find("Car window 0"), std::string::npos) << errors();
}

TEST_F(CallwrightSessionTests, TheCarKeypadDialsTheCarsKeysAndTheInCallKeypadEndsTheCall) {
    std::ifstream in(KQ_TEST_CALLWRIGHT_CAR_KEYPAD_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, script.str()), 0) << errors();
    EXPECT_NE(report().find("Keypad*"), std::string::npos) << report();
    // The car's keypad keys typed the number its green button dialled, saved for redial.
    size_t placed = errors().find("Car calls 1");
    ASSERT_NE(placed, std::string::npos) << errors();
    auto saved = read(root() + "/var/owner/Library/Preferences/CurrentHost/com.orvane.callwright.plist").value_or("");
    EXPECT_NE(saved.find("555-1234"), std::string::npos) << saved;
    // During the call the in-call host shows it with the buttons, whose Keypad opens the in-call keypad;
    // that takes the car's keys; END ends the call and closes it.
    size_t host = errors().find("Car in-call host 1, calls 1, buttons ", placed);
    ASSERT_NE(host, std::string::npos) << errors();
    EXPECT_EQ(errors().find("buttons 0", host), std::string::npos) << errors();
    size_t typed = errors().find("Car in-call keypad 1, shows 2 digits", host);
    ASSERT_NE(typed, std::string::npos) << errors();
    size_t ended = errors().find("Car in-call keypad 0, shows 0 digits", typed);
    ASSERT_NE(ended, std::string::npos) << errors();
    EXPECT_NE(errors().find("Car calls 0", ended), std::string::npos) << errors();
}

TEST_F(CallwrightSessionTests, TheCarPlayerPlaysAServedMessageToTheOutputAndTheDaemonMarksItRead) {
    // As long as the example's message, which its session pictures held at one second in.
    auto samples = serveOneMessage(2);
    ASSERT_TRUE(samples) << errors();
    std::ifstream in(KQ_TEST_CALLWRIGHT_CAR_VOICEMAIL_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, script.str(), {"--real-time"}), 0) << errors();
    EXPECT_NE(errors().find("Voicemail daemon connected 1, messages 1, subscribed 1"), std::string::npos) << errors();
    // The "vmshow:7" link opened the player on the car screen, its Voicemail tab selected.
    EXPECT_NE(report().find("UXWindow frame=(0, 0, 800, 480)"), std::string::npos) << report();
    EXPECT_NE(report().find("PHDashloProgressView"), std::string::npos) << report();
    EXPECT_NE(report().find("tab items=Favorites,Recents,Contacts,Keypad,Voicemail*"), std::string::npos) << report();

    // The output holds exactly the message's frames; past three quarters the daemon's store has it read.
    EXPECT_EQ(framesOf(root() + "/tmp/car-voicemail.wav"), *samples) << errors();
    auto flags = storedFlags(7);
    ASSERT_TRUE(flags);
    EXPECT_TRUE(*flags & kVMFlagRead) << errors();
    // Every tick past three quarters asks again, yet one request reaches the daemon.
    const std::string daemonLog = readRootFile("/var/log/vmaild.log");
    const std::string asked = "Read requested for ";
    size_t requests = 0;
    for (size_t at = daemonLog.find(asked); at != std::string::npos; at = daemonLog.find(asked, at + 1)) ++requests;
    EXPECT_EQ(requests, 1u) << daemonLog;
}

TEST_F(CallwrightSessionTests, TheVoicemailTabShowsTheServedMessagePlaysItAndTrashesItAndTheKeypadCallReachesRecents) {
    auto samples = serveOneMessage();
    ASSERT_TRUE(samples) << errors();
    std::ifstream in(KQ_TEST_CALLWRIGHT_VOICEMAIL_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, script.str(), {"--real-time"}), 0) << errors();
    const std::string log = errors();
    // The inbox shows the served message, unread, and the tab is badged by it.
    size_t shown = log.find("Voicemail inbox rows 1, first 7, unread 1, open none");
    ASSERT_NE(shown, std::string::npos) << log;
    const std::string reports = report();
    size_t second = reports.find("# report 2");
    ASSERT_NE(second, std::string::npos) << reports;
    EXPECT_NE(reports.substr(0, second).find("Voicemail[1]*"), std::string::npos) << reports;
    // Opening the row played the message through the output and marked it read in the daemon's store
    // (the open row keeps the copy it opened with).
    size_t played = log.find("Voicemail inbox rows 1, first 7, unread 1, open 0", shown);
    EXPECT_NE(played, std::string::npos) << log;
    EXPECT_EQ(framesOf(root() + "/tmp/voicemail.wav"), *samples) << log;
    // Its trash button moved it to the trash list, and the daemon's store has it trashed.
    size_t emptied = log.find("Voicemail inbox rows 0, first none", played);
    EXPECT_NE(emptied, std::string::npos) << log;
    EXPECT_NE(log.find("Voicemail trash rows 1, first 7", emptied), std::string::npos) << log;
    auto flags = storedFlags(7);
    ASSERT_TRUE(flags);
    EXPECT_TRUE(*flags & kVMFlagRead) << readRootFile("/var/log/vmaild.log");
    EXPECT_TRUE(*flags & kVMFlagTrashed) << readRootFile("/var/log/vmaild.log");
    // The Keypad's call reached the history and the Recents list.
    size_t called = log.find("Keypad called 1");
    ASSERT_NE(called, std::string::npos) << log;
    EXPECT_NE(log.find("Recents rows 1, first ", called), std::string::npos) << log;
}

}  // namespace
