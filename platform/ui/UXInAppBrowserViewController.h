#pragma once

// The in-app browser sheet an app shows a web page in (a provider's login
// page, say). Nothing is loaded here: the sheet keeps its address and
// settings, and the user closing it, or the page redirecting to an address of
// the app, reaches the delegate and the app through the test driver's calls.
// It draws as a browser does: a bar with the dismiss button and the page's
// host in an address field, and, under it, the labelled box a picture shows
// where the page would be. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQURL.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXViewController.h"

class UXInAppBrowserViewController;

class UXInAppBrowserConfiguration : public KQObject {
    KQ_CLASS(UXInAppBrowserConfiguration, KQObject)

public:
    static std::shared_ptr<UXInAppBrowserConfiguration> init();
    bool barCollapsingEnabled() const { return barCollapsingEnabled_; }
    void setBarCollapsingEnabled(bool enabled) { barCollapsingEnabled_ = enabled; }

protected:
    UXInAppBrowserConfiguration() = default;

private:
    bool barCollapsingEnabled_ = true;
};

class UXInAppBrowserViewControllerDelegate {
public:
    virtual ~UXInAppBrowserViewControllerDelegate() = default;
    // The user closed the sheet.
    virtual void inAppBrowserViewControllerDidFinish(UXInAppBrowserViewController& controller) = 0;
    // Share-sheet services hidden from the page's share button.
    virtual std::vector<std::string> inAppBrowserViewControllerActivityItemsForURLTitleExcludedTypes(
        UXInAppBrowserViewController& controller, const KQURL& url, const std::string& title) {
        (void)controller, (void)url, (void)title;
        return {};
    }
};

// Dismiss button styles: 0 done, 1 close, 2 cancel.
inline constexpr int64_t UXInAppBrowserDismissButtonStyleDone = 0;
inline constexpr int64_t UXInAppBrowserDismissButtonStyleClose = 1;
inline constexpr int64_t UXInAppBrowserDismissButtonStyleCancel = 2;

class UXInAppBrowserViewController : public UXViewController {
    KQ_CLASS(UXInAppBrowserViewController, UXViewController)

public:
    static std::shared_ptr<UXInAppBrowserViewController> initWithURLConfiguration(
        KQURL url, std::shared_ptr<const UXInAppBrowserConfiguration> configuration);
    const KQURL& URL() const { return *url_; }
    const std::shared_ptr<const UXInAppBrowserConfiguration>& configuration() const { return configuration_; }
    // Held weakly.
    std::shared_ptr<UXInAppBrowserViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UXInAppBrowserViewControllerDelegate>& delegate) { delegate_ = delegate; }
    int64_t dismissButtonStyle() const { return dismissButtonStyle_; }
    void setDismissButtonStyle(int64_t style) { dismissButtonStyle_ = style; }
    const UXColorRef& preferredControlTintColor() const { return tint_; }
    void setPreferredControlTintColor(UXColorRef color) { tint_ = std::move(color); }

    void loadView() override;
    void viewDidLayoutSubviews() override;
    // The bar's parts (made with the view).
    const std::shared_ptr<class UXButton>& dismissButton() const { return dismissButton_; }
    const std::shared_ptr<class UXLabel>& addressLabel() const { return addressLabel_; }
    const std::shared_ptr<UXView>& pageView() const { return pageView_; }

    // Test driver: the user taps the dismiss button (the sheet goes, then the delegate hears).
    void _userDidClose();
    // Test driver: the page redirects to the address; the handler the app
    // set for its own addresses receives it, the sheet stays.
    void _playRedirect(const KQURL& url);
    using RedirectHandler = std::function<void(const KQURL&)>;
    static void setRedirectHandler(RedirectHandler handler);

protected:
    UXInAppBrowserViewController() = default;

private:
    std::optional<KQURL> url_;  // always set by the initialiser
    std::shared_ptr<const UXInAppBrowserConfiguration> configuration_;
    std::weak_ptr<UXInAppBrowserViewControllerDelegate> delegate_;
    int64_t dismissButtonStyle_ = UXInAppBrowserDismissButtonStyleDone;
    UXColorRef tint_;
    std::shared_ptr<UXView> bar_, addressField_, pageView_;
    std::shared_ptr<class UXButton> dismissButton_;
    std::shared_ptr<class UXLabel> addressLabel_;
};
