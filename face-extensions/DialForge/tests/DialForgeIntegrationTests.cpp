// DialForge as its own process beside kqhostd, the face daemon and a paired
// watch: the example session adds a photos face made of a shared JPEG to the
// active watch's library and completes; a Cancel run exits 1 with 3072.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "faces/sync/QELDTandemlinkWrapper.h"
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
        std::filesystem::create_directories(root() + "/etc");
        KQPlist::write(KQArray{"com.orvane.Zizazi"}, root() + "/etc/installed-applications.plist", KQPlistFormat::XML);
        VXTestRegistryDevice device;
        device.pairingID = *KQUUID::initWithUUIDString(kWatch);
        device.capabilities = {QELDFaceSyncCapability};
        device.properties = {{VXDevicePropertySystemVersion, "4.0"}};
        registry_ = VXTestRegistry::init();
        registry_->addDevice(device);
        registry_->startListening();
    }
    void TearDown() override {
        if (connection_.connection) connection_.connection->invalidate();
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }
    // Runs the program on the example JPEG with a session; its status, printed end in `end`.
    int run(const char* session, KQDictionary& end) {
        const std::string out = root() + "/dialforge.out", err = root() + "/dialforge.err";
        pid_t pid = kqSpawnTool({KQ_DIALFORGE_PATH, "--item-file", KQ_DIALFORGE_SOURCE "/examples/Sunset.jpg", "--session",
                                 std::string(KQ_DIALFORGE_SOURCE "/examples/") + session, "--report",
                                 root() + "/dialforge-report.txt", "--real-time"},
                                out, err);
        const int status = kqFinishTool(pid, std::chrono::seconds(60));
        auto data = KQFileManager::defaultManager()->contentsAtPath(out);
        KQValue value = data ? KQJSON::valueWithData(*data, nullptr) : KQValue();
        end = value.isDictionary() ? value.dictionaryValue() : KQDictionary();
        if (status != 0 && status != 1) ADD_FAILURE() << kqReadTextFile(err);
        return status;
    }
    std::shared_ptr<VXTestRegistry> registry_;
    std::shared_ptr<Library> library_ = std::make_shared<Library>();
    QELCollectionConnection connection_;
};

TEST_F(DialForgeIntegrationTest, TheExampleSessionAddsAPhotosFaceToTheActiveWatchAndCompletes) {
    KQDictionary end;
    ASSERT_EQ(run("add-photos-face.json", end), 0);
    EXPECT_TRUE(end.get("completed").boolValue());
    EXPECT_EQ(end.get("returnedItems").integerValue(), 1);
    connection_ = QELCollectionConnection::connect(library_);
    connection_.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(
        QELCollectionIdentifierLibraryFaces, KQUUID::initWithUUIDString(kWatch), std::nullopt);
    ASSERT_TRUE(library_->loads.waitFor(1, kPatience));
    const auto styles = library_->current();
    EXPECT_NE(std::find(styles.begin(), styles.end(), 22), styles.end());
}

TEST_F(DialForgeIntegrationTest, ACancelRunExitsOneWithTheUserCancelledCode) {
    KQDictionary end;
    EXPECT_EQ(run("cancel.json", end), 1);
    EXPECT_TRUE(end.get("cancelled").boolValue());
    EXPECT_EQ(end.get("domain").stringValue(), "KQBaseErrorDomain");
    EXPECT_EQ(end.get("code").integerValue(), 3072);
}

}  // namespace
