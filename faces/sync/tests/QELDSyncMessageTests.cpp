/*
 * Checks the sync message and the functions that pack and unpack its payloads. The message tests
 * cover the change record derived from the type and the trip through the keyed archiver, including
 * bytes that must be refused. The payload tests encode a value, decode it again and then feed in
 * damaged or mismatched data, where the decoders answer with nothing instead of failing hard. The
 * archive payloads also unpack to folders on disk, so leftovers matter there.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>

#include "faces/complications/tests/QELDComplicationTestSupport.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "faces/sync/QELDSyncMessage.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class SyncMessageTest : public KQTestEnvironment {
protected:
    std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }
    // Copies the text without a terminating zero, so the payload is exactly the characters given.
    KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }
};

// The change record depends on the type alone: type 0 gives change 1, types 3 and 7 give 3, and
// the others tried here give 2, including the unknown types -1 and 42.
TEST_F(SyncMessageTest, ChangeRecordOfEveryType) {
    struct Row {
        int64_t type;
        std::string identifier;
        int32_t change;
    };
    std::string face = uuidN(5).UUIDString();
    for (const Row& row : {Row{-1, "unknown", 2}, Row{0, face, 1}, Row{1, face, 2}, Row{2, face, 2}, Row{3, face, 3},
                           Row{4, "face-selection", 2}, Row{5, "face-order", 2}, Row{6, "com.example.c", 2},
                           Row{7, "com.example.c", 3}, Row{8, "com.example.c-4", 2}, Row{9, face, 2},
                           Row{42, "unknown", 2}}) {
        auto message = QELDSyncMessage::messageOfType(row.type);
        // Every field is filled for every type, so an identifier that picks the wrong field is
        // noticed. Type 8 joins client and family, giving "com.example.c-4", while type 6 uses the
        // client alone.
        message->setFaceUUID(uuidN(5));
        message->setComplicationClientID("com.example.c");
        message->setComplicationFamily(4);
        EXPECT_EQ(message->objectIdentifier(), row.identifier) << row.type;
        EXPECT_EQ(message->changeType(), row.change) << row.type;
        EXPECT_EQ(message->sequencer(), "");
    }
}

// A field that was never set must come back as absent and not as an empty or zero value, because
// receivers treat a missing family or payload differently from a present one.
TEST_F(SyncMessageTest, ArchiveHoldsOnlyPresentKeysAndRoundTrips) {
    auto bare = QELDSyncMessage::messageOfType(QELDSyncMessageTypeSelectedFace);
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(bare), true);
    ASSERT_TRUE(data);
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(), *data);
    auto back = root.objectAs<QELDSyncMessage>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->messageType(), QELDSyncMessageTypeSelectedFace);
    EXPECT_FALSE(back->faceUUID());
    EXPECT_FALSE(back->payloadData());
    EXPECT_FALSE(back->complicationClientID());
    EXPECT_FALSE(back->complicationFamily());
    EXPECT_EQ(back->progress(), 0.0);

    auto full = QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(8, "client", 7);
    full->setFaceUUID(uuidN(1));
    full->setPayloadData(bytes("payload"));
    full->setProgress(0.25);
    auto again = KQKeyedUnarchiver::unarchivedObjectOfClass(
                     QELDSyncMessage::kqClass(),
                     *KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(full), true))
                     .objectAs<QELDSyncMessage>();
    ASSERT_TRUE(again);
    // The description leaves out payload and progress, so equal descriptions do not cover them and
    // both are compared separately below.
    EXPECT_EQ(again->description(), full->description());
    EXPECT_EQ(again->description(), "type=8, faceUUID=" + uuidN(1).UUIDString() +
                                        ", complicationClientID=client, complicationFamily=7");
    EXPECT_EQ(again->payloadData(), full->payloadData());
    EXPECT_EQ(again->progress(), 0.25);
}

TEST_F(SyncMessageTest, AClientIdentifierNoArchiveCanHoldDoesNotDecode) {
    auto message = QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(8, "QQQQ", 7);
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(message), true);
    ASSERT_TRUE(data);
    auto decoded = [](const KQData& bytes) {
        return KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(), bytes).objectAs<QELDSyncMessage>();
    };
    // The untouched bytes decode, so the failure further down can come only from the changed byte.
    ASSERT_TRUE(decoded(*data));
    // The watch's bytes: the identifier's text, one byte changed, is no longer UTF-8.
    const std::string text = "QQQQ";
    // Finds the identifier's text inside the archive. The check that it was found has to come
    // before the write, which would otherwise land past the end of the data.
    auto at = std::search(data->begin(), data->end(), text.begin(), text.end());
    ASSERT_NE(at, data->end());
    *at = 0xFF;
    EXPECT_FALSE(decoded(*data));
}

TEST_F(SyncMessageTest, SmallPayloadsAnswerNoneOnFailure) {
    std::vector<KQUUID> order{uuidN(1), uuidN(2)};
    EXPECT_EQ(QELDSyncDecodeUUIDList(*QELDSyncEncodeUUIDList(order)), order);
    EXPECT_EQ(QELDSyncDecodeSelectedUUID(QELDSyncEncodeSelectedUUID(uuidN(3))), uuidN(3));
    // Capturing starts after the successful decodes, so the count below covers just the four bad
    // inputs.
    KQLogCapture log;
    // These are a list with one element that is not a string, a string that is not a UUID, an
    // object in place of a list, and text that is not JSON. A single bad element rejects the whole
    // list, and each input logs the failure once.
    for (const char* bad : {"[\"" "00000001-0000-4000-8000-000000000000\", 7]", "[\"not-a-uuid\"]", "{}", "nope"}) {
        EXPECT_FALSE(QELDSyncDecodeUUIDList(bytes(bad))) << bad;
    }
    EXPECT_EQ(log.count("Unable to convert payload data to array of UUIDS"), 4u);
    EXPECT_TRUE(log.contains("invalid UUID string: not-a-uuid"));
    // These bytes are not valid UTF-8, while the next input is readable text that is not a UUID.
    // Both must be refused.
    EXPECT_FALSE(QELDSyncDecodeSelectedUUID(KQData{0xff, 0xfe}));
    EXPECT_FALSE(QELDSyncDecodeSelectedUUID(bytes("plain text")));

    auto configuration = QELDSyncDecodeFaceJSON(*QELDSyncEncodeFaceJSON(makeFace(2, "green")), uuidN(1));
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->optionForName("color"), "green");
    // Valid JSON, but with a list at the top where the configuration needs an object.
    EXPECT_FALSE(QELDSyncDecodeFaceJSON(bytes("[1]"), uuidN(1)));

    auto data = QELComplicationSampleData::initWithSupportedFamilies({kSmall});
    data->setTemplateForFamily(sampleTemplate(kSmall, "s"), kSmall);
    auto decoded = QELDSyncDecodeSampleData(*QELDSyncEncodeSampleData(data));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*data));
    auto sample = QELDSyncDecodeTemplate(*QELDSyncEncodeTemplate(sampleTemplate(kLarge, "t")));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->texts().get("body").stringValue(), "t");
    EXPECT_FALSE(QELDSyncDecodeSampleData(bytes("junk")));
    EXPECT_FALSE(QELDSyncDecodeTemplate(*QELDSyncEncodeSampleData(data)));  // the wrong root class
    EXPECT_TRUE(log.contains("Unable to convert payload data to QELComplicationSampleData: "));
    EXPECT_TRUE(log.contains("Unable to convert payload data to ZLVComplicationTemplate: "));
}

TEST_F(SyncMessageTest, ArchivePayloads) {
    auto face = makeFace(1);
    auto [back, folder] = QELDSyncDecodeFaceArchive(*QELDSyncEncodeFaceArchive(face), uuidN(1));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*face));
    ASSERT_TRUE(folder);
    // The decoder leaves the unpacked folder in place and returns its path, so the face's files
    // can still be read from it.
    EXPECT_TRUE(files()->fileExistsAtPath(*folder + "/face.json"));

    // The resource archive holds the directory's contents at its top level.
    std::string resources = root() + "/res";
    files()->createDirectoryAtPath(resources, true, {});
    files()->writeData(bytes("img"), resources + "/a.png");
    auto unpacked = QELDSyncDecodeResourceArchive(*QELDSyncEncodeResourceArchive(resources));
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*files()->contentsOfDirectoryAtPath(*unpacked), std::vector<std::string>{"a.png"});
    // No directory still encodes to a valid archive, which unpacks to an empty folder. An empty
    // result is thus distinct from a failed decode, which returns no folder at all.
    auto empty = QELDSyncDecodeResourceArchive(*QELDSyncEncodeResourceArchive(std::nullopt));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(files()->contentsOfDirectoryAtPath(*empty)->empty());

    // An archive with a link entry unpacks to nothing and leaves no folder behind.
    zip_error_t error;
    zip_error_init(&error);
    // Builds the archive in memory with libzip, since the encoder offers no way to add a link.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // Closing the archive gives up its reference to the source. The extra one taken here keeps the
    // buffer alive so that the finished bytes can be read afterwards, and it is released by
    // zip_source_free.
    zip_source_keep(buffer);
    // libzip reads this buffer when the archive is closed and is told not to free it, so the text
    // must live until then. The length leaves out the terminating zero.
    static const char target[] = "/etc/passwd";
    zip_int64_t index = zip_file_add(archive, "link", zip_source_buffer(archive, target, sizeof target - 1, 0), 0);
    // On Unix the file mode sits in the upper 16 bits of the external attributes, and 0120777
    // marks a symbolic link. Without this the entry would be an ordinary file holding a path.
    zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    // The archive is written to the buffer at this point, so its size can be asked for only
    // afterwards.
    zip_close(archive);
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    KQData linked(st.size);
    zip_source_open(buffer);
    zip_source_read(buffer, linked.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    // Taken just before decoding, so an equal count afterwards shows that the refused archive's
    // folder was removed again.
    size_t before = files()->contentsOfDirectoryAtPath(files()->temporaryDirectory())->size();
    KQLogCapture log;
    EXPECT_FALSE(QELDSyncDecodeResourceArchive(linked));
    EXPECT_TRUE(log.contains("link entry refused"));
    EXPECT_EQ(files()->contentsOfDirectoryAtPath(files()->temporaryDirectory())->size(), before);
    // The archive is well formed but holds no face.json. Neither a face nor a folder comes back,
    // so the caller has nothing to clean up.
    auto noFace = QELDSyncDecodeFaceArchive(*QELDSyncEncodeResourceArchive(resources), uuidN(1));
    EXPECT_FALSE(noFace.first);
    EXPECT_FALSE(noFace.second);
}

}  // namespace
