// DialForge as its own process beside kqhostd, the face daemon and a paired
// watch: the example session adds a photos face made of a shared JPEG to the
// active watch's library and completes; a Cancel run exits 1 with 3072; each
// face cell previews the shared photo.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>

#include "faces/sync/QELDTandemlinkWrapper.h"
#include "faces/tests/QELDTestFaceWatch.h"
#include <fstream>

#include "platform/testing/KQPictureCheck.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFace.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQJSON.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQToolProcess.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

// What one face cell of a picture shows: its ink and its mean colour (red, green, blue).
struct FacePreview {
    int ink = 0;
    std::array<double, 3> mean{};
};

// The face cells (QELCFaceView) of a picture, as its report tree places them.
std::vector<FacePreview> facePreviews(const std::string& picturePath, const std::string& tree) {
    std::vector<FacePreview> previews;
    auto picture = KQReadPicture(picturePath);
    if (!picture || !picture->bitmap()) return previews;
    const KQBitmap& bitmap = *picture->bitmap();
    static const std::regex cell(R"re(QELCFaceView frame=\(([-\d.e]+), ([-\d.e]+), ([-\d.e]+), ([-\d.e]+)\))re");
    for (std::sregex_iterator it(tree.begin(), tree.end(), cell), end; it != end; ++it) {
        const GRRect frame{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
        FacePreview preview;
        preview.ink = KQInkPixels(bitmap, frame);
        size_t count = 0;
        for (int y = std::max(0, int(frame.minY())); y < std::min(int(bitmap.height), int(frame.maxY())); ++y)
            for (int x = std::max(0, int(frame.minX())); x < std::min(int(bitmap.width), int(frame.maxX())); ++x, ++count) {
                const uint8_t* p = bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4;
                for (int c = 0; c < 3; ++c) preview.mean[size_t(c)] += p[2 - c];
            }
        for (auto& channel : preview.mean) channel /= double(std::max<size_t>(count, 1));
        previews.push_back(preview);
    }
    return previews;
}

class Library : public QELCollectionClient {
public:
    KQSignalCounter loads;
    std::mutex mutex;
    std::vector<int64_t> styles;
    void loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion(KQArray, std::optional<KQUUID>,
                                                                                  KQDictionary faces, uint64_t,
                                                                                  std::function<void()> done) override {
        {
            std::lock_guard lock(mutex);
            styles.clear();
            for (const auto& value : faces.allValues())
                if (auto face = value.objectAs<QELFace>()) styles.push_back(face->faceStyle());
        }
        done();
        loads.signal();
    }
    void updateSelectedFaceUUIDSeqId(std::optional<KQUUID>, uint64_t) override {}
    void updateOrderedFaceUUIDsSeqId(KQArray, uint64_t) override {}
    void updateFaceForUUIDWithConfigurationSeqId(KQUUID, std::shared_ptr<QELFaceConfiguration>, uint64_t) override {}
    void updateFaceForUUIDWithResourceDirectorySeqIdCompletion(KQUUID, std::optional<std::string>, uint64_t,
                                                               std::function<void()> done) override {
        done();
    }
    void addFaceForUUIDSeqId(std::shared_ptr<QELFace> face, KQUUID, uint64_t) override {
        std::lock_guard lock(mutex);
        styles.push_back(face->faceStyle());
    }
    void removeFaceForUUIDSeqIdCompletion(KQUUID, uint64_t, std::function<void()> done) override { done(); }
    void upgradeFaceForUUIDSeqID(std::shared_ptr<QELFace>, KQUUID, uint64_t) override {}
    void resetClientCollection() override {}
    void flushCompleteForIdentifier(std::string) override {}
    std::vector<int64_t> current() {
        std::lock_guard lock(mutex);
        return styles;
    }
};

class DialForgeIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        installDaemonFolder(KQ_TEST_FACES_FOLDER);
        grantEntitlements({{"com.orvane.veskatimekit.collection-client", true}});
        // The extension's own entitlements, installed for its program the way run.sh does.
        std::filesystem::copy_file(KQ_DIALFORGE_SOURCE "/entitlements.plist", root() + "/etc/entitlements/DialForge.plist",
                                   std::filesystem::copy_options::overwrite_existing);
        startSimulator({{"Peers", KQArray{"faces"}}});
        startHost();
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        registry_ = QELDTestListFaceSyncWatch(root(), kWatch);
    }
    void TearDown() override {
        if (connection_.connection) connection_.connection->invalidate();
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }
    // Runs the program with a session (an example's name or a path), on one of the examples'
    // JPEGs unless the session shares its own (none); its status, printed end in `end`.
    int run(const std::string& session, KQDictionary& end, const char* itemFile = "Sunset.jpg") {
        const std::string out = root() + "/dialforge.out", err = root() + "/dialforge.err";
        std::vector<std::string> arguments{KQ_DIALFORGE_PATH};
        if (itemFile) arguments.insert(arguments.end(), {"--item-file", std::string(KQ_DIALFORGE_SOURCE "/examples/") + itemFile});
        arguments.insert(arguments.end(),
                         {"--session", session[0] == '/' ? session : KQ_DIALFORGE_SOURCE "/examples/" + session,
                          "--report", root() + "/dialforge-report.txt", "--real-time"});
        pid_t pid = kqSpawnTool(arguments, out, err);
        const int status = kqFinishTool(pid, std::chrono::seconds(60));
        errors_ = kqReadTextFile(err);
        auto data = KQFileManager::defaultManager()->contentsAtPath(out);
        KQValue value = data ? KQJSON::valueWithData(*data, nullptr) : KQValue();
        end = value.isDictionary() ? value.dictionaryValue() : KQDictionary();
        return status;
    }
    // The library's faces of the active watch, once the daemon loads them.
    std::vector<int64_t> libraryStyles() {
        connection_ = QELCollectionConnection::connect(library_);
        connection_.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(
            QELCollectionIdentifierLibraryFaces, KQUUID::initWithUUIDString(kWatch), std::nullopt);
        EXPECT_TRUE(library_->loads.waitFor(1, kPatience));
        return library_->current();
    }
    std::string errors_;
    std::shared_ptr<VXTestRegistry> registry_;
    std::shared_ptr<Library> library_ = std::make_shared<Library>();
    QELCollectionConnection connection_;
};

TEST_F(DialForgeIntegrationTest, TheExampleSessionAddsAPhotosFaceToTheActiveWatchAndCompletes) {
    KQDictionary end;
    // Played with a report before its picture, so the face page's picture is read against its tree.
    const auto played = KQReportBeforeEachPicture(kqReadTextFile(KQ_DIALFORGE_SOURCE "/examples/add-photos-face.json"));
    std::ofstream(root() + "/add-photos-face.json") << played.script;
    ASSERT_EQ(run(root() + "/add-photos-face.json", end), 0) << errors_;
    KQExpectSessionPicturesShowTheirLabels(played, kqReadTextFile(root() + "/dialforge-report.txt"), root());
    EXPECT_TRUE(end.get("completed").boolValue());
    EXPECT_EQ(end.get("returnedItems").integerValue(), 1);
    const auto styles = libraryStyles();
    EXPECT_NE(std::find(styles.begin(), styles.end(), 22), styles.end());
}

TEST_F(DialForgeIntegrationTest, ASessionSharesItsOwnImageOnlyBeforeItsOtherSteps) {
    KQDictionary end;
    // Its items are named beside the session, so the session with its reports is played beside a copy of the image.
    const auto played = KQReportBeforeEachPicture(kqReadTextFile(KQ_DIALFORGE_SOURCE "/examples/shared-in-session.json"));
    std::ofstream(root() + "/shared-in-session.json") << played.script;
    std::filesystem::copy_file(KQ_DIALFORGE_SOURCE "/examples/Lighthouse.jpg", root() + "/Lighthouse.jpg",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(run(root() + "/shared-in-session.json", end, nullptr), 0) << errors_;
    KQExpectSessionPicturesShowTheirLabels(played, kqReadTextFile(root() + "/dialforge-report.txt"), root());
    EXPECT_TRUE(end.get("completed").boolValue());
    EXPECT_EQ(end.get("returnedItems").integerValue(), 1);
    const auto styles = libraryStyles();
    EXPECT_NE(std::find(styles.begin(), styles.end(), 22), styles.end());

    // Items after another step come too late; a file that cannot be read stops the run before launch.
    struct Case {
        const char* script;
        int status;
        const char* error;
    };
    const std::vector<Case> cases{
        {R"([{"step": "advance", "seconds": 0.1}, {"step": "items", "identifiers": ["x"]}])", -1,
         "items are shared only before every other step"},
        {R"([{"step": "items", "files": ["no-such.jpg"]}])", 1, "step 1 (items): cannot read"},
        {R"([{"step": "items", "files": "Lighthouse.jpg"}])", 1, "\"files\" is no list of texts"}};
    const std::string script = root() + "/items.json";
    for (const auto& c : cases) {
        const std::string text = c.script;
        ASSERT_TRUE(KQFileManager::defaultManager()->writeData(KQData(text.begin(), text.end()), script));
        const int status = run(script, end, nullptr);
        if (c.status >= 0) EXPECT_EQ(status, c.status) << c.script;
        else EXPECT_NE(status, 0) << c.script;
        EXPECT_NE(errors_.find(c.error), std::string::npos) << c.script << ": " << errors_;
    }
}

TEST_F(DialForgeIntegrationTest, ACancelRunExitsOneWithTheUserCancelledCode) {
    KQDictionary end;
    const auto played = KQReportBeforeEachPicture(kqReadTextFile(KQ_DIALFORGE_SOURCE "/examples/cancel.json"));
    std::ofstream(root() + "/cancel.json") << played.script;
    EXPECT_EQ(run(root() + "/cancel.json", end, "Meadow.jpg"), 1);
    KQExpectSessionPicturesShowTheirLabels(played, kqReadTextFile(root() + "/dialforge-report.txt"), root());
    EXPECT_TRUE(end.get("cancelled").boolValue());
    EXPECT_EQ(end.get("domain").stringValue(), "KQBaseErrorDomain");
    EXPECT_EQ(end.get("code").integerValue(), 3072);
}

TEST_F(DialForgeIntegrationTest, EachFaceCellPreviewsTheSharedPhotoSoOtherPhotosShowOtherwise) {
    const auto played = KQReportBeforeEachPicture(kqReadTextFile(KQ_DIALFORGE_SOURCE "/examples/cancel.json"));
    std::ofstream(root() + "/cancel.json") << played.script;
    // Each photo's two cells, read against the tree the picture was taken with.
    std::map<std::string, std::vector<FacePreview>> shown;
    for (const char* photo : {"Sunset.jpg", "Meadow.jpg"}) {
        KQDictionary end;
        EXPECT_EQ(run(root() + "/cancel.json", end, photo), 1) << errors_;
        const std::string tree = KQReportTree(kqReadTextFile(root() + "/dialforge-report.txt"), played.pictures.at(0).second);
        shown[photo] = facePreviews(root() + "/" + played.pictures.at(0).first, tree);
        ASSERT_EQ(shown[photo].size(), 2u) << photo << ": the photos and the kaleidoscope cell\n" << tree;
        // A photo fills each cell, not a black box with the time.
        for (const auto& cell : shown[photo]) EXPECT_GT(cell.ink, 2500) << photo;
    }
    // The same cells of two photos: their colours differ as the photos do.
    for (size_t i = 0; i < 2; ++i) {
        const auto& a = shown["Sunset.jpg"][i].mean;
        const auto& b = shown["Meadow.jpg"][i].mean;
        EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 30.0) << "cell " << i;
    }
}

}  // namespace
