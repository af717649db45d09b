/*
 * Loads the compiler library at run time and tests it through its exported symbols, as a client
 * would use it. The library is opened once and shared, while each test gets its own compiler
 * handle from SetUp and gives it back in TearDown. Builds go through a helper that copies the
 * reply and releases it, so tests compare plain strings. The tests cover valid modules,
 * diagnostics, log files and the file name rule, which is tested directly without the library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/libs/qrvcompiler/QRVCompilerCore.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

struct Library {
    void* handle = nullptr;
    GPCompilerCreateFunction create = nullptr;
    GPCompilerDeleteFunction destroy = nullptr;
    GPCompilerBuildRequestFunction build = nullptr;
    GPCompilerLogBuildRequestFunction logBuild = nullptr;
    GPCompilerReleaseReplyFunction release = nullptr;
};

// The static initializer runs once for the whole test program, and the library stays loaded. If
// opening it fails, the function pointers stay null and SetUp reports that.
const Library& library() {
    static Library lib = [] {
        Library l;
        l.handle = ::dlopen(KQ_TEST_QRV_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (!l.handle) return l;
        l.create = reinterpret_cast<GPCompilerCreateFunction>(::dlsym(l.handle, "GPCompilerCreate"));
        l.destroy = reinterpret_cast<GPCompilerDeleteFunction>(::dlsym(l.handle, "GPCompilerDelete"));
        l.build = reinterpret_cast<GPCompilerBuildRequestFunction>(::dlsym(l.handle, "GPCompilerBuildRequest"));
        l.logBuild = reinterpret_cast<GPCompilerLogBuildRequestFunction>(::dlsym(l.handle, "GPCompilerLogBuildRequest"));
        l.release = reinterpret_cast<GPCompilerReleaseReplyFunction>(::dlsym(l.handle, "GPCompilerReleaseReply"));
        return l;
    }();
    return lib;
}

// A fixture that cannot be read gives an empty string, which is why the first test asserts that it
// is not empty.
std::string fixtureBitcode() {
    std::ifstream in(KQ_TEST_QRV_BITCODE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class QRVCompilerCoreTest : public KQTestEnvironment {
protected:
    // The base environment is set up first and torn down last, so the compiler lives entirely
    // inside it.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        const Library& l = library();
        // One missing symbol is enough to stop the test here, before a null function pointer can
        // be called.
        ASSERT_TRUE(l.handle && l.create && l.destroy && l.build && l.logBuild && l.release) << ::dlerror();
        compiler = l.create(nullptr, 0, 0);
        ASSERT_NE(compiler, 0u);
    }
    void TearDown() override {
        library().destroy(compiler);
        KQTestEnvironment::TearDown();
    }
    struct Result {
        bool failed;
        std::string reply;
    };
    Result build(const std::string& bitcode, uint32_t architecture) {
        const void* reply = nullptr;
        size_t length = 0;
        bool failed = library().build(compiler, nullptr, 0, bitcode.data(), bitcode.size(), architecture, &reply, &length);
        // The bytes are copied before the release below, which frees the buffer that reply points
        // to. A null reply becomes an empty string.
        Result r{failed, reply ? std::string(static_cast<const char*>(reply), length) : std::string()};
        library().release(compiler);
        return r;
    }
    uint64_t compiler = 0;
};

TEST_F(QRVCompilerCoreTest, BitcodeBecomesValidSpirvForEachKnownVersion) {
    const std::string bitcode = fixtureBitcode();
    ASSERT_FALSE(bitcode.empty());
    // Covers the translator's own choice, then versions 1.0 and 1.4, the two ends of the accepted
    // range.
    for (uint32_t architecture : {0u, 0x00010000u, 0x00010400u}) {
        Result r = build(bitcode, architecture);
        ASSERT_FALSE(r.failed) << std::hex << architecture << ": " << r.reply;
        // A SPIR-V header is five 32-bit words, so a shorter reply cannot be a module.
        ASSERT_GE(r.reply.size(), 20u);
        uint32_t magic = 0, version = 0;
        // memcpy reads the words without assuming that the string's bytes are aligned for
        // uint32_t.
        std::memcpy(&magic, r.reply.data(), 4);
        std::memcpy(&version, r.reply.data() + 4, 4);
        EXPECT_EQ(magic, 0x07230203u);
        if (architecture != 0) {
            // The requested version is an upper limit, not an exact target: a request for
            // 0x00010400 may give a module marked 0x00010000. With 0 there is no limit to compare
            // against.
            EXPECT_LE(version, architecture);
        }
    }
    // The work folders are gone after each build.
    for (const auto& entry : std::filesystem::directory_iterator(pathUnderRoot("/tmp")))
        EXPECT_EQ(entry.path().filename().string().rfind("QRVCompiler.", 0), std::string::npos) << entry.path();
}

TEST_F(QRVCompilerCoreTest, BrokenInputOrUnknownArchitectureFailsWithDiagnostics) {
    struct Case {
        const char* name;
        std::string bitcode;
        uint32_t architecture;
        const char* diagnostic;
    };
    // The first two cases fail in the external tools, whose wording is not fixed here. The last
    // two are refused by the library's own version check, even with good bitcode, so their text
    // can be checked.
    for (const Case& c : {Case{"garbage", "not bitcode", 0, ""}, Case{"empty", "", 0, ""},
                          Case{"future version", fixtureBitcode(), 0x00020000, "unsupported architecture 0x00020000"},
                          Case{"odd word", fixtureBitcode(), 0x00010001, "unsupported architecture"}}) {
        Result r = build(c.bitcode, c.architecture);
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_FALSE(r.reply.empty()) << c.name;
        EXPECT_NE(r.reply.find(c.diagnostic), std::string::npos) << c.name << ": " << r.reply;
    }
}

TEST_F(QRVCompilerCoreTest, LogBuildsWriteOnlyPlainNamesInTheLogFolder) {
    const std::string bitcode = fixtureBitcode();
    const std::string folder = pathUnderRoot(KQ_QRV_LOG_DIRECTORY);
    EXPECT_FALSE(library().logBuild(compiler, nullptr, 0, bitcode.data(), bitcode.size(), 0, "good.log"));
    EXPECT_NE(readFile(folder + "/good.log").value_or("").find("built"), std::string::npos);
    // A failed build returns true but still writes its log, with the diagnostics followed by
    // "build failed".
    EXPECT_TRUE(library().logBuild(compiler, nullptr, 0, "bad", 3, 0, "bad.log"));
    EXPECT_NE(readFile(folder + "/bad.log").value_or("").find("build failed"), std::string::npos);

    // The bitcode is good, so each failure here comes from the name.
    for (const char* name : {"../escape.log", "a/b.log", "..", ".", ""}) {
        EXPECT_TRUE(library().logBuild(compiler, nullptr, 0, bitcode.data(), bitcode.size(), 0, name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(pathUnderRoot("/var/log/escape.log")));
    // A link planted in the folder is not followed.
    std::filesystem::create_symlink(pathUnderRoot("/target.txt"), folder + "/planted.log");
    EXPECT_TRUE(library().logBuild(compiler, nullptr, 0, bitcode.data(), bitcode.size(), 0, "planted.log"));
    EXPECT_FALSE(std::filesystem::exists(pathUnderRoot("/target.txt")));
}

TEST(QRVLogFileName, OnlyPlainBoundedNamesPass) {
    EXPECT_TRUE(QRVIsPlainLogFileName("build.log"));
    // 255 bytes is the longest accepted name; the last check tries 256.
    EXPECT_TRUE(QRVIsPlainLogFileName(std::string(255, 'a')));
    // The explicit length of 3 keeps the NUL inside the view. Built from the bare literal, the
    // view would stop at "a", which is an acceptable name.
    for (std::string_view bad : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                 std::string_view("a/b"), std::string_view("/abs"), std::string_view("a\0b", 3)})
        EXPECT_FALSE(QRVIsPlainLogFileName(bad)) << bad;
    EXPECT_FALSE(QRVIsPlainLogFileName(std::string(256, 'a')));
}

}  // namespace
