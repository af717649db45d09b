/*
 * Tests KQZipArchive in both directions: a folder is zipped and unpacked again, and archives with
 * forbidden names, entry types or sizes are refused. craft builds the latter in memory directly
 * with libzip, so they can hold names such as ../escape that no folder on disk would yield. SetUp
 * gives each test a small source tree and an empty target, and a refused archive must leave that
 * target empty.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs/KQZipArchive.h"
#include "platform/fs/tests/KQTempRootFixture.h"

namespace {

// Reads a whole file as text. A missing file gives an empty string, so a comparison with non-empty
// content also proves that the file exists.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Crafted {
    std::string name;
    std::string content;
    // A full Unix mode, file type included, because the type bits are what make an entry a link or
    // a device.
    mode_t mode = S_IFREG | 0644;
};

// An archive written entry by entry, as an attacker would.
KQData craft(const std::vector<Crafted>& entries, zip_int32_t method = ZIP_CM_STORE) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // The archive gives up its reference to the source when it closes. This extra one keeps the
    // buffer alive for reading back, until zip_source_free below.
    zip_source_keep(buffer);
    std::vector<std::string> keep;
    keep.reserve(entries.size());  // the sources point into it until the close
    for (const auto& entry : entries) {
        keep.push_back(entry.content);
        // The final 0 leaves the bytes in the ownership of keep, and libzip reads them only in
        // zip_close. Short strings commonly sit inside the string object, so a reallocation of
        // keep would leave these pointers dangling.
        zip_source_t* source = zip_source_buffer(archive, keep.back().data(), keep.back().size(), 0);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
        zip_set_file_compression(archive, index, method, 9);
        // Unix modes go into the upper 16 bits of the external attributes: S_IFLNK | 0777 is
        // 0xA1FF and is stored as 0xA1FF0000.
        zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(entry.mode) << 16);
    }
    zip_close(archive);
    // The close has written the finished archive into the buffer, which is now opened as a plain
    // source; its size is known only from here on.
    zip_source_open(buffer);
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    KQData data(st.size);
    zip_source_read(buffer, data.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return data;
}

class KQZipArchiveTest : public KQTempRootFixture {
protected:
    void SetUp() override {
        KQTempRootFixture::SetUp();
        source = under("source");
        target = under("target");
        std::filesystem::create_directories(source + "/sub/deeper");
        std::filesystem::create_directories(target);
        std::ofstream(source + "/face.json") << "{}";
        std::ofstream(source + "/sub/deeper/image.png") << "png";
    }
    std::string source, target;
};

TEST_F(KQZipArchiveTest, FolderRoundTripsWithoutItsLinks) {
    ASSERT_EQ(::symlink("/etc/passwd", (source + "/link").c_str()), 0);
    std::string error;
    auto data = KQZipArchive::zippedDataForPath(source, &error);
    ASSERT_TRUE(data) << error;
    ASSERT_TRUE(KQZipArchive::unzipDataToPath(*data, target, {}, &error)) << error;
    EXPECT_EQ(slurp(target + "/face.json"), "{}");
    EXPECT_EQ(slurp(target + "/sub/deeper/image.png"), "png");
    // symlink_status looks at the name itself. A plain exists would follow the link and report
    // false for a dangling one, even if it had been unpacked.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target + "/link")));

    // An empty folder still yields an archive, one that unpacks successfully to nothing.
    std::filesystem::create_directories(under("empty"));
    auto empty = KQZipArchive::zippedDataForPath(under("empty"));
    ASSERT_TRUE(empty);
    std::filesystem::create_directories(under("out"));
    EXPECT_TRUE(KQZipArchive::unzipDataToPath(*empty, under("out"), {}));
    EXPECT_TRUE(std::filesystem::is_empty(under("out")));

    EXPECT_TRUE(KQZipArchive::zipPathToFile(source, under("file.zip"), &error)) << error;
    EXPECT_FALSE(KQZipArchive::zipPathToFile(source, under("file.zip")));  // never overwrites
    EXPECT_FALSE(KQZipArchive::zippedDataForPath(under("missing")));
}

TEST_F(KQZipArchiveTest, HostileArchivesCreateNothingOutside) {
    struct Case {
        const char* what;
        KQData data;
        KQZipLimits limits;
    };
    std::string big(100000, 'a');
    // In the three limit cases one value is too small and the others leave room: three entries
    // against 2, 100000 bytes against 1000, and 100000 equal letters, which deflate shrinks far
    // more than a hundredfold, against 100.
    std::vector<Case> cases = {
        {"parent", craft({{"../escape", "x"}}), {}},
        {"nested parent", craft({{"a/../../escape", "x"}}), {}},
        {"absolute", craft({{"/tmp/escape", "x"}}), {}},
        {"link", craft({{"link", "/etc/passwd", S_IFLNK | 0777}}), {}},
        {"device", craft({{"dev", "", S_IFCHR | 0644}}), {}},
        {"entries", craft({{"a", "1"}, {"b", "2"}, {"c", "3"}}), {2, 1 << 20, 1000}},
        {"total", craft({{"a", big}}), {10, 1000, 1000}},
        {"ratio", craft({{"a", big}}, ZIP_CM_DEFLATE), {10, 1 << 20, 100}},
        {"not a zip", KQData{'n', 'o', 'p', 'e'}, {}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(KQZipArchive::unzipDataToPath(c.data, target, c.limits, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // All cases share this target, so a file left by one would also fail the ones after it.
        EXPECT_TRUE(std::filesystem::is_empty(target)) << c.what;
    }
    // Seen from target, ../escape and a/../../escape both lead to this place.
    EXPECT_FALSE(std::filesystem::exists(root() + "/escape"));
    // Within the limits the same shapes extract; "./" parts are normalised away.
    EXPECT_TRUE(KQZipArchive::unzipDataToPath(craft({{"./a//b", "x"}, {"c", big}}, ZIP_CM_DEFLATE), target, {}));
    // The name ./a//b loses its dot and its empty part and becomes a/b. The default limits also
    // let through the deflated letters that a ratio of 100 refused.
    EXPECT_EQ(slurp(target + "/a/b"), "x");
}

}  // namespace
