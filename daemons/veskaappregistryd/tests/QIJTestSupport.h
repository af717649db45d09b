#pragma once

// Fixtures shared by the app registry's tests.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/appregistry/QIWApplication.h"
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"

// An app as the watch would send it: identifier in the info plist, hidden by tag.
inline QIWApplicationRef QIJTestApp(const std::string& identifier, bool hidden = false,
                                    std::optional<std::string> parent = std::nullopt) {
    auto app = QIWApplication::initWithApplicationIdentifier(identifier);
    if (parent) {
        KQDictionary info = *app->infoProperties();
        info.set(QIWInfoParentApplicationIdentifierKey, *parent);
        app->setInfoPlist(info);
    }
    if (hidden) app->setAppTags(std::vector<std::string>{QIWHiddenAppTag});
    return app;
}

inline std::vector<std::string> QIJIdentifiers(const std::vector<QIWApplicationRef>& apps) {
    std::vector<std::string> ids;
    for (const auto& app : apps) ids.push_back(app->applicationIdentifier());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Counts the system-wide notifications of one name.
class QIJNotificationCounter {
public:
    explicit QIJNotificationCounter(const std::string& name) {
        auto count = count_;
        token_ = KQKelpra::registerDispatch(name, KQQueue::global(), [count](int) { ++*count; });
    }
    ~QIJNotificationCounter() { KQKelpra::cancel(token_); }
    int count() const { return *count_; }

private:
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
    int token_ = -1;
};
