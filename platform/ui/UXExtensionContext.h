#pragma once

// What a host hands the extension it runs: the shared input items, URLs the
// extension asks it to open (kept in order, the host's answer given to the
// completion), and the request's end.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/UXExtensionItems.h"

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

    // The items the host shares, and the end of the request: completed with
    // the items returned, or cancelled with an error. The host hears the
    // first end only.
    using RequestEnded = std::function<void(std::optional<std::vector<std::shared_ptr<UXExtensionItem>>> returned,
                                            KQErrorRef cancelError)>;
    std::vector<std::shared_ptr<UXExtensionItem>> inputItems() const {
        std::lock_guard lock(mutex_);
        return inputItems_;
    }
    void setInputItems(std::vector<std::shared_ptr<UXExtensionItem>> items) {
        std::lock_guard lock(mutex_);
        inputItems_ = std::move(items);
    }
    void setRequestEndedHandler(RequestEnded handler) {
        std::lock_guard lock(mutex_);
        ended_ = std::move(handler);
    }
    void completeRequestReturningItemsCompletionHandler(std::vector<std::shared_ptr<UXExtensionItem>> items,
                                                        std::function<void(bool expired)> completion = {}) {
        if (auto handler = takeEnded()) handler(std::move(items), nullptr);
        if (completion) completion(false);
    }
    void cancelRequestWithError(KQErrorRef error) {
        if (auto handler = takeEnded()) handler(std::nullopt, std::move(error));
    }

protected:
    UXExtensionContext() = default;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> openedURLs_;
    std::vector<std::shared_ptr<UXExtensionItem>> inputItems_;
    RequestEnded ended_;
    bool requestEnded_ = false;

    RequestEnded takeEnded() {
        std::lock_guard lock(mutex_);
        if (requestEnded_) return {};
        requestEnded_ = true;
        return std::move(ended_);
    }
};
