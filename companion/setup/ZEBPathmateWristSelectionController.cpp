/*
 * Hosts one wrist-selection view, acts as its delegate and turns its callbacks into calls on the
 * setup engine. The view starts in mode 3 and moves between modes 3 and 4, while the page swaps
 * the left bar button to match the step the user is on. A finished choice leaves through engine(),
 * either to a named next page or to the engine's own next step. Going back past the first choice
 * ends in the offer to start setup over.
 */
#include "companion/setup/ZEBPathmateWristSelectionController.h"

#include "companion/optins/ZEBPasscodePages.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXNavigationController.h"

// Registration makes the page and its two return methods reachable by name, so the strings here
// must stay in step with whatever looks them up.
KQ_REGISTER_CLASS(ZEBPathmateWristSelectionController)
KQ_REGISTER_CONFORMANCE(ZEBPathmateWristSelectionController, XKTPathmateController)
KQ_REGISTER_METHOD(ZEBPathmateWristSelectionController, "returnToBackupRestoreChoice",
                   [](ZEBPathmateWristSelectionController& self, const KQArray&) { self.returnToBackupRestoreChoice(); })
KQ_REGISTER_METHOD(ZEBPathmateWristSelectionController, "returnToWristSelection",
                   [](ZEBPathmateWristSelectionController& self, const KQArray&) { self.returnToWristSelection(); })
KQ_REGISTER_CLASS_METHOD(ZEBPathmateWristSelectionController, UXAutomationDocumentationDescriptionSelector,
                         [](const KQArray&) {
                             return KQValue(std::string(
                                 "PathmateWristSelectionController.  Contains the wrist selection and restore views"));
                         })
KQ_REGISTER_CLASS_METHOD(ZEBPathmateWristSelectionController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })
KQ_REGISTER_CLASS_METHOD(ZEBPathmateWristSelectionController, UXAutomationViewsAndActionsSelector, [](const KQArray&) {
    return KQValue(KQDictionary{
        {QDRZizaziDefaultView,
         KQDictionary{{QDRZizaziButtonsKey, KQDictionary{{QDRZizaziBackButton, QDRZizaziKeywordView(QDRZizaziFailedView, 1)}}},
                      {QDRZizaziTextFieldsKey, KQArray{}}}}});
})
KQ_REGISTER_CLASS_METHOD(ZEBPathmateWristSelectionController, UXAutomationSubViewsSelector, [](const KQArray&) {
    const std::string view = "ZEBTrovikWristSelectionView";
    return KQValue(KQArray{KQArray{std::string("ZEBPathmateWristSelectionController"), std::string(QDRZizaziDefaultView)},
                           KQArray{view, std::string(ZEBWristChoiceViewName)},
                           KQArray{view, std::string(ZEBRestoreOrSetupViewName)}});
})

std::shared_ptr<ZEBPathmateWristSelectionController> ZEBPathmateWristSelectionController::init() {
    // The view is created with an empty frame; viewDidLoad gives it its real size. Mode 3 is set
    // without animation because nothing is on screen yet.
    auto page = std::shared_ptr<ZEBPathmateWristSelectionController>(new ZEBPathmateWristSelectionController());
    page->wristSelectionView_ = ZEBTrovikWristSelectionView::initWithFrame({});
    page->wristSelectionView_->setDelegate(page);
    page->wristSelectionView_->setModeAnimated(3, false);
    return page;
}

// Null when there is no delegate, or when the delegate lacks the companion's extended interface.
// Callers check for this and then do nothing.
std::shared_ptr<ZEBPathmateControllerDelegate> ZEBPathmateWristSelectionController::engine() const {
    return std::dynamic_pointer_cast<ZEBPathmateControllerDelegate>(delegate());
}

void ZEBPathmateWristSelectionController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->addSubview(wristSelectionView_);
    updateLayout();
}

void ZEBPathmateWristSelectionController::updateLayout() { wristSelectionView_->setFrame(view()->bounds()); }

void ZEBPathmateWristSelectionController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // Runs on every appearance and not just at load, so a page the user comes back to takes input
    // again even if the view was disabled meanwhile.
    wristSelectionView_->setEnabled(true);
}

void ZEBPathmateWristSelectionController::returnToBackupRestoreChoice() { wristSelectionView_->setMode(3); }
void ZEBPathmateWristSelectionController::returnToWristSelection() { wristSelectionView_->setMode(4); }

// A left wrist lets the engine choose the next page, while a right wrist names the crown page.
// During camera user testing the crown page follows either wrist, so left == true also takes the
// first branch.
void ZEBPathmateWristSelectionController::donePickedLeftArm(bool left) {
    auto d = engine();
    if (!d) return;
    if (!left || ZEBIsCameraUserTesting())
        d->pathmateControllerDoneNextControllerClass(shared_from_this(),
                                                     KQClass::named("ZEBCrownOrientationChoiceViewController"));
    else
        d->pathmateControllerDone(shared_from_this());
}

void ZEBPathmateWristSelectionController::proceedToRestore() {
    if (auto d = engine())
        d->pathmateControllerDoneNextControllerClass(shared_from_this(), KQClass::named("ZEBRestoreSelectionViewController"));
}

void ZEBPathmateWristSelectionController::selectedRestoreChoice() {
    std::weak_ptr<ZEBPathmateWristSelectionController> weak =
        std::static_pointer_cast<ZEBPathmateWristSelectionController>(shared_from_this());
    // The closure holds the page weakly: the page owns the navigation item, which holds the button
    // and its action, so a strong capture would keep the page alive in a cycle.
    navigationItem()->setLeftBarButtonItemAnimated(ZEBTrovikWristSelectionView::_fakeBackButtonItemForDelegateWithAction([weak] {
        if (auto self = weak.lock()) self->returnToRestoreChoice();
    }), true);
}

// Undoes selectedRestoreChoice: the back button again leads to back(), the way out of the page.
// The mode then flips, so 4 becomes 3 and 3 becomes 4.
void ZEBPathmateWristSelectionController::returnToRestoreChoice() {
    std::weak_ptr<ZEBPathmateWristSelectionController> weak =
        std::static_pointer_cast<ZEBPathmateWristSelectionController>(shared_from_this());
    navigationItem()->setLeftBarButtonItemAnimated(ZEBTrovikWristSelectionView::_fakeBackButtonItemForDelegateWithAction([weak] {
        if (auto self = weak.lock()) self->back();
    }), true);
    wristSelectionView_->setMode(wristSelectionView_->mode() == 4 ? 3 : 4);
}

// No mode change happens here; the page stays as it is while the offer is made over it.
void ZEBPathmateWristSelectionController::back() {
    ZEBOfferToStartSetupOver(std::static_pointer_cast<UXViewController>(shared_from_this()));
}
