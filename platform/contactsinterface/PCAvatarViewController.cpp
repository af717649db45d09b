#include "platform/contactsinterface/PCAvatarViewController.h"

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
