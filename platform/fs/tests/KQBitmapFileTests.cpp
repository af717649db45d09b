/*
 * Checks that a bitmap written to a file reads back equal and that damaged data is refused. The
 * fixture points the file root at a temporary folder of its own, so paths such as
 * "/icon.iconbitmap" land there. The test writes, reads back, then feeds altered copies of valid
 * bytes to both the file and the memory reader.
 */
#include "platform/fs/KQBitmapFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/KQRoot.h"

namespace {

class KQBitmapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root = std::filesystem::temp_directory_path() / ("kq-bitmapfile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        KQRoot::setPathForTesting(root.string());
    }
    void TearDown() override {
        KQRoot::setPathForTesting("");
        std::filesystem::remove_all(root);
    }
    static KQBitmap bitmap() {
        KQBitmap b;
        b.width = 3;
        b.height = 2;
        b.scale = 3;
        b.opaque = true;
        // 3 x 2 pixels at 4 bytes each make 24 bytes; the values run from 0 to 161, so no two are
        // alike.
        for (int i = 0; i < 24; ++i) b.pixels.push_back(uint8_t(i * 7));
        return b;
    }
    std::filesystem::path root;
};

}  // namespace

TEST_F(KQBitmapFileTest, RoundTripsAndRefusesWhatIsNoBitmapFile) {
    ASSERT_TRUE(KQBitmapWriteToFile(bitmap(), "/icon.iconbitmap"));
    auto back = KQBitmapReadFromFile("/icon.iconbitmap");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bitmap());
    // Nothing but the file is left behind by the write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);

    auto bytes = KQBitmapFileData(bitmap());
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"header only", {bytes.begin(), bytes.begin() + 32}},
        {"short pixels", {bytes.begin(), bytes.end() - 1}},
        {"long", [&] { auto d = bytes; d.push_back(0); return d; }()},
        {"bad magic", [&] { auto d = bytes; d[0] = 'X'; return d; }()},
        {"zero size", [&] { auto d = bytes; std::fill(d.begin() + 8, d.begin() + 16, 0); return d; }()},
    };
    for (const auto& c : cases) {
        // The unnamed stream closes at the end of the statement, so the bytes are on disk before
        // the read.
        std::ofstream(root / "bad", std::ios::binary).write(reinterpret_cast<const char*>(c.data.data()), c.data.size());
        EXPECT_FALSE(KQBitmapReadFromFile("/bad")) << c.what;
        EXPECT_FALSE(KQBitmapFromFileData(c.data.data(), c.data.size())) << c.what;
    }
    EXPECT_FALSE(KQBitmapReadFromFile("/missing"));
    KQBitmap wrong = bitmap();
    // 23 bytes no longer match 3 x 2 pixels.
    wrong.pixels.pop_back();
    EXPECT_FALSE(KQBitmapWriteToFile(wrong, "/wrong"));
    EXPECT_FALSE(KQBitmapWriteToFile(KQBitmap{}, "/empty"));
    EXPECT_FALSE(std::filesystem::exists(root / "wrong"));
}
