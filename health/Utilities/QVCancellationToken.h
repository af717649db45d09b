#pragma once

// The main-queue token of a cancellable fetch: a completion guarded by a
// cancelled token is not delivered. Made, cancelled and read on the main
// queue only.

#include <memory>

#include "platform/core/KQObject.h"

class QVCancellationToken : public KQObject {
    KQ_CLASS(QVCancellationToken, KQObject)

public:
    static std::shared_ptr<QVCancellationToken> init();
    void cancel();
    // Once cancelled a token stays cancelled: clearing it is ignored, so a superseded load never comes back.
    void setCancelled(bool cancelled);
    bool isCancelled() const;

protected:
    QVCancellationToken() = default;

private:
    bool cancelled_ = false;
};
using QVCancellationTokenRef = std::shared_ptr<QVCancellationToken>;
