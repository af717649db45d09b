/*
 * Keeps one shared set of default layout margins, read and replaced whole under its own mutex.
 * Each function holds the shared pointer in a local declared before the lock, so the mutex is
 * unlocked before that pointer can let go of it.
 */
#include "platform/ui/UXScreenLayoutMargins.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Margins {
    std::mutex mutex;
    UXView::DirectionalEdgeInsets value{8, 16, 8, 16};
};

std::shared_ptr<Margins> margins() { return KQShared<Margins>::get([] { return std::make_shared<Margins>(); }); }

}  // namespace

UXView::DirectionalEdgeInsets UXScreenDefaultDirectionalLayoutMargins() {
    auto shared = margins();
    std::lock_guard lock(shared->mutex);
    return shared->value;
}

void UXScreenSetDefaultDirectionalLayoutMargins(UXView::DirectionalEdgeInsets value) {
    auto shared = margins();
    std::lock_guard lock(shared->mutex);
    shared->value = value;
}
