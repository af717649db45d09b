#pragma once

// The settings root: the navigation controller that hosts the watch
// settings list (the settings split view's container), with the General page.

#include <memory>
#include <string>
#include <vector>

#include "companion/shell/ZEBPreferencesListController.h"
#include "platform/settingskit/XTRootNavigationController.h"

class ZEBZizaziRootController : public XTRootNavigationController, public UXNavigationControllerDelegate {
    KQ_CLASS(ZEBZizaziRootController, XTRootNavigationController)

public:
    // The base fills none; its subclass answers with its own.
    virtual std::shared_ptr<ZEBPreferencesListController> rootListController() { return nullptr; }
    void setupControllerForToolbar(const std::shared_ptr<UXViewController>& controller);
    void setViewControllersAnimated(const std::vector<std::shared_ptr<UXViewController>>& controllers, bool animated);
    // Without animation the page is on top at once, also while another transition runs.
    void pushViewControllerAnimated(const std::shared_ptr<UXViewController>& controller, bool animated);

    // Its own navigation delegate: a page about to show while it is the container of a collapsed split
    // view that does not show it puts it on the split's primary side first.
    void navigationControllerWillShowViewControllerAnimated(UXNavigationController& navigationController,
                                                            const std::shared_ptr<UXViewController>& shown,
                                                            bool animated) override;

protected:
    ZEBZizaziRootController() = default;

private:
    void _leaveCollapsedSplitView();
};

class ZEBPreferencesRootController : public ZEBZizaziRootController {
    KQ_CLASS(ZEBPreferencesRootController, ZEBZizaziRootController)

public:
    static std::shared_ptr<ZEBPreferencesRootController> initWithTitleIdentifier(std::string title, std::string identifier);
    const std::string& title() const { return title_; }
    const std::string& identifier() const { return identifier_; }
    // The watch settings list, made by class name on first use; the plain
    // list base while that class is not in the process.
    std::shared_ptr<ZEBPreferencesListController> rootListController() override;
    // The root list's General page, else a plain page of our own.
    std::shared_ptr<UXViewController> generalViewController();
    bool selectedGeneralCategory() const { return selectedGeneral_; }
    void selectGeneralCategory();

protected:
    ZEBPreferencesRootController() = default;

private:
    std::string title_;
    std::string identifier_;
    std::shared_ptr<ZEBPreferencesListController> rootList_;
    std::shared_ptr<UXViewController> general_;
    bool selectedGeneral_ = false;
};
