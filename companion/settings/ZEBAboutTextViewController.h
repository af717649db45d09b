#pragma once

// The app's learn-more text page: the kit's about page with the app's look,
// shown over an opt-in page and closed back to it unchanged.

#include <memory>
#include <string>

#include "platform/core/KQValue.h"

#include "platform/settingskit/XKTAboutDetailViewController.h"

class ZEBAboutTextViewController : public XKTAboutDetailViewController {
    KQ_CLASS(ZEBAboutTextViewController, XKTAboutDetailViewController)

public:
    static std::shared_ptr<ZEBAboutTextViewController> init();
    // Internal automation: the done button goes back to the last view.
    static KQDictionary viewsAndActions();
    static KQArray subViews();
    static std::string documentationDescription() { return "About text view controller.  Only thing that can happen is we go back"; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }
    // While automated testing runs, the automation may press done.
    void viewDidAppear(bool animated) override;

protected:
    ZEBAboutTextViewController() = default;
};
