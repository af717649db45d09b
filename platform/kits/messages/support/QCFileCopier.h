#pragma once

// The messages framework's file copier: one operation on a file or folder,
// done off the caller's thread, whose completion runs on a given queue and
// tells by the copier's error flag whether the work failed.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"

enum class QCFileCopierOperation : int64_t {
    // The input (a folder's contents, or one file) zipped into the output file.
    Zip = 0,
};

class QCFileCopier : public std::enable_shared_from_this<QCFileCopier> {
public:
    using Completion = std::function<void(const std::shared_ptr<QCFileCopier>& copier)>;

    static std::shared_ptr<QCFileCopier> initWithInputURL(KQURL input, KQURL output, std::string identifier,
                                                          QCFileCopierOperation operation, Completion completion,
                                                          KQQueueRef completionQueue);
    // Once; later calls do nothing.
    void start();

    const KQURL& inputURL() const { return input_; }
    const KQURL& outputURL() const { return output_; }
    const std::string& identifier() const { return identifier_; }
    bool didErrorOccur() const;

private:
    QCFileCopier(KQURL input, KQURL output) : input_(std::move(input)), output_(std::move(output)) {}

    KQURL input_, output_;
    std::string identifier_;
    QCFileCopierOperation operation_ = QCFileCopierOperation::Zip;
    Completion completion_;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    bool started_ = false;
    bool error_ = false;
};
