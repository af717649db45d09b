/*
 * Provides the one spring factory and starts view animations that name a factory, noting each
 * factory in a journal for tests.
 */
#include "platform/ui/UXAnimationFactory.h"

KQ_REGISTER_CLASS(UXAnimationFactory)
KQ_REGISTER_CLASS(SpringFactory)

namespace {

std::vector<std::shared_ptr<UXAnimationFactory>>& journal() {
    static std::vector<std::shared_ptr<UXAnimationFactory>> used;
    return used;
}

}  // namespace

const std::shared_ptr<SpringFactory>& SpringFactory::sharedFactory() {
    // The constructor is protected, which std::make_shared could not reach, hence the plain new.
    static const std::shared_ptr<SpringFactory> shared(new SpringFactory());
    return shared;
}

void UXView_animateWithDurationDelayOptionsFactoryAnimationsCompletion(double duration, double delay, UXViewAnimationOptions options,
                                                                       const std::shared_ptr<UXAnimationFactory>& factory,
                                                                       UXView::Animations animations, UXView::Completion completion) {
    // Noted before the animation starts, so the journal stays oldest first even when `animations`
    // starts another one. The shared pointer keeps the factory alive until reset().
    journal().push_back(factory);
    UXView::animateWithDurationDelayOptions(duration, delay, options, std::move(animations), std::move(completion));
}

namespace UXAnimationFactoryTesting {

std::vector<std::shared_ptr<UXAnimationFactory>> factoriesUsed() { return journal(); }
void reset() { journal().clear(); }

}  // namespace UXAnimationFactoryTesting
