#pragma once

// View animations driven by an animation factory (the curve maker of a
// framework), and the shared spring factory. The curve is the factory's;
// here, as every view animation, the end state applies at once and the
// completion runs as UXAnimationTesting says. Main thread.

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/UXView.h"

class UXAnimationFactory : public KQObject {
    KQ_CLASS(UXAnimationFactory, KQObject)

protected:
    UXAnimationFactory() = default;
};

class SpringFactory : public UXAnimationFactory {
    KQ_CLASS(SpringFactory, UXAnimationFactory)

public:
    static const std::shared_ptr<SpringFactory>& sharedFactory();

protected:
    SpringFactory() = default;
};

void UXView_animateWithDurationDelayOptionsFactoryAnimationsCompletion(double duration, double delay, UXViewAnimationOptions options,
                                                                       const std::shared_ptr<UXAnimationFactory>& factory,
                                                                       UXView::Animations animations, UXView::Completion completion = {});

// Test face: the factory of each such animation, oldest first.
namespace UXAnimationFactoryTesting {
std::vector<std::shared_ptr<UXAnimationFactory>> factoriesUsed();
void reset();
}  // namespace UXAnimationFactoryTesting
