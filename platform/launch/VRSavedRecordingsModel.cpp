/*
 * Imports an audio file by copying it under a fresh name into the recordings folder, then
 * rewriting the whole list with one more entry. The model keeps no list in memory: each import
 * reads the stored one again, so the disk holds the only state. Work runs on a serial queue made
 * per model, and one mutex for the process covers choosing the name, copying and rewriting. The
 * completion runs on that queue too.
 */
#include "platform/launch/VRSavedRecordingsModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(VRSavedRecordingsModel)

namespace {

constexpr const char kDomain[] = "VRSavedRecordingsModelErrorDomain";

// Code 1 means the source cannot be used; code 2 means the folder, the copy or the list could not
// be written.
KQErrorRef failure(int64_t code, const std::string& reason) {
    return KQError::make(kDomain, code, {{KQLocalizedDescriptionKey, reason}});
}

// Shared by all models in the process, because each model's queue orders only its own imports.
// Without it two models could read the same list and the later write would lose the other's entry.
std::mutex& listMutex() {
    static std::mutex m;
    return m;
}

std::string directory() { return KQRoot::resolve(VRRecordingsDirectory); }

// Copies a regular source file into a new file; none on success.
KQErrorRef copyFile(const std::string& from, const std::string& to) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return failure(1, "the recording's source cannot be opened");
    struct stat st {};
    // The check uses the open descriptor, so it describes the very file that is read below, even
    // if the path is replaced meanwhile.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failure(1, "the recording's source is no regular file");
    }
    // O_EXCL fails on a name already in use, so an earlier recording is never overwritten.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return failure(2, "the recording cannot be created");
    }
    char buffer[64 * 1024];
    bool ok = true;
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A read of 0 is the end of the file and a success; a negative one is an error.
            ok = n == 0;
            break;
        }
        // A write may take fewer bytes than asked: if 40000 of 65536 go out, the next round writes
        // the remaining 25536 from offset 40000.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    // The data is flushed before the caller adds the file to the list.
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    ::close(out);
    if (!ok) {
        ::unlink(to.c_str());
        return failure(2, "the recording cannot be written");
    }
    return nullptr;
}

}  // namespace

// Finds the importer class by name at run time. The result is null when the class is unknown,
// cannot be created, or makes an object that is no KQRecordingsImporting.
std::shared_ptr<KQRecordingsImporting> KQRecordingsImporterNamed(const std::string& className) {
    const KQClass* cls = KQClass::named(className);
    if (!cls || !cls->canCreate()) return nullptr;
    auto made = cls->create();
    auto importer = std::dynamic_pointer_cast<KQRecordingsImporting>(made);
    return importer;
}

std::shared_ptr<VRSavedRecordingsModel> VRSavedRecordingsModel::init() {
    auto model = std::shared_ptr<VRSavedRecordingsModel>(new VRSavedRecordingsModel());
    return model;
}

void VRSavedRecordingsModel::importRecordingWithSourceAudioURLNameDateCompletionHandler(const KQURL& source,
                                                                                       const std::string& name, KQDate date,
                                                                                       Completion completion) {
    if (!queue_) queue_ = KQQueue::serial("com.kq.launch.recordings-import");
    // The block holds the model, so it lives until the import has ended even if the caller lets go
    // of it.
    auto keep = std::static_pointer_cast<VRSavedRecordingsModel>(shared_from_this());
    queue_->async([keep, source, name, date, completion = std::move(completion)] {
        auto done = [&](KQErrorRef error) {
            if (completion) completion(!error, error);
        };
        if (!source.isFileURL()) return done(failure(1, "the recording's source is no file"));
        std::error_code ec;
        // A folder that already exists is no error here.
        std::filesystem::create_directories(directory(), ec);
        if (ec) return done(failure(2, "the recordings folder cannot be made"));
        std::string extension = std::filesystem::path(source.path()).extension().string();
        std::lock_guard lock(listMutex());
        std::vector<VRSavedRecording> list = savedRecordings();
        std::string file;
        // Numbering starts after the list's length and skips names in use: with three entries and
        // a "Recording 4" of the same extension on disk, the new file is number 5. symlink_status
        // makes a dangling link count as in use too.
        for (size_t n = list.size() + 1;; ++n) {
            file = "Recording " + std::to_string(n) + extension;
            if (!std::filesystem::exists(std::filesystem::symlink_status(directory() + "/" + file))) break;
        }
        if (auto error = copyFile(source.path(), directory() + "/" + file)) return done(error);
        list.push_back({name, date, file});
        KQArray entries;
        for (const auto& r : list)
            entries.add(KQValue(KQDictionary{{KQValue("name"), KQValue(r.name)},
                                                   {KQValue("date"), KQValue(r.date.timeIntervalSinceReferenceDate())},
                                                   {KQValue("file"), KQValue(r.file)}}));
        // When the list cannot be written the copy is removed again, so no file is left without an
        // entry.
        if (!KQPlist::write(KQValue(entries), directory() + "/Recordings.plist", KQPlistFormat::XML)) {
            ::unlink((directory() + "/" + file).c_str());
            return done(failure(2, "the recordings list cannot be written"));
        }
        done(nullptr);
    });
}

// Takes no lock, because the import calls it while holding listMutex, which one thread cannot lock
// twice. A stored value that is no array gives an empty list.
std::vector<VRSavedRecording> VRSavedRecordingsModel::savedRecordings() {
    std::vector<VRSavedRecording> list;
    KQValue stored = KQPlist::read(directory() + "/Recordings.plist");
    if (!stored.isArray()) return list;
    for (const auto& entry : stored.arrayValue()) {
        const KQDictionary& d = entry.dictionaryValue();
        list.push_back({d.get("name").stringValue(), KQDate(d.get("date").doubleValue()), d.get("file").stringValue()});
    }
    return list;
}
