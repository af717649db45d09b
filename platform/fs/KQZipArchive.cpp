/*
 * Builds zip archives from a file or folder, in memory or on disk, and unpacks archives held in
 * memory, all through libzip. Both writers share addPath, which hands a folder to a recursive
 * walk; the library reads file contents when the archive is closed, so an unreadable file may only
 * show up there. Unpacking makes two passes: the first judges names, types and declared sizes, and
 * the second writes through directory descriptors while counting the bytes that really come out.
 */
#include "platform/fs/KQZipArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string zipError(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

// Adds every regular file and folder below `folder` (links and special
// files are left out) under `prefix`.
bool addTree(zip_t* archive, const std::string& folder, const std::string& prefix, std::string* error, int depth) {
    // Bounds the recursion: the starting folder has depth 0, so a folder 65 levels below it fails
    // the whole archive instead of being left out.
    if (depth > 64) return fail(error, folder + ": too deep");
    DIR* dir = opendir(folder.c_str());
    if (!dir) return fail(error, folder + ": " + std::strerror(errno));
    // Names are gathered and the handle closed before recursing, so a deep tree holds only one
    // directory open at a time. Sorting makes the entry order independent of the file system's.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string path = folder + "/" + name;
        std::string entryName = prefix + name;
        struct stat st{};
        if (lstat(path.c_str(), &st) != 0) return fail(error, path + ": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode)) {
            // Folders get entries of their own, so empty ones survive; zip_dir_add appends the
            // trailing slash itself.
            if (zip_dir_add(archive, entryName.c_str(), ZIP_FL_ENC_UTF_8) < 0) return fail(error, zipError(archive));
            if (!addTree(archive, path, entryName + "/", error, depth + 1)) return false;
        } else if (S_ISREG(st.st_mode)) {
            zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
            if (!source) return fail(error, zipError(archive));
            if (zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
                // libzip takes over the source only when zip_file_add succeeds; until then it must
                // be freed here.
                zip_source_free(source);
                return fail(error, zipError(archive));
            }
        }
    }
    return true;
}

// A link given as `path` itself is an error, unlike links met inside a folder, which are skipped.
bool addPath(zip_t* archive, const std::string& path, std::string* error) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return fail(error, path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return addTree(archive, path, "", error, 0);
    if (!S_ISREG(st.st_mode)) return fail(error, path + ": not a file or folder");
    // "/tmp/a.txt" is stored as "a.txt". Without a slash, npos + 1 wraps to 0 and the whole path
    // is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source) zip_source_free(source);
        return fail(error, zipError(archive));
    }
    return true;
}

// "a/./b//c" -> {"a","b","c"}; nullopt for an absolute name or a "..".
std::optional<std::vector<std::string>> components(const std::string& name) {
    // A backslash, which some zip tools write as a separator, is refused rather than split on.
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    // `start` may equal the size after a trailing slash: "a/" yields "a" and then an empty part,
    // which is dropped. The result can be empty, as for "./", and the caller has to handle that.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Discards rather than closes, since an archive opened for reading has nothing to write back.
struct Closer {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Creates the folders of `parts` below `root`, refusing to pass through anything but a folder.
int openParentFolder(int root, const std::vector<std::string>& parts, size_t count) {
    // The caller owns the returned descriptor. Working on a duplicate leaves `root` open for the
    // next entry, and a `count` of 0 simply returns that duplicate.
    int fd = dup(root);
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        // EEXIST may also mean a file or a link of that name; the openat below refuses both.
        // Opening each level relative to its parent's descriptor keeps links out of every step,
        // not just the last.
        if (mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
            close(fd);
            return -1;
        }
        int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

std::optional<KQData> KQZipArchive::zippedDataForPath(const std::string& path, std::string* error) {
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerror);
    if (!buffer) {
        fail(error, zip_error_strerror(&zerror));
        zip_error_fini(&zerror);
        return std::nullopt;
    }
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerror);
    if (!archive) {
        fail(error, zip_error_strerror(&zerror));
        zip_error_fini(&zerror);
        zip_source_free(buffer);
        return std::nullopt;
    }
    zip_error_fini(&zerror);
    // The opened archive owns the source and drops it on close or discard. This extra reference
    // keeps the buffer readable afterwards, and each later exit must free it once.
    zip_source_keep(buffer);
    if (!addPath(archive, path, error)) {
        zip_discard(archive);
        zip_source_free(buffer);
        return std::nullopt;
    }
    if (zip_close(archive) < 0) {
        fail(error, zipError(archive));
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        zip_source_free(buffer);
        return std::nullopt;
    }
    KQData data;
    zip_stat_t st;
    zip_stat_init(&st);
    // A failed open is tolerated only if the stat filled in something and gave size zero; that
    // case becomes the empty archive below.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        data.resize(st.size);
        zip_int64_t got = st.size ? zip_source_read(buffer, data.data(), st.size) : 0;
        zip_source_close(buffer);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            zip_source_free(buffer);
            fail(error, "could not read the archive back");
            return std::nullopt;
        }
    } else if (st.valid == 0 || st.size != 0) {
        zip_source_free(buffer);
        fail(error, "could not read the archive back");
        return std::nullopt;
    }
    zip_source_free(buffer);
    // An archive of nothing is an empty buffer for the library; it is still an archive.
    if (data.empty()) data = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return data;
}

bool KQZipArchive::zipPathToFile(const std::string& path, const std::string& destination, std::string* error) {
    int code = 0;
    // ZIP_EXCL makes an existing destination an error instead of adding to it. libzip writes the
    // result on close, so discarding after a failed addPath leaves no archive behind.
    zip_t* archive = zip_open(destination.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t zerror;
        zip_error_init_with_code(&zerror, code);
        fail(error, zip_error_strerror(&zerror));
        zip_error_fini(&zerror);
        return false;
    }
    if (!addPath(archive, path, error)) {
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) < 0) {
        fail(error, zipError(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

bool KQZipArchive::unzipDataToPath(const KQData& data, const std::string& destination, const KQZipLimits& limits,
                                   std::string* error) {
    zip_error_t zerror;
    zip_error_init(&zerror);
    // The 0 means the library borrows the bytes without freeing them, so `data` must outlive the
    // archive.
    zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &zerror);
    zip_t* raw = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror) : nullptr;
    if (!raw) {
        fail(error, std::string("not a ZIP archive: ") + zip_error_strerror(&zerror));
        zip_error_fini(&zerror);
        // The source belongs to the archive only after a successful open.
        if (source) zip_source_free(source);
        return false;
    }
    zip_error_fini(&zerror);
    // From here on each return releases the archive, and the source with it.
    std::unique_ptr<zip_t, Closer> archive(raw);
    zip_int64_t count = zip_get_num_entries(raw, 0);
    if (count < 0 || static_cast<uint64_t>(count) > limits.maxEntries) return fail(error, "too many entries");

    // Every entry is judged before anything is written.
    struct Entry {
        zip_uint64_t index;
        std::vector<std::string> parts;
        bool folder;
        zip_uint64_t size;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(raw, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) return fail(error, "unreadable entry");
        std::string name = st.name;
        auto parts = components(name);
        if (!parts) return fail(error, "entry outside the folder: " + name);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        bool folder = !name.empty() && name.back() == '/';
        if (zip_file_get_external_attributes(raw, i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the file mode in the upper 16 bits: 0x41ED0000 gives 040755, a
            // folder. A mode of 0 counts as not recorded. Entries marked for other systems are
            // told apart by the trailing slash alone.
            mode_t mode = attributes >> 16;
            if (S_ISLNK(mode)) return fail(error, "link entry refused: " + name);
            if (mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) return fail(error, "special entry refused: " + name);
            folder = folder || S_ISDIR(mode);
        }
        if (parts->empty()) {
            if (folder) continue;  // "./"
            return fail(error, "entry without a name");
        }
        zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        zip_uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        // The zero test also guards the division, which rounds down: at a limit of 1000, 1000900
        // bytes from 1000 pass and 1001000 do not. An entry that states no size counts as 0 here
        // and is held only by the byte count during writing.
        if (!folder && size > 0 && (packed == 0 || size / packed > limits.maxCompressionRatio)) {
            return fail(error, "compression ratio too high: " + name);
        }
        total += size;
        if (total > limits.maxTotalBytes) return fail(error, "archive too large");
        entries.push_back({static_cast<zip_uint64_t>(i), *parts, folder, size});
    }

    int root = open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) return fail(error, destination + ": " + std::strerror(errno));
    // Counts the bytes actually unpacked across all entries, as declared sizes need not be true.
    uint64_t written = 0;
    bool ok = true;
    for (const auto& entry : entries) {
        // For "a/b/c.txt" the folders a and b are opened and c.txt is created in b; for the folder
        // entry "a/b/" walking both parts is all the work.
        size_t depth = entry.folder ? entry.parts.size() : entry.parts.size() - 1;
        int parent = openParentFolder(root, entry.parts, depth);
        if (parent < 0) {
            ok = fail(error, "cannot make folder for " + entry.parts.back());
            break;
        }
        if (entry.folder) {
            close(parent);
            continue;
        }
        // O_EXCL makes a file already there, or a second entry of the same name, fail the
        // extraction instead of being overwritten. Stored permissions are not applied.
        int fd = openat(parent, entry.parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        close(parent);
        if (fd < 0) {
            ok = fail(error, "cannot create " + entry.parts.back() + ": " + std::strerror(errno));
            break;
        }
        zip_file_t* file = zip_fopen_index(raw, entry.index, 0);
        if (!file) {
            close(fd);
            ok = fail(error, zipError(raw));
            break;
        }
        char buffer[65536];
        zip_int64_t got;
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            written += static_cast<uint64_t>(got);
            if (written > limits.maxTotalBytes || ::write(fd, buffer, static_cast<size_t>(got)) != got) {
                // A passed limit or a short write takes the same path as a read error from
                // zip_fread.
                got = -1;
                break;
            }
        }
        zip_fclose(file);
        close(fd);
        if (got < 0) {
            // Entries already written stay in the folder, as does the part of this one.
            ok = fail(error, "cannot extract " + entry.parts.back());
            break;
        }
    }
    close(root);
    return ok;
}
