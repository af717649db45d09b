/*
 * Runs the built service program under a test host and talks to it as a client would. SetUp writes
 * the launch description and links the real compiler library under the test root, so both are in
 * place when a test calls `startHost`. A test grants its entitlements first, then starts the host,
 * connects and sends requests. Returned modules are judged by an external SPIR-V validator run as
 * a child process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "shader-compiler-service/CompilerServiceCore.h"

namespace {

KQData fixtureBitcode() {
    std::ifstream in(KQ_TEST_QRV_BITCODE, std::ios::binary);
    return KQData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CompilerServiceIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        KQDictionary config{{"Label", kShaderCompilerServiceName},
                            {"Program", KQ_TEST_SERVICE_PATH},
                            {"Services", KQArray{kShaderCompilerServiceName}}};
        ASSERT_TRUE(KQPlist::write(config, root() + "/System/Share/LaunchDaemons/com.orvane.QRVCompilerService.plist",
                                   KQPlistFormat::XML));
        const std::string library = root() + kShaderCompilerLibraryPath;
        std::filesystem::create_directories(std::filesystem::path(library).parent_path());
        std::filesystem::create_symlink(KQ_TEST_QRV_LIBRARY, library);
    }
    // Exit status of spirv-val on the module.
    int validate(const KQData& spirv) {
        const std::string path = root() + "/module.spv";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(spirv.data()), std::streamsize(spirv.size()));
        pid_t pid = ::fork();
        // The child either becomes the validator or leaves through `_exit`, which skips the test
        // process's exit handlers and buffered output. Status 127 marks a failed exec, so a
        // missing validator cannot pass for a valid module.
        if (pid == 0) {
            ::execl(KQ_SPIRV_VAL_PATH, KQ_SPIRV_VAL_PATH, path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A validator killed by a signal has no exit status; -1 keeps that apart from success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(CompilerServiceIntegrationTest, AnEntitledClientGetsSpirvFromTheServiceTheHostStarts) {
    grantEntitlements({{kShaderCompilerDefaultClientEntitlement, true}});
    startHost();
    auto connection = connect(kShaderCompilerServiceName);

    auto compiled = request(connection, {{"bitcode", fixtureBitcode()}, {"architecture", uint64_t(0x00010000)}});
    ASSERT_TRUE(compiled);
    EXPECT_FALSE(compiled->getBool("error"));
    EXPECT_EQ(validate(compiled->getData("reply")), 0);

    // Uses the same connection, so it also shows that the service goes on answering after a
    // successful build.
    auto broken = request(connection, {{"bitcode", KQDataWithString("not bitcode")}});
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->getBool("error"));
    EXPECT_FALSE(broken->getData("reply").empty());  // the translator's diagnostics

    const std::string logs = root() + "/var/log/QRVCompilerService";
    auto logged = request(connection, {{"bitcode", fixtureBitcode()}, {"log_file_name", "shader.log"}});
    ASSERT_TRUE(logged);
    EXPECT_FALSE(logged->getBool("error"));
    EXPECT_TRUE(logged->get("reply").isNil());
    EXPECT_TRUE(std::filesystem::is_regular_file(logs + "/shader.log"));

    // Taken relative to the log directory, this name would land in /var/log/escape.log, which is
    // where the last check looks.
    auto escaping = request(connection, {{"bitcode", fixtureBitcode()}, {"log_file_name", "../escape.log"}});
    ASSERT_TRUE(escaping);
    EXPECT_TRUE(escaping->getBool("error"));
    EXPECT_FALSE(std::filesystem::exists(root() + "/var/log/escape.log"));
}

TEST_F(CompilerServiceIntegrationTest, AClientWithoutTheEntitlementIsRefused) {
    grantEntitlements({{"com.kq.something.else", true}});
    startHost();
    // Starts at zero, so a non-zero value afterwards shows that the request ended in an error and
    // not just without a reply.
    int64_t error = 0;
    auto reply = request(connect(kShaderCompilerServiceName), {{"bitcode", fixtureBitcode()}}, &error);
    EXPECT_FALSE(reply);
    EXPECT_NE(error, 0);
}

}  // namespace
