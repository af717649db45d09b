#pragma once

// The health interface's "what's new" splash screen: a title, items (title,
// icon, description) and a continue button. The factory gives a screen only
// for a version newer than the one last marked as shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXGraphics.h"

// Where the shown version is kept, in the app's standard defaults.
inline constexpr const char XJSplashScreenShownVersionKey[] = "XJSplashScreenShownVersion";

class XJSplashScreenItem : public KQObject {
    KQ_CLASS(XJSplashScreenItem, KQObject)
public:
    static std::shared_ptr<XJSplashScreenItem> initWithTitleIconImageFullDescription(std::string title, UXImageRef icon,
                                                                                     std::string fullDescription);
    const std::string& title() const { return title_; }
    const UXImageRef& iconImage() const { return icon_; }
    const std::string& fullDescription() const { return description_; }

protected:
    XJSplashScreenItem() = default;

private:
    std::string title_;
    UXImageRef icon_;
    std::string description_;
};

class XJSplashScreenViewController : public XJViewController {
    KQ_CLASS(XJSplashScreenViewController, XJViewController)
public:
    // T's own initForSplashScreenVersion decides, once the version is new.
    template <class T>
    static std::shared_ptr<T> splashScreenForSplashScreenVersion(int64_t version) {
        if (version <= markedSplashScreenVersion()) return nullptr;
        return T::initForSplashScreenVersion(version);
    }
    static void markSplashScreenAtVersion(int64_t version);
    static int64_t markedSplashScreenVersion();

    void setTitleText(std::string title) { title_ = std::move(title); }
    const std::string& titleText() const { return title_; }
    void addItem(std::shared_ptr<XJSplashScreenItem> item) { items_.push_back(std::move(item)); }
    const std::vector<std::shared_ptr<XJSplashScreenItem>>& items() const { return items_; }
    const std::shared_ptr<UXButton>& continueButton() const { return continueButton_; }
    int64_t version() const { return version_; }

protected:
    XJSplashScreenViewController() = default;
    void _initForSplashScreenVersion(int64_t version);

private:
    std::string title_;
    std::vector<std::shared_ptr<XJSplashScreenItem>> items_;
    std::shared_ptr<UXButton> continueButton_;
    int64_t version_ = 0;
};
