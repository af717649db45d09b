#include "platform/core/KQProgress.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(KQProgress)

double KQProgress::fractionCompleted() const {
    const int64_t total = totalUnitCount();
    if (total <= 0) return 0;
    return static_cast<double>(completedUnitCount()) / static_cast<double>(total);
}

std::string KQProgress::description() const {
    return KQFormat("%@ completed %lld of %lld%s", KQObject::description(), completedUnitCount(), totalUnitCount(),
                    isCancelled() ? ", cancelled" : "");
}
