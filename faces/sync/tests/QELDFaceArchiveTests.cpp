/*
 * Checks the path from a face to archive data and back, what a failed unpack leaves behind, and
 * the alert and bug report that internal builds add. The fixture builds archives from folders
 * filled by each test and runs the unpack to completion before handing back its outcome. Log
 * capture, alerts, application requests and the internal-install switch come from test doubles, so
 * the tests can read what the code would have shown or opened.
 */
#include <gtest/gtest.h>

#include "faces/store/tests/QELDStoreTestSupport.h"
#include "faces/sync/QELDFaceArchive.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class FaceArchiveTest : public KQTestEnvironment {
protected:
    std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }
    void write(const std::string& path, const std::string& text) {
        files()->writeData(KQData(text.begin(), text.end()), path);
    }
    // A folder's archive, made the way the watch would.
    KQData archiveOf(const std::function<void(const std::string& folder)>& fill) {
        // The counter gives each call its own folder, so an archive never picks up files from one
        // made earlier in the same test.
        std::string folder = root() + "/made-" + std::to_string(++made);
        files()->createDirectoryAtPath(folder, true, {});
        fill(folder);
        // Dereferenced without a check: the fill step must leave a folder that can be zipped.
        return *KQZipArchive::zippedDataForPath(folder);
    }
    // The call count is kept beside the results because a completion that never ran and one that
    // ran with no face would otherwise look alike, and a second call would go unseen.
    struct Outcome {
        int calls = 0;
        std::shared_ptr<QELFace> face;
        std::optional<std::string> folder;
    };
    Outcome unpack(const KQData& data) {
        Outcome outcome;
        QELDCreateFaceFromZippedData(data, nullptr, false,
                                     [&](const std::shared_ptr<QELFace>& face, const std::optional<std::string>& folder) {
                                         ++outcome.calls;
                                         outcome.face = face;
                                         outcome.folder = folder;
                                     });
        // The callback writes to the local outcome by reference, so pending work has to finish
        // before this function returns.
        runUntilIdle();
        return outcome;
    }
    size_t temporaryFolders() { return files()->contentsOfDirectoryAtPath(files()->temporaryDirectory())->size(); }
    int made = 0;
};

// Sends one face without resources and one with a nested image through zip and unzip.
TEST_F(FaceArchiveTest, FacesRoundTripWithAndWithoutResources) {
    auto plain = makeFace(3, "blue");
    auto data = QELDZippedDataForFace(plain);
    ASSERT_TRUE(data);
    auto back = unpack(*data);
    EXPECT_EQ(back.calls, 1);
    ASSERT_TRUE(back.face);
    EXPECT_TRUE(back.face->isEqual(*plain));
    EXPECT_FALSE(back.face->resourceDirectory());
    // The whole listing is compared, so a face without resources must not gain an empty Resources
    // folder in its archive.
    EXPECT_EQ(*files()->contentsOfDirectoryAtPath(*back.folder), std::vector<std::string>{"face.json"});

    std::string resources = root() + "/resources";
    files()->createDirectoryAtPath(resources + "/images", true, {});
    write(resources + "/images/photo.jpg", "jpeg");
    auto withResources = makeFace(4);
    withResources->setResourceDirectory(resources);
    auto restored = unpack(*QELDZippedDataForFace(withResources));
    ASSERT_TRUE(restored.face);
    ASSERT_TRUE(restored.face->resourceDirectory());
    // The restored face has to point into the newly unpacked folder, not at the directory it was
    // packed from.
    EXPECT_EQ(*restored.face->resourceDirectory(), *restored.folder + "/Resources");
    EXPECT_EQ(files()->contentsAtPath(*restored.folder + "/Resources/images/photo.jpg"), KQData({'j', 'p', 'e', 'g'}));
    EXPECT_FALSE(QELDZippedDataForFace(nullptr));
}

// Each case gets one step further or less far than its neighbours: no face.json, a face.json that
// does not parse, JSON that parses but makes no face, and bytes that are no archive. The reason
// doubles as the expected end of the log line.
TEST_F(FaceArchiveTest, EveryFailureAnswersNoneOnceAndRemovesItsFolder) {
    struct Case {
        const char* reason;
        KQData data;
    };
    // Counted before the loop and compared after each case, so a folder left by one failure is
    // pinned to that case.
    size_t before = temporaryFolders();
    std::vector<Case> cases = {
        {"couldn’t find face JSON", archiveOf([&](const std::string& f) { write(f + "/other.txt", "x"); })},
        {"couldn’t load face JSON", archiveOf([&](const std::string& f) { write(f + "/face.json", "{not json"); })},
        {"couldn’t create face", archiveOf([&](const std::string& f) { write(f + "/face.json", "{\"faceStyle\":\"x\"}"); })},
        {"couldn’t unzip", KQData{'n', 'o', 't', ' ', 'z', 'i', 'p'}},
    };
    for (const auto& c : cases) {
        KQLogCapture log;
        auto outcome = unpack(c.data);
        EXPECT_EQ(outcome.calls, 1) << c.reason;
        EXPECT_FALSE(outcome.face) << c.reason;
        EXPECT_FALSE(outcome.folder) << c.reason;
        EXPECT_TRUE(log.contains(std::string("Failed to create face from data: ") + c.reason)) << c.reason;
        EXPECT_EQ(temporaryFolders(), before) << c.reason;
    }
    // Not an internal build: nothing kept, nothing shown.
    EXPECT_FALSE(files()->fileExistsAtPath(QELHomeDirectory() + "/tmp"));
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 0u);
}

// Two failures with the same data keep two copies, each under its own folder in tmp, but raise a
// single alert.
TEST_F(FaceArchiveTest, InternalBuildsKeepTheDataAndPromptOnce) {
    KQDeviceTesting::setInternalInstall(true);
    KQData junk{'j', 'u', 'n', 'k'};
    unpack(junk);
    unpack(junk);
    auto kept = files()->contentsOfDirectoryAtPath(QELHomeDirectory() + "/tmp");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 2u);
    EXPECT_EQ(files()->contentsAtPath(QELHomeDirectory() + "/tmp/" + kept->front() + "/data"), junk);
    auto alerts = KQUserAlertTesting::alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].header, "Clock Face Sync Error");
    EXPECT_EQ(alerts[0].defaultButtonTitle, "OK");
    EXPECT_EQ(alerts[0].alternateButtonTitle, "Cancel");
}

TEST_F(FaceArchiveTest, BugReportOpensOnlyOnTheDefaultButton) {
    KQDeviceTesting::setInternalInstall(true);
    KQApplicationTesting::installApplication("com.orvane.Snagbook", {"snagbook"});
    // An empty response leaves the alert pending, so the test can look at the state first and
    // choose the button itself.
    KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return std::optional<KQUserAlertResponse>(); });
    QELDPromptToFileBugReport("Title", "Message", "Faces & more");
    runUntilIdle();
    ASSERT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    // The other button dismisses the alert without opening anything. It also clears the pending
    // alert, which is why index 0 below refers to the second prompt.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);
    runUntilIdle();
    EXPECT_TRUE(KQApplicationTesting::requests().empty());

    QELDPromptToFileBugReport("Title", "Message", "Faces & more");
    runUntilIdle();
    files()->createDirectoryAtPath(QELHomeDirectory(), true, {});
    write(QELHomeDirectory() + "/state.txt", "state");
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilIdle();
    auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, KQApplicationRequestKind::OpenURL);
    auto url = KQURL::URLWithString(requests[0].url);
    ASSERT_TRUE(url);
    std::vector<std::string> keys;
    for (const auto& [key, value] : url->queryItems()) keys.push_back(key);
    // Comparing vectors fixes the order of the query items as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"ComponentName", "ComponentID", "ComponentVersion", "Classification",
                                              "Reproducibility", "AutoDiagnostics", "Description", "Attachments",
                                              "Title"}));
    // The ampersand tests the escaping: left raw, it would end the value after "Faces " and start
    // another query item.
    EXPECT_EQ(url->queryValue("Title"), "Faces & more");
    EXPECT_EQ(url->queryValue("Classification"), "Serious Bug");
    // Only the existence of the attachment path is checked, not what lies there.
    EXPECT_TRUE(files()->fileExistsAtPath(*url->queryValue("Attachments")));

    // Other builds show nothing.
    KQDeviceTesting::setInternalInstall(false);
    // Earlier prompts may still be in the list of alerts, so the test compares with the count
    // before the call instead of expecting zero.
    size_t shown = KQUserAlertTesting::alerts().size();
    QELDPromptToFileBugReport("Title", "Message", "Bug");
    runUntilIdle();
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), shown);
}

}  // namespace
