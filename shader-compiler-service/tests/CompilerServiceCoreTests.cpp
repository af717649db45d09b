/*
 * Checks the compile path from a peer connection to its reply, mostly against a scriptable
 * compiler library instead of the real one. The fixture installs a loader that counts its calls
 * and hands out whatever `library` points at, then listens under the service name. `ask` sends one
 * request, runs the scheduler until quiet and returns the recorded answer, while the fake's call
 * records show what reached the compiler. The service loads its library once, so a test that swaps
 * `library` or the loader has to do so before its first request. Tests that loop over cases reset
 * the fake between them when they count builds per case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/launch/KQQIPCMain.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/QRVFakeCompiler.h"
#include "shader-compiler-service/CompilerServiceCore.h"

namespace {

// The initialisers follow the member order of ShaderCompilerLibrary. The handle stays null because
// no library file is opened.
ShaderCompilerLibrary* fakeLibrary() {
    static ShaderCompilerLibrary library{nullptr,
                                         &QRVFakeCompiler::create,
                                         &QRVFakeCompiler::destroy,
                                         &QRVFakeCompiler::build,
                                         &QRVFakeCompiler::logBuild,
                                         &QRVFakeCompiler::releaseReply};
    return &library;
}

class CompilerServiceCoreTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        QRVFakeCompiler::reset();
        loads = 0;
        // The loader reads `library` when it is called, not when it is installed, so a test body
        // can still point it at another table before the first request.
        ShaderCompilerTesting::setLibraryLoader([this] {
            ++loads;
            return library;
        });
        listener = KQQIPCServePeerConnections(kShaderCompilerServiceName, handleShaderConnection);
    }
    void TearDown() override {
        listener->cancel();
        KQTestEnvironment::TearDown();
    }

    // By default the client holds the entitlement the service asks for when no preference is set;
    // pass another dictionary to test refusal.
    std::shared_ptr<KQQIPCPeerConnection> client(KQDictionary entitlements = {{kShaderCompilerDefaultClientEntitlement, true}}) {
        auto connection = KQQIPCTesting::peerConnectAs(
            kShaderCompilerServiceName, KQPeerIdentity::withBundleIdentifier("com.orvane.GameApp", entitlements));
        connection->setEventHandler([](const KQQIPCPeerEvent&) {});
        connection->resume();
        return connection;
    }
    // Sends and records the answer (a reply, or the error event) once it comes.
    void send(const std::shared_ptr<KQQIPCPeerConnection>& connection, KQDictionary request) {
        connection->sendWithReply(KQQIPCDictionary(std::move(request)), nullptr,
                                  [this](const KQQIPCPeerEvent& event) { answers.push_back(event); });
    }
    // Clears earlier answers first, so the count of one covers this request alone. Without a
    // connection it opens a fresh entitled client.
    KQQIPCPeerEvent ask(KQDictionary request, std::shared_ptr<KQQIPCPeerConnection> connection = nullptr) {
        answers.clear();
        send(connection ? connection : client(), std::move(request));
        runUntilQuiet(600);
        EXPECT_EQ(answers.size(), 1u);
        // EXPECT_EQ lets the test go on after a mismatch, and `back()` on an empty vector is
        // undefined, so a missing answer becomes a default event.
        return answers.empty() ? KQQIPCPeerEvent{} : answers.back();
    }

    ShaderCompilerLibrary* library = fakeLibrary();
    int loads = 0;
    std::shared_ptr<KQQIPCPeerListener> listener;
    std::vector<KQQIPCPeerEvent> answers;
};

TEST_F(CompilerServiceCoreTest, FirstRequestMakesTheOneCompilerWithItsOptionsAndLow32BitArchitecture) {
    auto connection = client();
    // The architecture is sent as 64 bits and cut to its low 32: 0x500000042 becomes 0x42.
    ask({{"compiler_options", KQData{1, 2}}, {"architecture", uint64_t(0x500000042)}, {"bitcode", KQData{9}}},
        connection);
    // A second client with other options and architecture 3 changes nothing, since the compiler
    // already exists. Its build still runs with 0x42.
    ask({{"compiler_options", KQData{7}}, {"architecture", uint64_t(3)}, {"state", KQData{5}}}, client());

    auto creates = QRVFakeCompiler::createCalls();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].options, (KQData{1, 2}));
    EXPECT_EQ(creates[0].architecture, 0x42u);
    auto builds = QRVFakeCompiler::buildCalls();
    ASSERT_EQ(builds.size(), 2u);
    for (const auto& b : builds) {
        EXPECT_EQ(b.architecture, 0x42u);
        EXPECT_NE(b.compiler, 0u);
    }
    // A key missing from the request reaches the compiler as empty data: the first request has no
    // state, the second no bitcode.
    EXPECT_EQ(builds[0].bitcode, KQData{9});
    EXPECT_TRUE(builds[0].state.empty());
    EXPECT_EQ(builds[1].state, KQData{5});
    EXPECT_TRUE(builds[1].bitcode.empty());
    EXPECT_EQ(loads, 1);  // opened and resolved once per process
}

TEST_F(CompilerServiceCoreTest, TheReplyCarriesTheBuildResultAndACopyOfItsBuffer) {
    struct Case {
        const char* name;
        bool fails;
        std::optional<KQData> buffer;
        std::optional<std::string> logName;
        bool hasReply;
        // Expected calls to the library's release function: one when a plain build returned a
        // buffer, none when there was no buffer or the build went to a log.
        int releases;
    };
    // A failed build still returns its buffer, so diagnostics reach the client beside error =
    // true. The log build has a buffer scripted as well, yet its answer carries no reply.
    const Case cases[] = {
        {"buffer", false, KQData{0x03, 0x02, 0x23, 0x07}, std::nullopt, true, 1},
        {"no buffer", false, std::nullopt, std::nullopt, false, 0},
        {"failure with diagnostics", true, KQData{'b', 'a', 'd'}, std::nullopt, true, 1},
        {"log build", false, KQData{1}, std::string("build.log"), false, 0},
    };
    for (const Case& c : cases) {
        // Drops the previous case's build and release records, since the counts below are per
        // case.
        QRVFakeCompiler::reset();
        QRVFakeCompiler::setBuildFails(c.fails);
        QRVFakeCompiler::setReply(c.buffer);
        KQDictionary request{{"bitcode", KQData{1}}};
        if (c.logName) request.set("log_file_name", *c.logName);
        KQQIPCPeerEvent answer = ask(request);
        ASSERT_TRUE(answer.isMessage()) << c.name;
        EXPECT_EQ(answer.message.get("error"), KQValue(c.fails)) << c.name;
        // Compares "is nil" with "should have no reply", so a reply that is present but unexpected
        // fails too.
        EXPECT_EQ(answer.message.get("reply").isNil(), !c.hasReply) << c.name;
        if (c.hasReply) {
            EXPECT_EQ(answer.message.getData("reply"), *c.buffer) << c.name;
        }
        EXPECT_EQ(QRVFakeCompiler::releaseCount(), c.releases) << c.name;
        ASSERT_EQ(QRVFakeCompiler::buildCalls().size(), 1u) << c.name;
        // Both sides are optionals, so a plain build must have recorded no log name at all, not an
        // empty one.
        EXPECT_EQ(QRVFakeCompiler::buildCalls()[0].logFileName, c.logName) << c.name;
    }
}

TEST_F(CompilerServiceCoreTest, LogFileNamesThatAreNotPlainAreRefusedWithoutABuild) {
    // Covers a parent path, a subdirectory, a bare "..", an empty name, one of 256 characters and
    // a value that is not a string.
    for (const KQValue& name : {KQValue("../x.log"), KQValue("logs/x.log"), KQValue(".."), KQValue(""),
                                KQValue(std::string(256, 'a')), KQValue(int64_t(7))}) {
        KQQIPCPeerEvent answer = ask({{"bitcode", KQData{1}}, {"log_file_name", name}});
        ASSERT_TRUE(answer.isMessage());
        EXPECT_EQ(answer.message.get("error"), KQValue(true));
        EXPECT_TRUE(answer.message.get("reply").isNil());
    }
    // Checked once after the loop: nothing resets the fake in between, so this covers the six
    // names together.
    EXPECT_TRUE(QRVFakeCompiler::buildCalls().empty());
}

TEST_F(CompilerServiceCoreTest, BuildsOfAllClientsRunOneAtATimeInArrivalOrder) {
    auto first = client(), second = client();
    ask({}, first);  // both connections are up before the race
    ask({}, second);
    // Forgets the two warm-up builds, so that the count below is exactly the three raced ones.
    QRVFakeCompiler::reset();
    // The stall keeps a build busy while the others wait, which would expose an overlap in
    // maxConcurrentBuilds.
    QRVFakeCompiler::setStallSeconds(5);
    std::vector<std::string> order;
    // All three are sent before the scheduler runs again. The second client's request sits between
    // two of the first's, so grouping by client would give first, third, second and fail.
    for (auto& [connection, name] : {std::pair{first, "first"}, std::pair{second, "second"}, std::pair{first, "third"}})
        connection->sendWithReply(KQQIPCDictionary({{"bitcode", KQDataWithString(name)}}), nullptr,
                                  [&order, name = std::string(name)](const KQQIPCPeerEvent& e) {
                                      if (e.isMessage()) order.push_back(name);
                                  });
    runUntilQuiet(600);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(QRVFakeCompiler::maxConcurrentBuilds(), 1);
    auto builds = QRVFakeCompiler::buildCalls();
    ASSERT_EQ(builds.size(), 3u);
    EXPECT_EQ(builds[1].bitcode, KQDataWithString("second"));
}

TEST_F(CompilerServiceCoreTest, ABuildJustUnderTheWatchdogDisarmsItAndTheNextGetsAFreshDeadline) {
    // One second below the 70 s limit. Three such builds take 207 s together, so a deadline
    // carried over from the first build would expire during the second.
    QRVFakeCompiler::setStallSeconds(69);
    auto connection = client();
    for (int i = 0; i < 3; ++i) {
        KQQIPCPeerEvent answer = ask({{"bitcode", KQData{1}}}, connection);
        EXPECT_TRUE(answer.isMessage()) << i;
    }
    advance(200);  // a disarmed watchdog never fires
    EXPECT_EQ(QRVFakeCompiler::buildCalls().size(), 3u);
}

TEST_F(CompilerServiceCoreTest, ABuildThatReachesTheWatchdogEndsTheProcess) {
    // The threadsafe style runs the test binary anew for the death test instead of continuing in a
    // plain fork, which matters when the parent may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The stall of 71 s passes the 70 s limit by one. The last argument is a pattern matched
    // against what the dying child writes to standard error.
    EXPECT_DEATH(
        {
            QRVFakeCompiler::setStallSeconds(71);
            send(client(), {{"bitcode", KQData{1}}});
            runUntilQuiet(600);
        },
        "crash annotation: Compiler service plugin hung");
}

TEST_F(CompilerServiceCoreTest, ErrorEventsAreIgnoredSilently) {
    auto connection = client();
    // A normal request first brings the service state up and sets the build count to one; its log
    // lines are then cleared so that only the error event could add any.
    ask({{"bitcode", KQData{1}}}, connection);
    log().clear();
    KQQIPCPeerEvent error;
    error.type = KQQIPCPeerEvent::Type::Error;
    // Calls the handler directly, because this checks the handler's own treatment of an error
    // event.
    handleShaderCompileRequest(connection, error);
    runUntilIdle();
    EXPECT_EQ(QRVFakeCompiler::buildCalls().size(), 1u);
    EXPECT_TRUE(log().lines().empty());
}

TEST_F(CompilerServiceCoreTest, OnlyClientsHoldingTheConfiguredEntitlementAreServed) {
    struct Case {
        const char* name;
        std::optional<std::string> setting;
        KQDictionary entitlements;
        bool served;
    };
    // The order matters: a preference written by one case stays for the following ones, so the
    // three that rely on the key being absent come first.
    const Case cases[] = {
        {"default entitlement", std::nullopt, {{kShaderCompilerDefaultClientEntitlement, true}}, true},
        {"none", std::nullopt, {}, false},
        {"false", std::nullopt, {{kShaderCompilerDefaultClientEntitlement, false}}, false},
        {"configured", std::string("com.example.shaders"), {{"com.example.shaders", true}}, true},
        {"empty setting refuses all", std::string(""), {{"", true}, {kShaderCompilerDefaultClientEntitlement, true}},
         false},
    };
    for (const Case& c : cases) {
        QRVFakeCompiler::reset();
        if (c.setting)
            KQPreferences::sharedInstance()->setValueForKey(kShaderCompilerPreferencesDomain,
                                                            kShaderCompilerClientEntitlementKey, *c.setting);
        // Each case opens a new connection while the service state stays up from the first one, so
        // a changed setting has to take effect without another set-up.
        KQQIPCPeerEvent answer = ask({{"bitcode", KQData{1}}}, client(c.entitlements));
        EXPECT_EQ(answer.isMessage(), c.served) << c.name;
        // A refused client must not reach the compiler at all, not merely miss its answer.
        EXPECT_EQ(QRVFakeCompiler::buildCalls().size(), c.served ? 1u : 0u) << c.name;
    }
}

TEST_F(CompilerServiceCoreTest, MissingEntryPointsAnswerErrorsWithoutCalls) {
    static ShaderCompilerLibrary partial{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    library = &partial;
    // The null name takes the plain build path and "x.log" the logging one, so both missing
    // functions are covered.
    for (const char* logName : {static_cast<const char*>(nullptr), "x.log"}) {
        KQDictionary request{{"bitcode", KQData{1}}};
        if (logName) request.set("log_file_name", logName);
        KQQIPCPeerEvent answer = ask(request);
        ASSERT_TRUE(answer.isMessage());
        EXPECT_EQ(answer.message.get("error"), KQValue(true));
        EXPECT_TRUE(answer.message.get("reply").isNil());
    }
    // Set-up has already run, so this returns the existing state; without a create function its
    // compiler stays 0.
    EXPECT_EQ(setUpShaderCompilerState().compiler, 0u);
}

TEST_F(CompilerServiceCoreTest, ALibraryThatCannotBeLoadedIsReportedOnceAndEveryRequestFails) {
    testing::internal::CaptureStderr();
    // Nothing is installed at this path under the test root, so opening it fails.
    auto loaded = loadShaderCompilerLibrary(pathUnderRoot(kShaderCompilerLibraryPath));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    // `rfind` with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(stderrText.rfind("QRV: ERROR: ", 0), 0u) << stderrText;
    EXPECT_NE(stderrText.find("QRVCompilerCore"), std::string::npos) << stderrText;
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1);
    // A failed load still returns an object, with a null handle, so the result can serve as the
    // library below.
    EXPECT_EQ(loaded->handle, nullptr);
    library = loaded.get();
    for (int i = 0; i < 2; ++i) {
        KQQIPCPeerEvent answer = ask({{"bitcode", KQData{1}}});
        ASSERT_TRUE(answer.isMessage());
        EXPECT_EQ(answer.message.get("error"), KQValue(true));
    }
    // The second request does not retry the load.
    EXPECT_EQ(loads, 1);
}

TEST_F(CompilerServiceCoreTest, TheRealLibraryUnderTheRootCompilesTheFixture) {
    const std::string installed = pathUnderRoot(kShaderCompilerLibraryPath);
    std::filesystem::create_directories(std::filesystem::path(installed).parent_path());
    std::filesystem::create_symlink(KQ_TEST_QRV_LIBRARY, installed);
    // An empty loader brings back the default one, so `loads` no longer counts here. The link has
    // to exist before the request triggers the load.
    ShaderCompilerTesting::setLibraryLoader(nullptr);  // the default: the library under the root
    std::ifstream in(KQ_TEST_QRV_BITCODE, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bitcode((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KQQIPCPeerEvent answer = ask({{"bitcode", KQData(bitcode.begin(), bitcode.end())}, {"architecture", uint64_t(0)}});
    ASSERT_TRUE(answer.isMessage());
    EXPECT_EQ(answer.message.get("error"), KQValue(false));
    const KQData spirv = answer.message.getData("reply");
    ASSERT_GE(spirv.size(), 4u);
    uint32_t magic = 0;
    // Copies the bytes out, since the buffer need not be aligned for a 32-bit read; the size check
    // above guarantees four of them.
    std::memcpy(&magic, spirv.data(), 4);
    // The SPIR-V magic number in host byte order; on a little-endian machine its bytes are 03 02
    // 23 07.
    EXPECT_EQ(magic, 0x07230203u);
}

}  // namespace
