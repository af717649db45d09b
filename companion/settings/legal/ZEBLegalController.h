#pragma once

// The Legal pane: the watch's legal documents. All but the warranty text
// come from the watch, asked once when the pane is made; a row tapped
// before they arrive spins and opens by itself on the answer. Each row
// opens a page that shows one document in a web view.

#include <memory>
#include <optional>
#include <string>

#include "companion/settings/ZEBRemoteLoadingSpinner.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXWebView.h"

inline constexpr const char ZEBLegalTable[] = "Legal";

class ZEBLegalController : public XTListController {
    KQ_CLASS(ZEBLegalController, XTListController)

public:
    static std::shared_ptr<ZEBLegalController> init();
    // The legal pane made last, which the document pages read.
    static std::shared_ptr<ZEBLegalController> lastLegalController();

    void queryTrovikForLegalDocuments();
    void handleLegalDocumentsError(const std::optional<KQDictionary>& documents, const KQErrorRef& error);
    std::vector<XTSpecifierRef> specifiers() override;
    static bool shouldShowBuiltinAppsPane();
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void startSpinnerInCellForSpecifier(const XTSpecifierRef& row);
    void stopSpinner();
    bool shouldReloadSpecifiersOnResume() override { return false; }

    const std::optional<std::string>& legalNoticesMarkup() const { return legalNoticesMarkup_; }
    const std::optional<std::string>& licenseMarkup() const { return licenseMarkup_; }
    const std::optional<std::string>& rfExposureMarkup() const { return rfExposureMarkup_; }
    const std::optional<std::string>& builtinAppsMarkup() const { return builtinAppsMarkup_; }
    bool sarURLAdded() const { return sarURLAdded_; }
    bool hasFetchedDocuments() const { return hasFetchedDocuments_; }
    const XTSpecifierRef& remoteLoadingSpecifier() const { return spinner_.row(); }

protected:
    ZEBLegalController() = default;

private:
    // The tap rule for one row: open it when it can be opened, else spin (and ask again after an error).
    void selectSpecifier(const XTSpecifierRef& row);

    bool hasFetchedDocuments_ = false;
    bool errorHasOccurred_ = false;
    bool sarURLAdded_ = false;
    JUSManagerRef jusManager_;
    XTSpecifierRef legalNoticesSpecifier_, licenseSpecifier_, warrantyPointerSpecifier_, rfExposureSpecifier_, builtinAppsSpecifier_;
    std::optional<std::string> legalNoticesMarkup_, licenseMarkup_, rfExposureMarkup_, builtinAppsMarkup_;
    ZEBRemoteLoadingSpinner spinner_;
};

// One document in a web view styled with the app's colours. Only the
// markup itself and its in-page anchors load in the page; a tapped link
// leaves the app, and only for a web address.
class ZEBLegalMessagePane : public XTViewController, public UXWebViewDelegate {
    KQ_CLASS(ZEBLegalMessagePane, XTViewController)

public:
    virtual std::string title() const = 0;
    virtual bool adjustTextDirection() const { return false; }
    virtual std::optional<std::string> markupString() const { return std::nullopt; }

    const std::shared_ptr<UXWebView>& webView() const { return webView_; }
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool webViewShouldStartLoadWithRequestNavigationType(UXWebView&, const std::string& url, UXWebViewNavigationType kind) override;

protected:
    ZEBLegalMessagePane() = default;
    // Made once, by each page's init: the web view, its style sheet, the markup and the app's scripts.
    void setUpWebView();

private:
    std::shared_ptr<UXWebView> webView_;
};

#define ZEB_LEGAL_PANE(Name)                                   \
    class Name : public ZEBLegalMessagePane {                  \
        KQ_CLASS(Name, ZEBLegalMessagePane)                    \
                                                               \
    public:                                                    \
        static std::shared_ptr<Name> init();                   \
        std::string title() const override;                    \
        std::optional<std::string> markupString() const override; \
        bool adjustTextDirection() const override;             \
                                                               \
    protected:                                                 \
        Name() = default;                                      \
    };
ZEB_LEGAL_PANE(ZEBLegalNoticesPane)
ZEB_LEGAL_PANE(ZEBLicensePane)
ZEB_LEGAL_PANE(ZEBWarrantyPointerPane)
ZEB_LEGAL_PANE(ZEBRFExposurePane)
ZEB_LEGAL_PANE(ZEBBuiltinAppsPane)
#undef ZEB_LEGAL_PANE
