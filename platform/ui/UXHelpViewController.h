#pragma once

// The help viewer's page: a book named by identifier and version, shown
// under a title. The book itself is not drawn here; the page keeps what it
// was asked to show so that a caller's choice can be read back.

#include <memory>
#include <string>

#include "platform/ui/UXViewController.h"

class UXHelpViewController : public UXViewController {
    KQ_CLASS(UXHelpViewController, UXViewController)

public:
    static std::shared_ptr<UXHelpViewController> helpViewControllerWithTitleIdentifierVersion(std::string title,
                                                                                             std::string identifier,
                                                                                             std::string version);
    const std::string& helpTitle() const { return title_; }
    const std::string& identifier() const { return identifier_; }
    const std::string& version() const { return version_; }
    bool showTopicViewOnLoad() const { return showTopicViewOnLoad_; }
    void setShowTopicViewOnLoad(bool show) { showTopicViewOnLoad_ = show; }

protected:
    UXHelpViewController() = default;

private:
    std::string title_, identifier_, version_;
    bool showTopicViewOnLoad_ = false;
};
