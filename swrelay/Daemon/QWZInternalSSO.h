#pragma once
// Obtains the internal single-sign-on service ticket the watch asks for.

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class QWZInternalSSO : public KQObject {
    KQ_CLASS(QWZInternalSSO, KQObject)

public:
    static std::shared_ptr<QWZInternalSSO> init();
    // The completion runs on the default-priority global queue. The ticket
    // is never logged.
    void retrieveSSOToken(std::function<void(std::optional<KQData> ticket, KQErrorRef error)> completion);

protected:
    QWZInternalSSO() = default;
};
