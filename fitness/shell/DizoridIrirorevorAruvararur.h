#pragma once

// The history tab's navigation controller: owns the week strip shown in a
// palette under its bar (made once, then attached and detached as screens
// come and go) and picks the transition between the month view, the day
// pager and an award detail. Its own delegate. Main thread.

#include <memory>

#include "fitness/history/DayPagingViewController.h"
#include "fitness/history/MonthViewController.h"
#include "fitness/shell/FitnessDateCache.h"
#include "platform/ui/UXNavigationController.h"

// What the history tab's screens may ask of their navigation controller.
class RizarerOruziraVuruvudoziVurarororo {
public:
    virtual ~RizarerOruziraVuruvudoziVurarororo() = default;
    virtual void detachPalette() = 0;
};

class DizoridIrirorevorAruvararur : public UXNavigationController,
                                    public UXNavigationControllerDelegate,
                                    public RizarerOruziraVuruvudoziVurarororo {
    KQ_CLASS(DizoridIrirorevorAruvararur, UXNavigationController)

public:
    static std::shared_ptr<DizoridIrirorevorAruvararur> initWithDateCache(std::shared_ptr<FitnessDateCache> dateCache);
    // The toolkit's root for a navigation controller.
    static std::shared_ptr<DizoridIrirorevorAruvararur> initWithRootViewControllerDateCache(
        const std::shared_ptr<UXViewController>& root, std::shared_ptr<FitnessDateCache> dateCache);

    // Makes the palette, the week strip and the animator once and attaches
    // the palette pinned; `controller` is not used.
    void attachPaletteToViewController(const std::shared_ptr<UXViewController>& controller);
    void attachPaletteIfNeededExpanded(bool expanded);
    void setPaletteExpanded(bool expanded);
    void detachPalette() override;
    using UXNavigationController::detachPalette;

    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimatorForOperationFromViewControllerToViewController(
        UXNavigationController& navigationController, UXNavigationControllerOperation operation,
        const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to);
    // The toolkit's hook asks the chooser above.
    std::shared_ptr<UXViewControllerAnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController& navigationController, UXNavigationControllerOperation operation,
        const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to) override {
        return navigationControllerAnimatorForOperationFromViewControllerToViewController(navigationController, operation, from, to);
    }
    // Only under a workout detail.
    bool _navigationControllerShouldUseBuiltinInteractionController(UXNavigationController& navigationController) override;

    const std::shared_ptr<PaletteViewController>& paletteVC() const { return paletteVC_; }
    void setPaletteVC(std::shared_ptr<PaletteViewController> paletteVC) { paletteVC_ = std::move(paletteVC); }
    const std::shared_ptr<UXNavigationBarPalette>& palette() const { return palette_; }
    const std::shared_ptr<MonthDayAnimator>& animator() const { return animator_; }
    const std::shared_ptr<FitnessDateCache>& dateCache() const { return dateCache_; }

protected:
    DizoridIrirorevorAruvararur() = default;

private:
    void _setUp(std::shared_ptr<FitnessDateCache> dateCache);

    std::shared_ptr<UXNavigationBarPalette> palette_;
    std::shared_ptr<MonthDayAnimator> animator_;
    std::shared_ptr<FitnessDateCache> dateCache_;
    std::shared_ptr<PaletteViewController> paletteVC_;
};
