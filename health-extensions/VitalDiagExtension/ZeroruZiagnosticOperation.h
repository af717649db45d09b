#pragma once

// The common base of the diagnostic operations: a report text built on the
// operation's private serial queue and written to "<reportFilename>" in the
// attachment folder when `run` is done, attachments in submission order,
// log lines handed to the delegate, and the file and database helpers.

#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/diagcollector/KQDiagnosticExtension.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabase.h"

class ZeroruZiagnosticOperation;

class ZeroruZiagnosticOperationDelegate {
public:
    virtual ~ZeroruZiagnosticOperationDelegate() = default;
    virtual void diagnosticOperationLogMessage(ZeroruZiagnosticOperation& operation, const std::string& message) = 0;
};

class ZeroruZiagnosticOperation : public KQOperation {
    KQ_CLASS(ZeroruZiagnosticOperation, KQOperation)

public:
    template <class T = ZeroruZiagnosticOperation>
    static std::shared_ptr<T> operationWithAttachmentDirectoryURL(std::string directory) {
        return std::shared_ptr<T>(new T(std::move(directory)));
    }

    // A copy, read on the operation's queue.
    std::vector<KQDiagnosticAttachmentRef> attachments() const;
    // "/var/owner/Library/Rivora" under the state root.
    static std::string zeroruZirectoryURL();
    // "<class name>.txt" unless a subclass names its own.
    virtual std::string reportFilename() const;
    void main() override;
    // Fills the report; the base does nothing.
    virtual void run() {}

    void appendString(const std::string& text) { _appendStringNewLine(text, true); }
    template <class... Args>
    void appendFormat(std::string_view format, const Args&... args) {
        appendString(KQFormat(format, args...));
    }
    void appendNewline() { appendString(""); }
    void appendSeparator();
    void appendStrongSeparator();
    void submitAttachment(KQDiagnosticAttachmentRef attachment);

    template <class... Args>
    void log(std::string_view format, const Args&... args) {
        logMessage(KQFormat(format, args...));
    }
    void logMessage(const std::string& message);

    bool copyDatabaseFromURLToURL(const std::string& source, const std::string& destination);
    std::shared_ptr<ZRSQLiteDatabase> openReadOnlyDatabaseAtURL(const std::string& path);
    // -1 when the file's status cannot be read.
    int64_t fileSizeForURL(const std::string& path);
    std::optional<KQDate> fileCreationDateForURL(const std::string& path);
    std::optional<KQDate> fileModificationDateForURL(const std::string& path);
    // "never" for none.
    static std::string stringFromDate(const std::optional<KQDate>& date);
    static double absoluteTimeForTimespec(const struct timespec& time);
    static std::string prettyPrintFileSize(int64_t bytes);
    // The number of entries (hidden files left out); the outputs are optional.
    // `earliestModificationDate` stays none when no entry's status could be read.
    long getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(
        const std::string& directory, std::optional<KQDate>* earliestModificationDate, int64_t* totalFileSize,
        int64_t* maxFileSize);

    const std::string& attachmentDirectoryURL() const { return directory_; }
    void setDelegate(std::weak_ptr<ZeroruZiagnosticOperationDelegate> delegate) { delegate_ = std::move(delegate); }
    // The report text so far (read on the queue); none before the first append.
    std::optional<std::string> reportContents() const;

    // Writes `text` as UTF-8 by atomic replace to `path`, readable by the owner only.
    static bool writeOwnerOnlyFile(const std::string& path, const std::string& text, KQErrorRef* error);

protected:
    explicit ZeroruZiagnosticOperation(std::string directory);

private:
    void _appendStringNewLine(const std::string& text, bool newLine);
    void _queue_submitAttachment(KQDiagnosticAttachmentRef attachment);
    bool _copyDatabaseToDatabase(struct sqlite3* source, struct sqlite3* destination);

    const std::string directory_;
    const KQQueueRef queue_;
    std::weak_ptr<ZeroruZiagnosticOperationDelegate> delegate_;
    std::vector<KQDiagnosticAttachmentRef> attachments_;  // on queue_
    std::optional<std::string> reportContents_;           // on queue_
};

// A health-store request's answer, waited for at most a time-out. The
// completion and the waiter share the answer; one that comes after the wait
// gave up finds it over and is dropped.
template <class T>
struct ZRHealthStoreAnswer {
    std::optional<T> value;
    KQErrorRef error;
};

template <class T>
class ZRHealthStoreWait {
public:
    ZRHealthStoreWait() : box_(std::make_shared<Box>()), semaphore_(KQSemaphore::create(0)) {}

    std::function<void(std::optional<T>, KQErrorRef)> completion() const {
        return [box = box_, semaphore = semaphore_](std::optional<T> value, KQErrorRef error) {
            {
                std::lock_guard lock(box->mutex);
                if (box->done) return;
                box->answer = {std::move(value), std::move(error)};
            }
            semaphore->signal();
        };
    }
    // None on time-out.
    std::optional<ZRHealthStoreAnswer<T>> wait(double timeout) {
        const bool answered = semaphore_->wait(timeout);
        std::lock_guard lock(box_->mutex);
        box_->done = true;
        if (!answered) return std::nullopt;
        return box_->answer;
    }

private:
    struct Box {
        std::mutex mutex;
        bool done = false;
        ZRHealthStoreAnswer<T> answer;
    };
    std::shared_ptr<Box> box_;
    KQSemaphoreRef semaphore_;
};

// How long a health-store answer is waited for.
inline constexpr double ZRHealthStoreAnswerTimeout = 10;

// An attachment item for a file of the capture: not compressed, named after the file.
KQDiagnosticAttachmentItemRef ZRDiagnosticAttachmentForFile(const std::string& path, const std::string& displayName);
