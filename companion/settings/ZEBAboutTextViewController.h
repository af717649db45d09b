#pragma once

// The app's learn-more text page: the kit's about page with the app's look,
// shown over an opt-in page and closed back to it unchanged.

#include <memory>

#include "platform/settingskit/XKTAboutDetailViewController.h"

class ZEBAboutTextViewController : public XKTAboutDetailViewController {
    KQ_CLASS(ZEBAboutTextViewController, XKTAboutDetailViewController)

public:
    static std::shared_ptr<ZEBAboutTextViewController> init();

protected:
    ZEBAboutTextViewController() = default;
};
