// snapsyncd in process: watches on the in-process device link that send on
// the screenshot service, the fake registry with their pairing stores, and
// the photo library substitute.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "daemons/snapsyncd/SNPSSyncDaemon.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXRegistryDevices.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/photos/PXAssetCreationRequest.h"
#include "platform/stores/photos/PXPhotoLibrary.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

// SetUp makes kFirst the active and default watch and kSecond the other one, so a test can tell
// the sender of a message from the default watch.
const KQUUID kFirst = *KQUUID::initWithUUIDString("33333333-3333-4333-8333-333333333333");
const KQUUID kSecond = *KQUUID::initWithUUIDString("44444444-4444-4444-8444-444444444444");

GRImageRef solid(size_t width, size_t height, uint8_t red) {
    // Three bytes make a pixel, and the loop steps by three from 0, so only the red byte of each
    // is set.
    KQData rgb(width * height * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = red;
    return GRImage::createWithRGBPixels(width, height, rgb);
}

KQData jpeg(size_t width, size_t height) {
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    destination->addImage(solid(width, height, 200), {});
    EXPECT_TRUE(destination->finalize());
    return destination->data();
}

// Builds the archive that SNPSDecodeMessage reads. Without a date the "c" key is left out
// altogether, which gives an empty created.
KQData message(int64_t type, const KQData& image, std::optional<KQDate> created = std::nullopt) {
    KQDictionary d{{"t", type}, {"d", image}};
    if (created) d.set("c", *created);
    return *KQKeyedArchiver::archivedDataWithRootObject(d);
}

class SnapSyncTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::init();
        for (const auto& watch : {kFirst, kSecond}) {
            VXTestRegistryDevice device;
            // The same UUID is given to pairWatch below, so the registry and the device link
            // describe one watch; the lookup from sender to pairing store depends on that.
            device.properties = {{VXDevicePropertyBluetoothIdentifier, KQValue(watch)}};
            device.active = watch == kFirst;
            pairings[watch] = registry->addDevice(device);
        }
        registry->startListening();
        // The link, the watches and their peers are in place before SNPSSyncDaemon::init(), so the
        // daemon's service starts with two watches it can reach.
        link = QLXTestLink::install();
        for (const auto& watch : {kFirst, kSecond}) {
            link->pairWatch(watch, {}, {.makeDefault = watch == kFirst, .linkUp = true});
            peers[watch] = std::make_shared<QLXPeer>(SNPSServiceName);
            link->addPeer(watch, peers[watch]);
        }
        daemon = SNPSSyncDaemon::init();
        // The handler runs on the main queue, so a test has to call runUntilIdle() before it reads
        // posts.
        token = KQKelpra::registerDispatch(SNPSWatchFaceChangedNotification, KQQueue::main(), [this](int) { ++posts; });
        // Work queued by the setup is finished here, before a test sends its first message.
        runUntilIdle();
    }
    void TearDown() override {
        // The handler captures this, so it is cancelled before the fixture goes away.
        KQKelpra::cancel(token);
        daemon.reset();
        registry.reset();
        // The shared registry outlives a single test unless it is ended, and the next SetUp builds
        // its own.
        VXPairedDeviceRegistry::endSharedInstance();
        KQTestEnvironment::TearDown();
    }
    std::string facePath(const KQUUID& watch) {
        return registry->pairingDataStorePath(pairings[watch]) + "/" + SNPSWatchFaceFileName;
    }
    std::vector<PXAssetRef> imported() {
        std::vector<PXAssetRef> out;
        // Only assets with a file under "/Imports/" count, so assets the library holds from
        // elsewhere do not disturb the expected numbers.
        for (const auto& asset : PXPhotoLibrary::sharedPhotoLibrary()->currentState()->assets)
            if (asset->properties().imagePath.value_or("").find("/Imports/") != std::string::npos ||
                asset->properties().videoPath.value_or("").find("/Imports/") != std::string::npos)
                out.push_back(asset);
        return out;
    }
    std::vector<std::string> incomingLinks() {
        std::vector<std::string> names;
        // Finding the prefix with rfind at position 0 is a starts-with test. Directory order is
        // unspecified, so the names come back unsorted.
        for (const auto& e : std::filesystem::directory_iterator(KQFileManager::defaultManager()->temporaryDirectory()))
            if (e.path().filename().string().rfind("incoming-", 0) == 0) names.push_back(e.path().filename().string());
        return names;
    }
    bool logged(const std::string& text) { return log().contains(text); }

    std::shared_ptr<VXTestRegistry> registry;
    std::map<KQUUID, KQUUID> pairings;
    std::shared_ptr<QLXTestLink> link;
    std::map<KQUUID, std::shared_ptr<QLXPeer>> peers;
    std::shared_ptr<SNPSSyncDaemon> daemon;
    int token = -1;
    int posts = 0;
};

TEST_F(SnapSyncTest, AScreenshotBecomesAScreenshotAssetWithItsDate) {
    // A fixed date shows that the asset's creation date comes from "c" and not from the time of
    // the import.
    peers[kFirst]->sendData(message(0, jpeg(40, 30), KQDate(123456.0)));
    runUntilIdle();
    auto assets = imported();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->mediaType(), PXAssetMediaType::Image);
    EXPECT_TRUE(assets[0]->mediaSubtypes() & PXAssetMediaSubtypePhotoScreenshot);
    EXPECT_EQ(assets[0]->properties().creationDate, KQDate(123456.0));
    EXPECT_TRUE(logged("Message is screenshot."));
    EXPECT_TRUE(logged("Finished with success: 1"));
    // Only a face image is announced, so a screenshot must leave the counter at 0.
    EXPECT_EQ(posts, 0);
}

TEST_F(SnapSyncTest, TheFaceImageGoesToTheSendersPairingStore) {
    // The sender is the watch that is neither active nor default; a daemon that wrote to the
    // default watch's store would fail the next two checks.
    peers[kSecond]->sendData(message(1, GRImagePNGData(*solid(20, 10, 10))));
    runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(facePath(kFirst)));
    ASSERT_TRUE(std::filesystem::exists(facePath(kSecond)));
    EXPECT_EQ(posts, 1);
    // The class comes from the options that storeWatchFace passes along with the atomic write.
    EXPECT_EQ(KQFileManager::defaultManager()->protectionClassOfItemAtPath(facePath(kSecond)),
              "completeUntilFirstUserAuthentication");

    // A second one replaces it (a JPEG from the watch is stored as PNG too).
    peers[kSecond]->sendData(message(1, jpeg(16, 16)));
    runUntilIdle();
    EXPECT_EQ(posts, 2);
    auto stored = KQFileManager::defaultManager()->contentsAtPath(facePath(kSecond));
    ASSERT_TRUE(stored);
    size_t width = 0, height = 0;
    // The size is read by a PNG parser, so success shows that the JPEG was converted; a width of
    // 16 and not 20 shows that the first image was replaced.
    ASSERT_TRUE(GRPNGPixelSize(*stored, &width, &height));
    EXPECT_EQ(width, 16u);
    auto decoded = GRImageCreateWithData(*stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->height(), 16u);
    // A face image goes to the pairing store alone and never becomes an asset.
    EXPECT_TRUE(imported().empty());
}

TEST_F(SnapSyncTest, NoNearbySenderWritesAndPostsNothing) {
    // The watch can still send after this, but it no longer counts as nearby. The image is
    // therefore decoded, and storeWatchFace then stops at the device lookup.
    link->setNearby(kFirst, false);
    runUntilIdle();
    peers[kFirst]->sendData(message(1, jpeg(8, 8)));
    runUntilIdle();
    EXPECT_TRUE(logged("Generated image, processing."));
    EXPECT_FALSE(std::filesystem::exists(facePath(kFirst)));
    EXPECT_EQ(posts, 0);

    // A sender the registry does not know.
    daemon->serviceAccountIncomingDataFromIDContext(daemon->qlxService(), nullptr, message(1, jpeg(8, 8)),
                                                   "qlx:unknown", nullptr);
    // The daemon was called directly because a peer sends under its own watch's ID; the null
    // context covers the empty message identifier as well.
    runUntilIdle();
    EXPECT_EQ(posts, 0);
}

TEST_F(SnapSyncTest, DeviceLinkAndRegistryDevicesNameOneWatch) {
    // These are the lookups that storeWatchFace chains, checked here in both directions for each
    // watch.
    const auto devices = daemon->qlxService()->devices();
    ASSERT_EQ(devices.size(), 2u);
    for (const auto& device : devices) {
        auto paired = VXDeviceForQLXDevice(device);
        ASSERT_TRUE(paired);
        // The pairing ID that addDevice returned for this UUID proves that the right registry
        // entry was found, and not merely some entry.
        EXPECT_EQ(paired->valueForProperty(VXDevicePropertyPairingID).uuidValue(), pairings[device->nsuuid()]);
        auto back = QLXDeviceForVXDevice(paired, devices);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->nsuuid(), device->nsuuid());
        // An ID made from a device must lead back to the same device, as it does when a message's
        // sender is looked up.
        EXPECT_EQ(QLXNearbyDeviceForFromID(*daemon->qlxService(), QLXCopyIDForDevice(device))->nsuuid(), device->nsuuid());
    }
    // Null must give null: storeWatchFace passes the result of its device lookup on without a
    // check of its own.
    EXPECT_EQ(VXDeviceForQLXDevice(nullptr), nullptr);
    EXPECT_EQ(QLXDeviceForVXDevice(nullptr, devices), nullptr);
    EXPECT_EQ(QLXNearbyDeviceForFromID(*daemon->qlxService(), ""), nullptr);
    link->setNearby(kSecond, false);
    // The ID is well formed and the watch is paired, so the null result comes from its not being
    // nearby.
    EXPECT_EQ(QLXNearbyDeviceForFromID(*daemon->qlxService(), QLXDestinationForBluetoothIdentifier(kSecond)), nullptr);
}

TEST_F(SnapSyncTest, UndecodablePayloadsAndImagesAreDropped) {
    // A PNG header that claims far too many pixels is not decoded.
    KQData huge = GRImagePNGData(*solid(4, 4, 1));
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // width 65536
    // The flag separates the two ways to fail: an archive that cannot be read logs an unarchive
    // error, while a readable one with a missing or bad image does not.
    const struct {
        const char* name;
        KQData payload;
        bool unarchiveFailure;
    } cases[] = {
        {"not an archive", KQData{'n', 'o', 'p', 'e'}, true},
        {"no image data", *KQKeyedArchiver::archivedDataWithRootObject(KQDictionary{{"t", 0}}), false},
        {"garbage image", message(0, KQData{1, 2, 3}), false},
        {"too many pixels", message(1, huge), false},
        {"a class outside the allowed ones", *KQKeyedArchiver::archivedDataWithRootObject(
                                                 KQDictionary{{"t", 0}, {"d", KQArray{1}}}),
         true},
    };
    for (const auto& c : cases) {
        // Without this, a line logged by an earlier case could satisfy the checks of a later one.
        log().clear();
        peers[kFirst]->sendData(c.payload);
        runUntilIdle();
        EXPECT_EQ(logged("Failed to unarchive screenshot data with error:"), c.unarchiveFailure) << c.name;
        // This holds for the unreadable archives too, since their type stays 0 and the screenshot
        // branch then finds no image data.
        EXPECT_TRUE(logged("Did not generate image.")) << c.name;
    }
    EXPECT_TRUE(imported().empty());
    EXPECT_FALSE(std::filesystem::exists(facePath(kFirst)));
    EXPECT_EQ(posts, 0);
}

// The start of a movie file: a file-type box (size 20, "ftyp", brand "qt  ", version, one compatible brand).
const KQData kMovieHead{0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 2, 0, 'q', 't', ' ', ' '};

TEST_F(SnapSyncTest, ARecordingIsLinkedImportedAndUnlinked) {
    peers[kFirst]->sendResource("x.mov", kMovieHead, KQDictionary{{"t", 2}, {"c", KQDate(99.0)}});
    runUntilIdle();
    auto assets = imported();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->mediaType(), PXAssetMediaType::Video);
    EXPECT_EQ(assets[0]->properties().creationDate, KQDate(99.0));
    const std::string video = *assets[0]->properties().videoPath;
    // The received name's extension passes through the link's name to the imported file.
    EXPECT_EQ(std::filesystem::path(video).extension(), ".mov");
    EXPECT_EQ(KQFileManager::defaultManager()->contentsAtPath(video), kMovieHead);
    // By now the completion handler has unlinked the file and given up the last reference, which
    // also ends the transaction checked next.
    EXPECT_TRUE(incomingLinks().empty());
    EXPECT_EQ(KQOSTransaction::count(), 0u);
    EXPECT_TRUE(logged("Message is screen recording. Sending to PhotoLibrary"));

    // Types 0 and 1 as resources are ignored and never linked.
    peers[kFirst]->sendResource("y.mov", KQData{1}, KQDictionary{{"t", 0}});
    peers[kFirst]->sendResource("z.png", KQData{1}, KQDictionary{{"t", 1}});
    runUntilIdle();
    EXPECT_EQ(imported().size(), 1u);
    EXPECT_TRUE(incomingLinks().empty());
    EXPECT_EQ(log().count("Message is screen recording."), 1u);
    // The closing line is logged for each of the three resources, while the recording line above
    // appears only for the one of type 2.
    EXPECT_EQ(log().count("Finished processing video from message with ID:"), 3u);
}

// Type 2 is the watch's claim only: a file that is no movie is never imported, and its link goes at once.
TEST_F(SnapSyncTest, ARecordingWhoseBytesAreNoMovieIsNotImported) {
    const KQData png = GRImagePNGData(*solid(2, 2, 1));
    // Each one fails at a different point: the PNG has the rest of its signature where a box type
    // belongs, "moov" alone is 4 bytes, the third is empty, and 64 zero bytes have an acceptable
    // size of 0 but no known type.
    for (const KQData& bytes : {png, KQData{'m', 'o', 'o', 'v'}, KQData{}, KQData(64, 0)}) {
        log().clear();
        peers[kFirst]->sendResource("x.mov", bytes, KQDictionary{{"t", 2}});
        runUntilIdle();
        EXPECT_TRUE(logged("Received file is not a screen recording; not importing it"));
        EXPECT_TRUE(incomingLinks().empty());
    }
    EXPECT_TRUE(imported().empty());
    // The transaction ends without an import too, because it goes with the object when the method
    // returns.
    EXPECT_EQ(KQOSTransaction::count(), 0u);
}

TEST(SNPSRecordingHeadTest, MovieFilesByTheirFirstBox) {
    // Joins a 4-byte size, exactly four characters of type and whatever follows; type must
    // therefore point to at least four characters.
    auto head = [](std::initializer_list<uint8_t> size, const char* type, std::initializer_list<uint8_t> rest = {}) {
        KQData out(size);
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), rest);
        return out;
    };
    // The sizes sit on both sides of the limits. A file-type box of 12 is under its minimum of 16,
    // while kMovieHead has 20. A plain box passes with 8 and fails with 7, and a 64-bit size
    // passes with 16 and fails with 8. The last case stops one byte short of a full type.
    const struct {
        const char* name;
        KQData head;
        bool recording;
    } cases[] = {
        {"file-type box", kMovieHead, true},
        {"file-type box too short for its brand", head({0, 0, 0, 12}, "ftyp", {'q', 't', ' ', ' '}), false},
        {"movie box of an older file", head({0, 0, 0, 8}, "moov"), true},
        {"media data to the end of the file", head({0, 0, 0, 0}, "mdat"), true},
        {"free space box with a 64-bit size", head({0, 0, 0, 1}, "wide", {0, 0, 0, 0, 0, 0, 0, 16}), true},
        {"64-bit size shorter than its header", head({0, 0, 0, 1}, "wide", {0, 0, 0, 0, 0, 0, 0, 8}), false},
        {"box size below its header", head({0, 0, 0, 7}, "moov"), false},
        {"another box first", head({0, 0, 0, 8}, "IHDR"), false},
        {"fewer than 8 bytes", KQData{0, 0, 0, 8, 'm', 'o', 'o'}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SNPSIsScreenRecordingHead(c.head), c.recording) << c.name;
}

TEST_F(SnapSyncTest, TheIncomingFileLinkAndItsName) {
    writeFile("/tmp/received/clip.mov.part", std::string("data"));
    auto incoming = SNPSIncomingFile::initWithQLXURL(KQURL::fileURLWithPath(pathUnderRoot("/tmp/received/clip.mov.part")));
    ASSERT_TRUE(incoming->URL());
    const std::string name = std::filesystem::path(incoming->URL()->path()).filename().string();
    EXPECT_EQ(name.rfind("incoming-", 0), 0u);
    // A UUID's text has 36 characters and ".mov" has 4, so the whole name is 9 + 36 + 4 = 49 long.
    EXPECT_EQ(name.size(), std::string("incoming-").size() + 36 + 4);
    EXPECT_EQ(name.substr(name.size() - 4), ".mov");
    struct stat st {};
    ASSERT_EQ(::stat(incoming->URL()->path().c_str(), &st), 0);
    // Two names for one inode show that the file was linked and not copied.
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(KQOSTransaction::count(), 1u);
    const std::string path = incoming->URL()->path();
    incoming->unlinkURL();
    EXPECT_FALSE(incoming->URL());
    EXPECT_FALSE(std::filesystem::exists(path));
    // A repeated call must do nothing, as the destructor makes one more when the object is reset.
    incoming->unlinkURL();
    incoming.reset();
    // The count falls only with the object; unlinking alone does not end the transaction.
    EXPECT_EQ(KQOSTransaction::count(), 0u);

    // "a.mp4.mp4" has equal extensions, so the inner one changes nothing. The names with 11 and 10
    // letters mark the length limit. "x.mov/../.." ends in "..", which has no extension, so the
    // "mov" of an earlier path component is not picked up.
    const struct {
        const char* path;
        const char* extension;
    } names[] = {
        {"x.mov", "mov"}, {"clip.mov.part", "mov"}, {"a.mp4.mp4", "mp4"}, {"noext", ""},
        {"x.m%v", ""},    {"x.abcdefghijk", ""},    {"x.abcdefghij", "abcdefghij"}, {"x.mov/../..", ""},
        {"x.\xc3\xa9", ""},
    };
    for (const auto& n : names) EXPECT_EQ(SNPSIncomingFileExtension(n.path), n.extension) << n.path;
}

TEST_F(SnapSyncTest, AFileOnAnotherFileSystemIsCopiedInstead) {
    // /dev/shm is usually its own file system, where a hard link cannot reach.
    const std::string other = "/dev/shm/snapsync-" + KQUUID::random().UUIDString() + ".mov";
    {
        FILE* f = std::fopen(other.c_str(), "wb");
        if (!f) GTEST_SKIP() << "no /dev/shm";
        std::fputs("clip", f);
        std::fclose(f);
    }
    // Both are read before the unlink below, after which the source path has nothing left to
    // report.
    struct stat source {}, temporary {};
    ::stat(other.c_str(), &source);
    ::stat(KQFileManager::defaultManager()->temporaryDirectory().c_str(), &temporary);
    auto incoming = SNPSIncomingFile::initWithQLXURL(KQURL::fileURLWithPath(other));
    ::unlink(other.c_str());
    ASSERT_TRUE(incoming->URL());
    // The source name is already gone, so the content must come from the daemon's own file.
    EXPECT_EQ(readFile(incoming->URL()->path()), "clip");
    if (source.st_dev != temporary.st_dev) {
        struct stat copied {};
        ASSERT_EQ(::stat(incoming->URL()->path().c_str(), &copied), 0);
        EXPECT_EQ(copied.st_nlink, 1u);
    }
}

TEST_F(SnapSyncTest, ASymbolicLinkIsNeverFollowed) {
    writeFile("/secret.txt", std::string("secret"));
    std::filesystem::create_directories(pathUnderRoot("/tmp/received"));
    // The link has a movie's name and is sent as type 2 below, so neither its extension nor its
    // type is a reason to turn it down.
    std::filesystem::create_symlink(pathUnderRoot("/secret.txt"), pathUnderRoot("/tmp/received/evil.mov"));
    // Called directly so that the test can choose the path the daemon receives; a peer's
    // sendResource takes bytes and not a path.
    daemon->serviceAccountIncomingResourceAtURLMetadataFromIDContext(
        daemon->qlxService(), nullptr, KQURL::fileURLWithPath(pathUnderRoot("/tmp/received/evil.mov")),
        KQDictionary{{"t", 2}}, "", nullptr);
    runUntilIdle();
    EXPECT_TRUE(imported().empty());
    // The refusal comes before anything is created in the temporary directory, so there is nothing
    // to clean up.
    EXPECT_TRUE(incomingLinks().empty());
    EXPECT_TRUE(logged("not importing it"));
}

}  // namespace
