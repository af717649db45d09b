/*
 * Shows the first of its contacts in a PCAvatarView. Contacts may be set before or after the view
 * loads: loadView reads the stored list, and setContacts also updates an avatar that is already
 * there. The monogram setting is read when the view is made.
 */
#include "platform/contactsinterface/PCAvatarViewController.h"

#include "platform/contactsinterface/PCAvatarView.h"

KQ_REGISTER_CLASS(PCAvatarViewController)

std::shared_ptr<PCAvatarViewController> PCAvatarViewController::initWithSettings(PCAvatarViewControllerSettings settings) {
    auto controller = std::shared_ptr<PCAvatarViewController>(new PCAvatarViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    controller->settings_ = settings;
    return controller;
}

std::vector<std::string> PCAvatarViewController::descriptorForRequiredKeys() {
    return {PCContactGivenNameKey, PCContactFamilyNameKey};
}

void PCAvatarViewController::loadView() {
    auto avatar = PCAvatarView::initWithFrame({});
    avatar->setAllowsMonograms(settings_.allowsMonograms);
    // With no contacts the avatar gets null and, having no fallback name either, draws nothing.
    avatar->setContact(contacts_.empty() ? nullptr : contacts_.front());
    setView(avatar);
}

void PCAvatarViewController::setContacts(std::vector<PCContactRef> contacts) {
    contacts_ = std::move(contacts);
    // Before loading, storing the list is enough, since loadView picks it up.
    if (!isViewLoaded()) return;
    if (auto avatar = std::dynamic_pointer_cast<PCAvatarView>(view())) avatar->setContact(contacts_.empty() ? nullptr : contacts_.front());
}
