/*
 * Puts a text page on screen and lets an automated test walk through it. The static tables
 * describe one view with a single done button that leads back to the previous view, and
 * viewDidAppear hands the automation manager the block that performs that press. The button key
 * and view name used there are the ones the tables give.
 */
#include "companion/settings/ZEBAboutTextViewController.h"

#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/ui/UXAutomationManager.h"

KQ_REGISTER_CLASS(ZEBAboutTextViewController)

std::shared_ptr<ZEBAboutTextViewController> ZEBAboutTextViewController::init() {
    auto page = std::shared_ptr<ZEBAboutTextViewController>(new ZEBAboutTextViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBAboutTextViewController)

KQDictionary ZEBAboutTextViewController::viewsAndActions() {
    KQDictionary back{{UXAutomationDestinationKey, std::string(UXAutomationGoBackToLastViewTarget)}, {UXAutomationWeightKey, int64_t(1)}};
    KQDictionary view{{UXAutomationButtonsKey, KQDictionary{{"done", back}}}, {UXAutomationTextFieldsKey, KQArray{}}};
    return {{UXAutomationDefaultView, view}};
}

KQArray ZEBAboutTextViewController::subViews() {
    return {KQArray{std::string("ZEBAboutTextViewController"), std::string(UXAutomationDefaultView)}};
}

void ZEBAboutTextViewController::viewDidAppear(bool animated) {
    XKTAboutDetailViewController::viewDidAppear(animated);
    auto automation = UXAutomationManager::sharedManager();
    if (!automation->isAutomatedTesting()) return;
    // The block holds the page weakly, so a page closed before the automation runs it is neither
    // kept alive nor pressed.
    std::weak_ptr<ZEBAboutTextViewController> weak = std::static_pointer_cast<ZEBAboutTextViewController>(shared_from_this());
    automation->executeBlockFromViewPath({{"done",
                                           [weak] {
                                               if (auto self = weak.lock()) self->donePressed();
                                           }}},
                                         KQFormat("%@:%@", className(), std::string(UXAutomationDefaultView)));
}
