/*
 * Builds a help page with plain new, since std::make_shared cannot reach the protected
 * constructor, then moves the three strings into it.
 */
#include "platform/ui/UXHelpViewController.h"

KQ_REGISTER_CLASS(UXHelpViewController)

std::shared_ptr<UXHelpViewController> UXHelpViewController::helpViewControllerWithTitleIdentifierVersion(
    std::string title, std::string identifier, std::string version) {
    auto page = std::shared_ptr<UXHelpViewController>(new UXHelpViewController());
    page->title_ = std::move(title);
    page->identifier_ = std::move(identifier);
    page->version_ = std::move(version);
    return page;
}
