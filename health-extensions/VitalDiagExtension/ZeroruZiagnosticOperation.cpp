#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQFileStatus.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/stores/health/daemon/ZREntities.h"

KQDiagnosticAttachmentItemRef ZRDiagnosticAttachmentForFile(const std::string& path, const std::string& displayName) {
    auto item = KQDiagnosticAttachmentItem::attachmentWithPathURL(path);
    item->setShouldCompress(false);
    item->setDisplayName(displayName);
    return item;
}

ZeroruZiagnosticOperation::ZeroruZiagnosticOperation(std::string directory)
    : directory_(std::move(directory)), queue_(KQQueue::serial("com.orvane.rivora.diagnostics.operation")) {}

std::vector<KQDiagnosticAttachmentRef> ZeroruZiagnosticOperation::attachments() const {
    std::vector<KQDiagnosticAttachmentRef> copy;
    queue_->sync([&] { copy = attachments_; });
    return copy;
}

std::optional<std::string> ZeroruZiagnosticOperation::reportContents() const {
    std::optional<std::string> copy;
    queue_->sync([&] { copy = reportContents_; });
    return copy;
}

std::string ZeroruZiagnosticOperation::zeroruZirectoryURL() { return ZRHealthFolderPath(); }

std::string ZeroruZiagnosticOperation::reportFilename() const { return KQFormat("%@.txt", className()); }

void ZeroruZiagnosticOperation::main() {
    log("Running...");
    run();
    queue_->sync([this] {
        if (!reportContents_ || reportContents_->empty()) {
            log("No report");
        } else {
            const std::string name = reportFilename();
            const std::string path = directory_ + "/" + name;
            log("Writing %@...", path);
            KQErrorRef error;
            if (writeOwnerOnlyFile(path, *reportContents_, &error))
                attachments_.push_back(ZRDiagnosticAttachmentForFile(path, name));
            else
                log("ERROR: Failed to write %@: %@", path, error);
        }
        reportContents_ = std::string();
    });
    log("Finished running %@", className());
}

void ZeroruZiagnosticOperation::_appendStringNewLine(const std::string& text, bool newLine) {
    std::string line = newLine ? text + "\n" : text;
    queue_->async([this, line = std::move(line)] {
        if (!reportContents_) reportContents_ = std::string();
        *reportContents_ += line;
    });
}

void ZeroruZiagnosticOperation::appendSeparator() { appendString(std::string(90, '-')); }
void ZeroruZiagnosticOperation::appendStrongSeparator() { appendString(std::string(90, '=')); }

void ZeroruZiagnosticOperation::submitAttachment(KQDiagnosticAttachmentRef attachment) {
    queue_->async([this, attachment = std::move(attachment)] { _queue_submitAttachment(attachment); });
}

void ZeroruZiagnosticOperation::_queue_submitAttachment(KQDiagnosticAttachmentRef attachment) {
    attachments_.push_back(std::move(attachment));
}

void ZeroruZiagnosticOperation::logMessage(const std::string& message) {
    if (auto delegate = delegate_.lock()) delegate->diagnosticOperationLogMessage(*this, message);
}

bool ZeroruZiagnosticOperation::writeOwnerOnlyFile(const std::string& path, const std::string& text, KQErrorRef* error) {
    // The atomic replace keeps the mode of the file it replaces, so the file
    // is made owner-only before any byte of health data reaches it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        const int saved = errno;
        if (fd >= 0) ::close(fd);
        if (error)
            *error = KQError::make("KQPOSIXErrorDomain", saved,
                                   KQDictionary{{KQLocalizedDescriptionKey, std::string(std::strerror(saved))}, {KQFilePathErrorKey, path}});
        return false;
    }
    ::close(fd);
    return KQFileManager::defaultManager()->writeData(KQData(text.begin(), text.end()), path, KQDataWritingAtomic, error);
}

std::shared_ptr<ZRSQLiteDatabase> ZeroruZiagnosticOperation::openReadOnlyDatabaseAtURL(const std::string& path) {
    auto database = ZRSQLiteDatabase::initWithDatabaseURLDelegate(path);
    KQErrorRef error;
    if (database->openForReadingWithError(&error)) return database;
    log("Failed to open database at '%@': %@", path, error);
    database->close();
    return nullptr;
}

bool ZeroruZiagnosticOperation::copyDatabaseFromURLToURL(const std::string& source, const std::string& destination) {
    sqlite3* from = nullptr;
    int rc = sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        log("Could not open original database at '%@'. %s (%d)\n", source, from ? sqlite3_errmsg(from) : sqlite3_errstr(rc), rc);
        sqlite3_close(from);
        return false;
    }
    // The copy is made owner-only before SQLite writes to it; its log files take its mode.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    sqlite3* to = nullptr;
    rc = fd < 0 ? SQLITE_CANTOPEN
                : sqlite3_open_v2(destination.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        log("Could not open destination database at '%@'. %s (%d)\n", destination, to ? sqlite3_errmsg(to) : sqlite3_errstr(rc), rc);
        sqlite3_close(to);
        sqlite3_close(from);
        return false;
    }
    const bool copied = _copyDatabaseToDatabase(from, to);
    sqlite3_close(to);
    sqlite3_close(from);
    return copied;
}

bool ZeroruZiagnosticOperation::_copyDatabaseToDatabase(sqlite3* source, sqlite3* destination) {
    // The online backup stands in for the platform's replace-database file control.
    int rc = SQLITE_ERROR;
    if (sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main")) {
        sqlite3_backup_step(backup, -1);
        rc = sqlite3_backup_finish(backup);
    } else {
        rc = sqlite3_errcode(destination);
    }
    if (rc != SQLITE_OK) {
        log("Could not perform database copy: %s (%d)", sqlite3_errmsg(destination), rc);
        return false;
    }
    rc = sqlite3_exec(destination, "PRAGMA wal_checkpoint(RESTART);", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        log("Could not checkpoint copied SQLite file: %s (%d)", sqlite3_errmsg(destination), rc);
        return false;
    }
    return true;
}

int64_t ZeroruZiagnosticOperation::fileSizeForURL(const std::string& path) {
    auto st = KQStatPath(path);
    return st ? int64_t(st->st_size) : -1;
}

std::optional<KQDate> ZeroruZiagnosticOperation::fileCreationDateForURL(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &sx) == 0) {
        // Where the file system keeps no birth time, the status-change time stands in.
        const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
        return KQDate::dateWithTimeIntervalSinceReferenceDate(absoluteTimeForTimespec({t.tv_sec, long(t.tv_nsec)}));
    }
    {
        log("Failed to get file attributes at path \"%@\": %@", path,
            KQError::make("KQPOSIXErrorDomain", errno, KQDictionary{{KQLocalizedDescriptionKey, std::string(std::strerror(errno))}}));
        return std::nullopt;
    }
}

std::optional<KQDate> ZeroruZiagnosticOperation::fileModificationDateForURL(const std::string& path) {
    KQErrorRef error;
    auto attributes = KQFileManager::defaultManager()->attributesOfItemAtPath(path, &error);
    if (!attributes) {
        log("Failed to get file attributes at path \"%@\": %@", path, error);
        return std::nullopt;
    }
    KQValue date = attributes->get(KQFileModificationDate);
    if (!date.isDate()) return std::nullopt;
    return date.dateValue();
}

std::string ZeroruZiagnosticOperation::stringFromDate(const std::optional<KQDate>& date) {
    if (!date) return "never";
    // One formatter for the process: en_US short date, long time.
    static std::mutex mutex;
    static std::shared_ptr<KQDateFormatter> formatter = [] {
        auto made = KQDateFormatter::init();
        made->setDateFormat("M/d/yy, h:mm:ss a z");
        return made;
    }();
    std::lock_guard lock(mutex);
    return formatter->stringFromDate(*date).value_or("never");
}

double ZeroruZiagnosticOperation::absoluteTimeForTimespec(const struct timespec& time) {
    return double(time.tv_sec - 978307200) + double(time.tv_nsec) / 1e9;
}

std::string ZeroruZiagnosticOperation::prettyPrintFileSize(int64_t bytes) {
    if (bytes < 1024) return KQFormat("%lld bytes", (long long)bytes);
    if (bytes < 1048576) return KQFormat("%0.3lfK (%lld bytes)", double(bytes) / 1024.0, (long long)bytes);
    if (bytes < 1073741824) return KQFormat("%0.3lfM (%lld bytes)", double(bytes) / 1048576.0, (long long)bytes);
    return KQFormat("%0.3lfG (%lld bytes)", double(bytes) / 1073741824.0, (long long)bytes);
}

long ZeroruZiagnosticOperation::getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(
    const std::string& directory, std::optional<KQDate>* earliestModificationDate, int64_t* totalFileSize,
    int64_t* maxFileSize) {
    int err = 0;
    auto entries = KQDirectoryEntriesWithoutHiddenFiles(directory, &err);
    if (!entries) {
        log("Failed to retrieve contents of %@ directory: %@", directory,
            KQError::make("KQPOSIXErrorDomain", err, KQDictionary{{KQLocalizedDescriptionKey, std::string(std::strerror(err))}}));
        return 0;
    }
    if (entries->empty()) {
        log("No files in %@", directory);
        return 0;
    }
    int64_t total = 0, largest = 0;
    std::optional<double> earliest;
    for (const auto& name : *entries) {
        auto st = KQStatPath(directory + "/" + name);
        if (!st) continue;
        total += st->st_size;
        largest = std::max<int64_t>(largest, st->st_size);
        const double modified = absoluteTimeForTimespec(st->st_mtim);
        if (!earliest || modified < *earliest) earliest = modified;
    }
    if (earliestModificationDate)
        *earliestModificationDate =
            earliest ? std::optional<KQDate>(KQDate::dateWithTimeIntervalSinceReferenceDate(*earliest)) : std::nullopt;
    if (totalFileSize) *totalFileSize = total;
    if (maxFileSize) *maxFileSize = largest;
    return long(entries->size());
}
