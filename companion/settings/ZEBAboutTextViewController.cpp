#include "companion/settings/ZEBAboutTextViewController.h"

KQ_REGISTER_CLASS(ZEBAboutTextViewController)

std::shared_ptr<ZEBAboutTextViewController> ZEBAboutTextViewController::init() {
    auto page = std::shared_ptr<ZEBAboutTextViewController>(new ZEBAboutTextViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}
