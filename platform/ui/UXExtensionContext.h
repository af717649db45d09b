#pragma once

// What a host hands the extension it runs: URLs the extension asks it to
// open (kept in order, the host's answer given to the completion).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

class UXExtensionContext : public KQObject {
    KQ_CLASS(UXExtensionContext, KQObject)

public:
    static std::shared_ptr<UXExtensionContext> init() { return std::shared_ptr<UXExtensionContext>(new UXExtensionContext()); }

    void openURLCompletionHandler(const std::string& url, std::function<void(bool success)> completion = {}) {
        {
            std::lock_guard lock(mutex_);
            openedURLs_.push_back(url);
        }
        if (completion) completion(true);
    }
    std::vector<std::string> openedURLs() const {
        std::lock_guard lock(mutex_);
        return openedURLs_;
    }

protected:
    UXExtensionContext() = default;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> openedURLs_;
};
