/*
 * Builds the sheet for one identifier and, on closing, dismisses it with the handler called from
 * the dismissal's completion.
 */
#include "platform/kits/healthinterface/XJPrivacySheetViewController.h"

KQ_REGISTER_CLASS(XJPrivacySheetViewController)

std::shared_ptr<XJPrivacySheetViewController> XJPrivacySheetViewController::initWithIdentifier(std::string identifier) {
    std::shared_ptr<XJPrivacySheetViewController> sheet(new XJPrivacySheetViewController());
    sheet->_initWithLayoutNameBundle(std::nullopt, nullptr);
    sheet->identifier_ = std::move(identifier);
    return sheet;
}

void XJPrivacySheetViewController::_userClose() {
    // Taken out of the member before dismissing, so a second close finds no handler to run again.
    auto handler = std::move(dismissalHandler_);
    dismissalHandler_ = nullptr;
    dismissViewControllerAnimatedCompletion(true, [handler] {
        if (handler) handler();
    });
}
