#include "devicelink-requests/ZEKRecords.h"

#include <filesystem>

#include "platform/devicelink/QLXDefines.h"

#include "devicelink-requests/KQError+ZEKError.h"
#include "devicelink-requests/tests/ZEKTestSupport.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/testing/KQTestEnvironment.h"

KQ_REGISTER_CLASS(ZEKTestMessage)

namespace {

using ZEKRecordsTest = KQTestEnvironment;

// Answers mappings for the records' lazy decoding.
class MappingCenter : public ZEKMessageCenterBase {
    KQ_CLASS(MappingCenter, ZEKMessageCenterBase)

public:
    // The constructor is protected, so std::make_shared could not call it; the object is created
    // with new inside the class.
    static std::shared_ptr<MappingCenter> init() { return std::shared_ptr<MappingCenter>(new MappingCenter()); }
    std::shared_ptr<ZEKPBMapping> _pbMappingForMessageID(uint16_t id) const override {
        // Id 8 is the one mapped id, and it has a request class but no response class. Any other
        // id gives null, which the undecodable case below relies on.
        return id == 8 ? ZEKPBMapping::initWithRequestClassResponseClass(ZEKTestMessage::kqClass(), nullptr) : nullptr;
    }
    // Keeps the response instead of sending it, so a test can look at the record as it was handed
    // over.
    void _sendResponse(const std::shared_ptr<ZEKOutgoingResponse>& response) override { sent.push_back(response); }
    std::vector<std::shared_ptr<ZEKOutgoingResponse>> sent;

protected:
    MappingCenter() = default;
};

}  // namespace

TEST_F(ZEKRecordsTest, FramesCarryTheIdLittleEndianThePriorityByteAndTheBody) {
    KQData body{0xaa, 0xbb};
    EXPECT_EQ(ZEKRequestFrame(8, 2, body), (KQData{0x08, 0x00, 0x02, 0xaa, 0xbb}));
    EXPECT_EQ(ZEKResponseFrame(8, body), (KQData{0x08, 0x00, 0xaa, 0xbb}));
    // The id 0x1234 goes out as 34 12. The priority 258 is 0x102, so its byte is 02.
    EXPECT_EQ(ZEKRequestFrame(0x1234, 258, {}), (KQData{0x34, 0x12, 0x02}));  // the low byte only
    EXPECT_EQ(ZEKResponseFrame(9, {}), (KQData{0x09, 0x00}));

    auto request = ZEKParseRequestFrame(KQData{0x34, 0x12, 0x05, 0x01});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->messageID, 0x1234);
    EXPECT_EQ(request->priority, 5);
    EXPECT_EQ(request->body, KQData{0x01});
    EXPECT_TRUE(ZEKParseRequestFrame(KQData{0x08, 0x00, 0x00})->body.empty());
    // The shortest request frame is three bytes and the shortest response frame two. A frame of
    // exactly that length is valid with an empty body; one byte less gives null, so callers must
    // check the result before using it.
    EXPECT_FALSE(ZEKParseRequestFrame(KQData{0x08, 0x00}));
    EXPECT_FALSE(ZEKParseResponseFrame(KQData{0x08}));
    EXPECT_TRUE(ZEKParseResponseFrame(KQData{0x08, 0x00}));
}

TEST_F(ZEKRecordsTest, LibraryPrioritiesMapPerFlavour) {
    struct Case {
        uint64_t priority;
        int64_t photos, camera;
    };
    // Priorities 0 and 1 swap their values between the flavours, while 2 gives 100 in both.
    // Anything else falls to 300. The case 258 shows that the mapping uses the full number: cut to
    // its low byte it would be 2 and give 100.
    for (const Case& c : {Case{0, 200, 300}, Case{1, 300, 200}, Case{2, 100, 100}, Case{3, 300, 300}, Case{258, 300, 300}}) {
        EXPECT_EQ(ZEKDeviceLinkPriority(c.priority, ZEKFlavour::Photos), c.photos) << c.priority;
        EXPECT_EQ(ZEKDeviceLinkPriority(c.priority, ZEKFlavour::Camera), c.camera) << c.priority;
    }
    // A new request starts at 0 and a new file at 2, so an untouched file goes out at 100 in
    // either flavour.
    EXPECT_EQ(ZEKOutgoingRequest::init()->priority, 0u);
    EXPECT_EQ(ZEKOutgoingFile::init()->priority, 2u);
    EXPECT_EQ(ZEKOutgoingFile::init()->timeout, QLXMaxMessageTimeout);
}

TEST_F(ZEKRecordsTest, AContextRoundTripsItsEightKeysAndRefusesOtherClasses) {
    auto context = ZEKMessagePersistentContext::init();
    context->messageID = 9;
    context->qlxIdentifier = "ABC";
    // An array with a number, a UUID and a null inside the dictionary checks that nested values
    // survive as well.
    context->userInfo = KQDictionary{{KQValue("k"), KQValue(KQArray{KQValue(1), KQValue(KQUUID::random()), KQValue::null()})}};
    context->date = KQDate(1000.5);
    context->fromRequest = true;
    context->fromFile = true;
    context->filePath = "/tmp/x";
    context->shouldUnlinkFile = true;
    auto archive = KQKeyedArchiver::archivedDataWithRootObject(KQValue(std::static_pointer_cast<KQObject>(context)));
    ASSERT_TRUE(archive);
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(ZEKMessagePersistentContext::kqClass(), *archive)
                    .objectAs<ZEKMessagePersistentContext>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->messageID, 9);
    EXPECT_EQ(back->qlxIdentifier, "ABC");
    EXPECT_EQ(KQValue(back->userInfo), KQValue(context->userInfo));
    EXPECT_EQ(back->date, context->date);
    EXPECT_TRUE(back->isFromRequest() && back->isFromFile() && back->shouldUnlinkFile);
    EXPECT_EQ(back->filePath, "/tmp/x");
    EXPECT_NE(back->description().find("path:/tmp/x shouldUnlink:1>"), std::string::npos);

    // A user info holding an object of another class is refused.
    // (A context is secure-coded itself, so it archives; it is no property-list class.)
    context->userInfo = KQDictionary{{KQValue("k"), KQValue(std::static_pointer_cast<KQObject>(ZEKMessagePersistentContext::init()))}};
    // Archiving succeeds, so the refusal has to come from the decoding side.
    auto bad = KQKeyedArchiver::archivedDataWithRootObject(KQValue(std::static_pointer_cast<KQObject>(context)));
    ASSERT_TRUE(bad);
    KQErrorRef error;
    // The whole context is refused, not just its user info.
    EXPECT_FALSE(KQKeyedUnarchiver::unarchivedObjectOfClass(ZEKMessagePersistentContext::kqClass(), *bad, &error)
                     .objectAs<ZEKMessagePersistentContext>());

    // Without "p" and with "f" false: a request or response context.
    auto plain = ZEKMessagePersistentContext::init();
    auto plainArchive = KQKeyedArchiver::archivedDataWithRootObject(KQValue(std::static_pointer_cast<KQObject>(plain)));
    auto plainBack = KQKeyedUnarchiver::unarchivedObjectOfClass(ZEKMessagePersistentContext::kqClass(), *plainArchive)
                         .objectAs<ZEKMessagePersistentContext>();
    ASSERT_TRUE(plainBack);
    // An unset path comes back as unset rather than as an empty string.
    EXPECT_FALSE(plainBack->filePath);
    EXPECT_FALSE(plainBack->isFromFile());
}

TEST_F(ZEKRecordsTest, AnIncomingRequestDecodesOnFirstUseAndTriesAgainAfterNothing) {
    auto center = MappingCenter::init();
    auto request = ZEKIncomingRequest::init();
    request->messageCenter = center;
    request->messageID = 8;
    // The second byte announces 127 bytes and none follow, so decoding yields nothing.
    request->data = KQData{0x0a, 0x7f};  // a length past the end
    EXPECT_FALSE(request->pbRequest());
    // The failed attempt was not kept, so the new data is decoded on the next call. Once decoding
    // succeeds, later calls return the same object.
    request->data = ZEKTestMessage::with("hi")->data();
    auto decoded = std::dynamic_pointer_cast<ZEKTestMessage>(request->pbRequest());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text(), "hi");
    EXPECT_EQ(request->pbRequest(), decoded);  // kept

    auto unmapped = ZEKIncomingRequest::init();
    unmapped->messageCenter = center;
    unmapped->messageID = 9;
    unmapped->data = ZEKTestMessage::with("x")->data();
    // The bytes are valid, but id 9 has no mapping and therefore no class to decode them with.
    EXPECT_FALSE(unmapped->pbRequest());

    // The prepared response starts at the request's priority and goes back through its center.
    request->priority = 2;
    // The response takes over the priority at this call, so the request's priority has to be set
    // before it.
    request->configureResponse();
    EXPECT_EQ(request->response->priority, 2u);
    request->response->setPbResponse(ZEKTestMessage::with("yo"));
    request->response->send();
    ASSERT_EQ(center->sent.size(), 1u);
    // The record holds the encoded message without a header; the id is not part of data at this
    // stage.
    EXPECT_EQ(center->sent[0]->data, ZEKTestMessage::with("yo")->data());
    EXPECT_NE(request->description().find("messageID: 8"), std::string::npos);
}

TEST_F(ZEKRecordsTest, IncomingFilesGetAPrivateNameWithOnlyAShortPlainExtension) {
    // With two extensions the inner one is used: x.jpg.tmp gives jpg and x.tar.GZ gives tar. A
    // single extension is used as it is. One that is too long or holds other characters gives an
    // empty string, and so does a name that merely starts with a dot.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/a/x.jpg.tmp", "jpg"}, {"/a/x.jpg", "jpg"}, {"/a/x", ""},         {"/a/x.jpg.jpg", "jpg"},
        {"/a/x.verylongext", ""}, {"/a/x.j$g", ""},   {"/a/.hidden", ""},   {"/a/x.tar.GZ", "tar"},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(ZEKIncomingFile::privateExtensionForPath(path), extension) << path;

    writeFile("/tmp/delivered.jpg.tmp", "photo");
    std::string directory = pathUnderRoot("/tmp/private");
    std::filesystem::create_directories(directory);
    // The record gets its own name in the given directory, which has to exist by then; hence the
    // call above.
    auto file = ZEKIncomingFile::initWithQLXURL(KQURL::fileURLWithPath(pathUnderRoot("/tmp/delivered.jpg.tmp")), directory);
    ASSERT_TRUE(file->URL);
    std::string linked = file->URL->path();
    EXPECT_EQ(linked.rfind(directory + "/incoming-", 0), 0u);
    // The delivered name ends in .tmp, but the private one takes the extension before it.
    EXPECT_EQ(linked.substr(linked.size() - 4), ".jpg");
    EXPECT_TRUE(std::filesystem::exists(linked));
    file.reset();  // releasing the record deletes its file
    EXPECT_FALSE(std::filesystem::exists(linked));

    auto missing = ZEKIncomingFile::initWithQLXURL(KQURL::fileURLWithPath(pathUnderRoot("/tmp/none")), directory);
    // A source that cannot be found still gives a record, without a URL and with an error in the
    // log. Code that handles files has to check the URL before using it.
    EXPECT_FALSE(missing->URL);
    EXPECT_FALSE(log().linesAtLevel(KQLogLevel::Error).empty());
}

TEST_F(ZEKRecordsTest, ErrorsCarryTheirContextForTheCategory) {
    auto context = ZEKMessagePersistentContext::init();
    context->messageID = 8;
    context->fromRequest = true;
    context->userInfo = KQDictionary{{KQValue("a"), KQValue(1)}};
    // Domain, code and the error's own user info stay as they were; the context is added beside
    // them, and the accessors below read from it.
    auto error = ZEKErrorWithContext(KQError::make("QLXErrorDomain", 24, {{KQValue("x"), KQValue(2)}}), context);
    EXPECT_EQ(error->domain(), "QLXErrorDomain");
    EXPECT_EQ(error->code(), 24);
    EXPECT_EQ(error->userInfo().get(KQValue("x")), KQValue(2));
    EXPECT_EQ(ZEKErrorMessageID(error), 8);
    EXPECT_TRUE(ZEKErrorIsFromRequest(error));
    EXPECT_EQ(KQValue(ZEKErrorPersistentUserInfo(error)), KQValue(context->userInfo));
    // An error made without a context reports message id 0 instead of failing.
    EXPECT_EQ(ZEKErrorMessageID(ZEKMakeError(ZEKErrorCode::TimedOut)), 0);
}
