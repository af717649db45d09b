#include "platform/device/KQSensitiveURLOpener.h"

#include <mutex>

#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQShared.h"

namespace {

struct Opened {
    std::mutex mutex;
    std::vector<std::string> urls;
};

Opened& opened() {
    static Opened* o = [] {
        auto* made = new Opened();
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->urls.clear();
        });
        return made;
    }();
    return *o;
}

}  // namespace

namespace KQSensitiveURLOpener {

bool openSensitiveURLWithOptions(const std::string& url, const KQDictionary&) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    KQSessionSteps::noteForReports("privileged links", url);
    Opened& o = opened();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.urls.push_back(url);
    return true;
}

std::vector<std::string> openedURLs() {
    Opened& o = opened();
    std::lock_guard<std::mutex> lock(o.mutex);
    return o.urls;
}

}  // namespace KQSensitiveURLOpener
