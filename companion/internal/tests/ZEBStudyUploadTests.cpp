#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/internal/KQURLRequest+S3.h"
#include "platform/fs/KQGzip.h"
#include "platform/fs/KQRoot.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQHMAC.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

KQData bytes(const std::string& s) { return KQData(s.begin(), s.end()); }

KQData gunzip(const KQData& in) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 31), Z_OK);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    KQData out(1 << 20);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

class ZEBStudyUploadTests : public KQTestEnvironment {
protected:
    void writeDetail(KQDictionary detail) {
        const std::string bundle = KQRoot::resolve(ZEBInternalUserStudyBundlePath);
        std::filesystem::create_directories(bundle);
        ASSERT_TRUE(KQPlist::write(KQValue(detail), bundle + "/SparwellDetail.plist"));
    }
    KQDictionary detail() {
        return {{"path", "/var/study/scan.mp4"},
                {"URLString", "https://store.example/prefix"},
                {"bucketName", "studies"},
                {"keyIdentifier", "AKID"},
                {"userName", "s3cr3t-key"}};
    }
};

TEST_F(ZEBStudyUploadTests, PreambleCarriesTheRecordLengthPaddedToAHundredBytes) {
    for (size_t n : {size_t(7), size_t(250)}) {
        const KQData head = ZEBInternalUserStudyAssetManager::payloadHead(KQData(n, 0xAB));
        ASSERT_EQ(head.size(), 100 + n);
        const std::string digits = std::to_string(n);
        EXPECT_EQ(std::string(head.begin(), head.begin() + digits.size()), digits);
        EXPECT_TRUE(std::all_of(head.begin() + digits.size(), head.begin() + 100, [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(head[100], 0xAB);
    }
}

TEST_F(ZEBStudyUploadTests, SignedHeadersMatchTheirStringToSign) {
    // The published HMAC-SHA1 test vector.
    auto mac = KQHMACSHA1(bytes("Jefe"), bytes("what do ya want for nothing?"));
    ASSERT_TRUE(mac);
    EXPECT_EQ(KQCrypto::base64Encode(*mac), "7/zfauXrL6LSdBbV8YTfnCWafHk=");

    auto content = S3Content::initWithContentFilenameBucketGzip(bytes(std::string(3000, 'q')), "KEY", "bucket", true);
    KQURLRequest request;
    KQData body;
    const KQDate date = KQDate::now();
    S3::s3_setS3HeadersWithContentAccessConfig(request, body, *content,
                                               *S3AccessConfig::initWithAWSAccessKeyIDAWSSecretAccessKey("AKID", "secret"),
                                               date);
    EXPECT_EQ(request.HTTPMethod, "PUT");
    EXPECT_EQ(gunzip(body), content->content());
    const KQDictionary& h = request.allHTTPHeaderFields;
    EXPECT_EQ(h.get("Content-Type").stringValue(), "application/zlib");
    EXPECT_EQ(h.get("Content-Length").stringValue(), std::to_string(body.size()));
    const std::string dateText = h.get("Date").stringValue();
    EXPECT_EQ(dateText, S3::_formatHTTPDate(date));
    EXPECT_NE(dateText.find(" GMT"), std::string::npos) << dateText;
    const std::string toSign = "PUT\n\napplication/zlib\n" + dateText + "\n/bucket/KEY";
    EXPECT_EQ(S3::AWSStringToSignWithHTTPVerbContentMD5ContentTypeDateCanonicalizedResource(
                  "PUT", "ignored", "application/zlib", dateText, "/bucket/KEY"),
              toSign);
    EXPECT_EQ(h.get("Authorization").stringValue(),
              "AWS AKID:" + KQCrypto::base64Encode(*KQHMACSHA1(bytes("secret"), bytes(toSign))));

    // The cache follows the content.
    content->setContent(bytes("new"));
    EXPECT_EQ(gunzip(*content->gzipContent()), bytes("new"));

    struct Case {
        const char* name;
        bool gzip, failStart;
    };
    for (const Case& c : {Case{"gzip off", false, false}, Case{"compressor cannot start", true, true}}) {
        auto raw = S3Content::initWithContentFilenameBucketGzip(bytes("plain"), "K", "b", c.gzip);
        if (c.failStart) KQGzipFailNextStartForTesting();
        KQURLRequest r;
        KQData sent;
        S3::s3_setS3HeadersWithContentAccessConfig(r, sent, *raw, *S3AccessConfig::initWithAWSAccessKeyIDAWSSecretAccessKey("A", "S"),
                                                   date);
        EXPECT_EQ(sent, bytes("plain")) << c.name;
        EXPECT_EQ(r.allHTTPHeaderFields.get("Content-Type").stringValue(), "text/plain") << c.name;
    }
}

TEST_F(ZEBStudyUploadTests, UploadPutsToBucketAndKeyAndSucceedsOnlyOn2xx) {
    // A loopback server (plain http is allowed to this machine only).
    KQDictionary d = detail();
    d.set("URLString", "http://127.0.0.1:8080/prefix");
    writeDetail(d);
    struct Case {
        int64_t status;
        bool success;
    };
    for (const Case& c : {Case{200, true}, Case{204, true}, Case{403, false}, Case{500, false}}) {
        KQURLSessionTesting::reset();
        KQURLSessionTesting::addHandler("PUT", "http://127.0.0.1:8080/prefix/studies/", [&](const KQURLTestRequest&) {
            KQURLTestReply reply;
            reply.statusCode = c.status;
            return reply;
        });
        std::optional<bool> success;
        KQErrorRef error;
        ZEBInternalUserStudyAssetManager::init()->uploadDataWithCompletion(bytes("payload"), [&](bool ok, const KQErrorRef& e) {
            success = ok;
            error = e;
        });
        runUntilQuiet(10);
        ASSERT_TRUE(success) << c.status;
        EXPECT_EQ(*success, c.success) << c.status << (error ? error->description() : "");
        if (!c.success) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->userInfo().get("statusCode").integerValue(), c.status);
        }
        const auto requests = KQURLSessionTesting::requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string url = requests[0].request.URL;
        const std::string key = url.substr(std::string("http://127.0.0.1:8080/prefix/studies/").size());
        EXPECT_EQ(key.size(), 36u);
        EXPECT_EQ(key, KQUUID::initWithUUIDString(key)->UUIDString());
        EXPECT_TRUE(std::none_of(key.begin(), key.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) << key;
        EXPECT_EQ(gunzip(requests[0].body), bytes("payload"));
        // The path prefix of the server stays out of the signed resource.
        const KQDictionary& sent = requests[0].request.allHTTPHeaderFields;
        const std::string toSign = "PUT\n\napplication/zlib\n" + sent.get("Date").stringValue() + "\n/studies/" + key;
        EXPECT_EQ(sent.get("Authorization").stringValue(),
                  "AWS AKID:" + KQCrypto::base64Encode(*KQHMACSHA1(bytes("s3cr3t-key"), bytes(toSign))));
    }
}

TEST_F(ZEBStudyUploadTests, UploadRefusesPlainHttpAndAMissingDetail) {
    struct Case {
        const char* name;
        std::string url;
        const char* missing;
        int64_t code;
    };
    for (const Case& c : {Case{"plain http", "http://store.example", nullptr, ZEBUserStudyUploadErrorInsecureURL},
                          Case{"look-alike loopback", "http://localhost.example", nullptr, ZEBUserStudyUploadErrorInsecureURL},
                          Case{"no secret", "https://store.example", "userName", ZEBUserStudyUploadErrorNoDetail}}) {
        KQDictionary d = detail();
        d.set("URLString", c.url);
        if (c.missing) d.remove(c.missing);
        writeDetail(d);
        KQURLSessionTesting::reset();
        std::optional<bool> success;
        KQErrorRef error;
        ZEBInternalUserStudyAssetManager::init()->uploadDataWithCompletion(bytes("p"), [&](bool ok, const KQErrorRef& e) {
            success = ok;
            error = e;
        });
        runUntilQuiet(10);
        ASSERT_TRUE(success && error) << c.name;
        EXPECT_FALSE(*success) << c.name;
        EXPECT_EQ(error->code(), c.code) << c.name;
        EXPECT_TRUE(KQURLSessionTesting::requests().empty()) << c.name;
    }
}

TEST_F(ZEBStudyUploadTests, PayloadJoinsRecordAndVideoOncePerReadingOrFailsWithoutTheVideo) {
    writeDetail(detail());
    for (size_t size : {size_t(2048), size_t(1000)}) {
        KQData video(size);
        for (size_t i = 0; i < size; ++i) video[i] = static_cast<uint8_t>(i * 7);
        writeFile(KQRoot::resolve("/var/study/scan.mp4"), video);
        auto manager = ZEBInternalUserStudyAssetManager::init();
        int calls = 0;
        KQData payload;
        const auto collect = [&](const KQData& p, const KQErrorRef& e) {
            ++calls;
            EXPECT_FALSE(e);
            payload = p;
        };
        manager->requestDataForVideoAssetWithCompletion(collect);
        // While the first reading runs, a second caller is dropped.
        manager->requestDataForVideoAssetWithCompletion([&](const KQData&, const KQErrorRef&) { ADD_FAILURE() << "dropped"; });
        runUntilQuiet(10);
        const KQData head = ZEBInternalUserStudyAssetManager::payloadHead(manager->metadata());
        // Once it has completed, the same manager reads the video again from the start.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(calls, round) << size;
            ASSERT_EQ(payload.size(), head.size() + size) << size;
            EXPECT_EQ(KQData(payload.begin(), payload.begin() + head.size()), head);
            EXPECT_EQ(KQData(payload.begin() + head.size(), payload.end()), video);
            if (round == 1) {
                payload.clear();
                manager->requestDataForVideoAssetWithCompletion(collect);
                runUntilQuiet(10);
            }
        }
    }
    ZEBInternalUserStudyAssetManager::clearVideoFile();
    EXPECT_FALSE(fileExists(KQRoot::resolve("/var/study/scan.mp4")));
    KQErrorRef error;
    int calls = 0;
    ZEBInternalUserStudyAssetManager::init()->requestDataForVideoAssetWithCompletion([&](const KQData&, const KQErrorRef& e) {
        ++calls;
        error = e;
    });
    runUntilQuiet(10);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ZEBUserStudyUploadErrorVideo);
}

}  // namespace
