#pragma once

// The recommended-apps data of the Sources tab, one per process. Only its
// shared instance stands here; the recommended-apps row fills in the data.

#include <memory>

#include "platform/core/KQObject.h"

class QVStoreDataProvider : public KQObject {
    KQ_CLASS(QVStoreDataProvider, KQObject)

public:
    // Made with `init` on the first call; the same object afterwards.
    static std::shared_ptr<QVStoreDataProvider> sharedInstance();
    static std::shared_ptr<QVStoreDataProvider> init();

protected:
    QVStoreDataProvider() = default;
};
