/*
 * Makes the card preview controller and passes a press on to its delegate; the contact keys it
 * asks for are those of PCAvatarViewController.
 */
#include "platform/contactsinterface/PCAvatarCardController.h"

#include "platform/contactsinterface/PCAvatarViewController.h"

KQ_REGISTER_CLASS(PCAvatarCardController)

std::shared_ptr<PCAvatarCardController> PCAvatarCardController::init() {
    return std::shared_ptr<PCAvatarCardController>(new PCAvatarCardController());
}

std::vector<std::string> PCAvatarCardController::descriptorForRequiredKeys() {
    return PCAvatarViewController::descriptorForRequiredKeys();
}

int64_t PCAvatarCardController::_pressAtLocation(GRPoint location) {
    // The weakly held delegate is locked once and kept alive for the call; a destroyed one counts
    // as no card.
    auto d = delegate();
    return d ? d->avatarCardControllerPresentationResultForLocation(*this, location) : PCAvatarCardPresentationResultNoCard;
}
