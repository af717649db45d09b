/*
 * Converts bitmaps to a header followed by pixels and back, in memory or through a file. Writing
 * builds the bytes with KQBitmapFileData and then replaces the target; reading maps the file and
 * passes it to KQBitmapFromFileData, so both routes share the same checks. Failures come back as
 * an empty vector, false or nullptr, without a reason.
 */
#include "platform/fs/KQBitmapFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/fs/KQRoot.h"

namespace {

constexpr char kMagic[4] = {'K', 'Q', 'B', 'M'};
constexpr uint32_t kFormat = 1;
constexpr uint32_t kOpaqueFlag = 1;

// Copied to and from the file byte for byte, so field order, sizes and native byte order are the
// format itself. The fields add up to 32 bytes with scale at offset 16, which leaves no padding.
struct Header {
    char magic[4];
    uint32_t format;
    uint32_t width;
    uint32_t height;
    double scale;
    uint32_t flags;
    uint32_t reserved;
};
static_assert(sizeof(Header) == 32);

// write may take only part of the data or be interrupted by a signal, so this loops until nothing
// is left. False may leave a partly written file behind.
bool writeAll(int fd, const void* data, size_t size) {
    auto bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> KQBitmapFileData(const KQBitmap& bitmap) {
    // The cast widens the product before it is taken, since width times height can exceed 32 bits.
    if (bitmap.width == 0 || bitmap.height == 0 || bitmap.pixels.size() != size_t(bitmap.width) * bitmap.height * 4)
        return {};
    // Zeroing the header gives reserved a fixed value in the file.
    Header header{};
    std::memcpy(header.magic, kMagic, 4);
    header.format = kFormat;
    header.width = bitmap.width;
    header.height = bitmap.height;
    header.scale = bitmap.scale;
    header.flags = bitmap.opaque ? kOpaqueFlag : 0;
    // A 2 by 3 bitmap has 24 bytes of pixels and so gives 56 bytes in all.
    std::vector<uint8_t> data(sizeof header + bitmap.pixels.size());
    std::memcpy(data.data(), &header, sizeof header);
    std::memcpy(data.data() + sizeof header, bitmap.pixels.data(), bitmap.pixels.size());
    return data;
}

std::shared_ptr<const KQBitmap> KQBitmapFromFileData(const uint8_t* data, size_t size) {
    if (!data || size < sizeof(Header)) return nullptr;
    Header header;
    // Copied out because data need not be aligned for a Header.
    std::memcpy(&header, data, sizeof header);
    uint64_t pixelBytes = uint64_t(header.width) * header.height * 4;
    // The pixel bytes must fill the rest of the input exactly, with nothing missing or trailing.
    // Writing the scale test as a negation also turns away NaN.
    if (std::memcmp(header.magic, kMagic, 4) != 0 || header.format != kFormat || pixelBytes == 0 ||
        pixelBytes != size - sizeof(Header) || !(header.scale > 0))
        return nullptr;
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = header.width;
    bitmap->height = header.height;
    bitmap->scale = header.scale;
    bitmap->opaque = (header.flags & kOpaqueFlag) != 0;
    bitmap->pixels.assign(data + sizeof(Header), data + sizeof(Header) + pixelBytes);
    return bitmap;
}

bool KQBitmapWriteToFile(const KQBitmap& bitmap, const std::string& path, uint32_t) {
    auto data = KQBitmapFileData(bitmap);
    if (data.empty()) return false;
    std::string target = KQRoot::resolve(path);
    std::string temporary = target + ".XXXXXX";
    // mkstemp fills in the X's in place, so the string then holds the real name. It lies beside
    // the target, as rename cannot cross file systems.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = writeAll(fd, data.data(), data.size());
    // close stands on the left so that it runs even after a failed write, and its own failure
    // counts too.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::shared_ptr<const KQBitmap> KQBitmapReadFromFile(const std::string& path, uint32_t) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    int fd = ::open(KQRoot::resolve(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* map = MAP_FAILED;
    size_t size = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) >= sizeof(Header)) {
        size = size_t(info.st_size);
        // The mapping outlives the descriptor, which can therefore be closed straight away.
        map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    // The pixels are copied into the bitmap here, so nothing refers to the mapping once it is
    // removed.
    auto bitmap = KQBitmapFromFileData(static_cast<const uint8_t*>(map), size);
    ::munmap(map, size);
    return bitmap;
}
