/*
 * Checks the request that fetches terms pages for a paired watch: which documents it asks for,
 * which headers it adds from the watch's properties, and how the answer is handed back.
 * performRequestWithHandler delivers the parsed page array and performDataRequestWithHandler the
 * raw body; in both, the handler must run once, with either a value or an error. Tests that send a
 * request install a handler for a test URL and point the configuration at it. Both settings
 * outlast a request, so those tests undo them at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/accounts/ZEBOAGenericTermsUIRequest.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/plist/KQJSON.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZEBOAGenericTermsUIRequestTests : public KQTestEnvironment {
protected:
    static std::shared_ptr<VXDevice> watch(KQDictionary properties) { return VXDevice::initWithProperties(properties); }
    // Keeps the order of the request's terms, so comparing the result with a list checks the
    // sequence of documents as well as their names.
    static std::vector<std::string> termNames(const OAGenericTermsUIRequest& request) {
        std::vector<std::string> names;
        for (const auto& entry : request.parameters().get("terms").arrayValue())
            names.push_back(entry.dictionaryValue().get("name").stringValue());
        return names;
    }
};

TEST_F(ZEBOAGenericTermsUIRequestTests, TheWarrantyAddsTheThirdDocumentAndItsHeader) {
    struct Case {
        bool warranty;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{false, {"Brisel", "Privacy"}}, Case{true, {"Brisel", "Privacy", "BriselWarranty"}}}) {
        SCOPED_TRACE(c.warranty);
        auto request = ZEBOAGenericTermsUIRequest::initWithTrovikDeviceShowWarranty(
            watch({{VXDevicePropertyModelNumber, "M1234"}}), c.warranty);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(termNames(*request), c.names);
        EXPECT_EQ(request->parameters().get("format").stringValue(), kOAProtocolGenericTermsUIPathmateMLKey);
        auto url = request->urlRequest();
        ASSERT_TRUE(url);
        const KQDictionary& headers = url->allHTTPHeaderFields;
        EXPECT_TRUE(headers.contains("X-Vyrm-Paired-Client-Info"));
        EXPECT_EQ(headers.get("X-Vyrm-Device-Model").stringValue(), "M1234");
        // Without the warranty the header is left out altogether; it is not sent with a false
        // value.
        EXPECT_EQ(headers.contains("X-Vyrm-Show-Warranty"), c.warranty);
        if (c.warranty) { EXPECT_EQ(headers.get("X-Vyrm-Show-Warranty").stringValue(), "true"); }
    }
}

// The header has the form <product type> <name;version;build> <software>. A property the watch
// lacks is printed in its place, so the positions stay the same for whoever reads the header.
TEST_F(ZEBOAGenericTermsUIRequestTests, ClientInfoKeepsItsThreePartsWithMissingValuesPrintedAsMissing) {
    const std::string full = ZEBOAGenericTermsUIRequest::clientInfoHeaderForDevice(watch({
        {VXDevicePropertyProductType, "BW3,1"},
        {VXDevicePropertySystemName, "Brisel"},
        {VXDevicePropertySystemVersion, "5.0"},
        {VXDevicePropertySystemBuildVersion, "16R100"},
    }));
    // rfind with position 0 can match only at the start, so this is a prefix test. The third part
    // depends on installed bundles and is checked separately.
    EXPECT_EQ(full.rfind("<BW3,1> <Brisel;5.0;16R100> <", 0), 0u) << full;
    // The text for a missing value is taken from the formatter itself, so the expectation follows
    // however it prints an empty value.
    const std::string missing = KQFormat("%@", KQValue());
    const std::string partial = ZEBOAGenericTermsUIRequest::clientInfoHeaderForDevice(watch({{VXDevicePropertySystemName, "Brisel"}}));
    EXPECT_EQ(partial.rfind("<" + missing + "> <Brisel;" + missing + ";" + missing + "> <", 0), 0u) << partial;
    EXPECT_EQ(partial.back(), '>');
    // Three opening brackets show that the missing values did not make a whole part disappear.
    EXPECT_EQ(std::count(partial.begin(), partial.end(), '<'), 3);
}

TEST_F(ZEBOAGenericTermsUIRequestTests, TheSoftwarePartNamesTheAccountKitByItsOwnBundleThenTheApp) {
    // Gives the app an identifier and a version, because the software part names the main bundle
    // in parentheses after the account kit.
    writeFile("/Zizazi.app/Bundle.plist", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                                      "<key>KQBundleIdentifier</key><string>com.orvane.Zizazi</string>\n"
                                                      "<key>KQBundleVersion</key><string>2.0</string>\n</dict>\n</plist>\n"));
    // The main bundle is set for the whole process, which is why the test sets it back to null at
    // its end.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Zizazi.app"));
    // Cuts the header after its last " <". From "<a> <b> <kit/1 (app/2)>" it leaves "kit/1
    // (app/2)>", with the closing bracket kept.
    const auto software = [](const std::string& header) { return header.substr(header.rfind(" <") + 2); };
    const std::string missing = KQFormat("%@", KQValue());
    // The kit's bundle is not installed yet, so its identifier and version are both printed as
    // missing. The same call after the copy must find them, so a failed lookup may not be
    // remembered.
    EXPECT_EQ(software(ZEBOAGenericTermsUIRequest::clientInfoHeaderForDevice(watch({}))),
              missing + "/" + missing + " (com.orvane.Zizazi/2.0)>");
    const std::string installed = KQRoot::resolve(OAAccountKitBundlePath);
    // With the target directory already there, the recursive copy puts the bundle's contents
    // straight into it and not into a nested folder.
    std::filesystem::create_directories(installed);
    std::filesystem::copy(OA_TEST_ACCOUNT_BUNDLE, installed, std::filesystem::copy_options::recursive);
    EXPECT_EQ(software(ZEBOAGenericTermsUIRequest::clientInfoHeaderForDevice(watch({}))),
              "com.orvane.orvaneaccount/1.0 (com.orvane.Zizazi/2.0)>");
    KQBundle::setMainBundle(nullptr);
}

// A line break inside a value would end the header and begin another, so breaks have to be gone
// from both headers that carry watch properties. The length of each value is held to 512
// characters.
TEST_F(ZEBOAGenericTermsUIRequestTests, WatchValuesCannotBreakOutOfTheirHeader) {
    auto device = watch({{VXDevicePropertyProductType, "Watch\r\nX-Evil: 1"},
                         {VXDevicePropertyModelNumber, std::string("M1\n") + std::string(500, 'x')}});
    auto url = ZEBOAGenericTermsUIRequest::initWithTrovikDeviceShowWarranty(device, false)->urlRequest();
    ASSERT_TRUE(url);
    for (const char* name : {"X-Vyrm-Paired-Client-Info", "X-Vyrm-Device-Model"}) {
        const std::string value = url->allHTTPHeaderFields.get(name).stringValue();
        EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << name;
        EXPECT_LE(value.size(), 512u) << name;
    }
    // The line feed is removed and not replaced by a space: "M1\nx..." becomes "M1x...".
    EXPECT_EQ(url->allHTTPHeaderFields.get("X-Vyrm-Device-Model").stringValue().substr(0, 3), "M1x");
    // No model number: no model header.
    auto bare = ZEBOAGenericTermsUIRequest::initWithTrovikDeviceShowWarranty(watch({}), false)->urlRequest();
    EXPECT_FALSE(bare->allHTTPHeaderFields.contains("X-Vyrm-Device-Model"));
}

TEST_F(ZEBOAGenericTermsUIRequestTests, APerformedRequestSendsTheWatchHeadersAndReadsThePages) {
    // A value that cannot be encoded gives empty data, so the lambda always returns a body to put
    // in a reply.
    auto json = [](const KQValue& v) {
        auto data = KQJSON::dataWithValue(v);
        return data ? *data : KQData();
    };
    const KQArray pages{KQDictionary{{"name", "Brisel"}, {"text", "..."}}};
    struct Case {
        const char* name;
        KQURLTestReply reply;
        std::optional<int64_t> code;  // none: the pages come back
    };
    KQURLTestReply ok;
    ok.body = json(KQDictionary{{"pages", pages}});
    // Copied from the good reply, so it still carries readable pages. The expected 503 shows that
    // the status is judged before the body.
    KQURLTestReply failed = ok;
    failed.statusCode = 503;
    KQURLTestReply unreadable;
    // Valid JSON, but an array and not a dictionary with "pages", so the server's success still
    // ends as error code 2.
    unreadable.body = json(KQArray{});
    const std::vector<Case> cases{{"pages", ok, std::nullopt}, {"server error", failed, 503}, {"no pages", unreadable, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests and handlers of the previous pass; without it the check for exactly
        // one sent request would fail from the second case on.
        KQURLSessionTesting::reset();
        OASetGenericTermsURLForTesting("http://terms.example/terms");
        // The handler holds its own copy of the reply, so it does not depend on the loop's
        // reference.
        KQURLSessionTesting::addHandler("POST", "http://terms.example/terms", [reply = c.reply](const KQURLTestRequest&) { return reply; });
        auto request = ZEBOAGenericTermsUIRequest::initWithTrovikDeviceShowWarranty(watch({{VXDevicePropertyModelNumber, "M1"}}), true);
        int answers = 0;
        std::optional<KQArray> got;
        KQErrorRef error;
        // The lambda writes to locals of this pass by reference, so the answer has to arrive in
        // the run below, before they go out of scope. Counting the calls catches a handler that is
        // run twice.
        request->performRequestWithHandler([&](const std::optional<KQArray>& p, const KQErrorRef& e) {
            ++answers;
            got = p;
            error = e;
        });
        runUntilQuiet(5);
        EXPECT_EQ(answers, 1);
        if (c.code) {
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->code(), *c.code);
            EXPECT_FALSE(got);
        } else {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(got, std::optional<KQArray>(pages));
        }
        const auto sent = KQURLSessionTesting::requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].request.allHTTPHeaderFields.get("X-Vyrm-Device-Model").stringValue(), "M1") << "the subclass's headers go out";
        EXPECT_EQ(sent[0].request.allHTTPHeaderFields.get("X-Vyrm-Show-Warranty").stringValue(), "true");
        // Two documents plus the warranty's, since the request was made with the warranty on.
        // Reading the sent body shows that the terms go out as JSON.
        EXPECT_EQ(KQJSON::valueWithData(sent[0].body).dictionaryValue().get("terms").arrayValue().count(), 3u);
    }
    KQURLSessionTesting::reset();
    // Takes back the test URL. The markup test begins by expecting the default one.
    OASetGenericTermsURLForTesting({});
}

TEST_F(ZEBOAGenericTermsUIRequestTests, AHeaderAlreadyThereIsAppendedTo) {
    KQURLRequest request;
    OAAddHTTPHeaderValue(request, "X-A", "one");
    // A second value for the same name is joined to the first with a comma and no space; it does
    // not replace it.
    OAAddHTTPHeaderValue(request, "X-A", "two");
    EXPECT_EQ(request.allHTTPHeaderFields.get("X-A").stringValue(), "one,two");
    // Parameters with a format but no terms make no request object.
    EXPECT_EQ(OAGenericTermsUIRequest::initWithParameters({{"format", "x"}}), nullptr);
}

}  // namespace

// Unlike the page request, this path does not parse the answer: the handler gets the body byte for
// byte. The test stands outside the unnamed namespace but can use its fixture, because both are in
// the same translation unit.
TEST_F(ZEBOAGenericTermsUIRequestTests, AMarkupAnswerComesWholeAndTheEndpointIsTheConfiguredOne) {
    // Has to be read before the loop sets a test URL, which replaces this default.
    EXPECT_EQ(OAURLConfiguration::urlConfiguration()->genericTermsURL(), OAGenericTermsDefaultURL) << "the build's default";
    EXPECT_EQ(OADeviceInfo::clientInfoHeader().rfind("<", 0), 0u);
    struct Case {
        const char* name;
        int64_t status;
        std::string body;
        std::optional<int64_t> code;
    };
    // An empty body is an error even with status 200, and gives the same code 2 as an answer
    // without pages. With status 500 the body "x" is not delivered; the status becomes the code.
    const Case cases[] = {{"markup", 200, "<setupui/>", std::nullopt}, {"empty", 200, "", 2}, {"server error", 500, "x", 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KQURLSessionTesting::reset();
        OASetGenericTermsURLForTesting("http://terms.example/terms");
        EXPECT_EQ(OAURLConfiguration::urlConfiguration()->genericTermsURL(), "http://terms.example/terms");
        KQURLSessionTesting::addHandler("POST", "http://terms.example/terms", [c](const KQURLTestRequest&) {
            KQURLTestReply reply;
            reply.statusCode = c.status;
            reply.body = KQData(c.body.begin(), c.body.end());
            return reply;
        });
        std::optional<KQData> got;
        KQErrorRef error;
        int answers = 0;
        ZEBOAGenericTermsUIRequest::initWithTrovikDeviceShowWarranty(watch({}), false)
            ->performDataRequestWithHandler([&](const std::optional<KQData>& d, const KQErrorRef& e) {
                ++answers;
                got = d;
                error = e;
            });
        runUntilQuiet(5);
        EXPECT_EQ(answers, 1);
        if (c.code) {
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->code(), *c.code);
            EXPECT_FALSE(got);
        } else {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(got, std::optional<KQData>(KQData(c.body.begin(), c.body.end())));
        }
    }
    KQURLSessionTesting::reset();
    OASetGenericTermsURLForTesting({});
}
