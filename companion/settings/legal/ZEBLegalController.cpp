#include "companion/settings/legal/ZEBLegalController.h"

#include <algorithm>

#include "companion/settings/about/ZEBAboutController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBLegalController)
KQ_REGISTER_CLASS(ZEBLegalMessagePane)
KQ_REGISTER_CLASS(ZEBLegalNoticesPane)
KQ_REGISTER_CLASS(ZEBLicensePane)
KQ_REGISTER_CLASS(ZEBWarrantyPointerPane)
KQ_REGISTER_CLASS(ZEBRFExposurePane)
KQ_REGISTER_CLASS(ZEBBuiltinAppsPane)

namespace {

std::string text(const std::string& key, const char* table = ZEBLegalTable) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

std::weak_ptr<ZEBLegalController>& lastPane() {
    static std::weak_ptr<ZEBLegalController> last;
    return last;
}

VXPairedDeviceRegistry::DeviceRef activeWatch() { return VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(); }

std::string watchString(std::string_view key) {
    const KQValue v = VXDeviceValueForProperty(activeWatch(), key);
    return v.isString() ? v.stringValue() : std::string();
}

}  // namespace

std::shared_ptr<ZEBLegalController> ZEBLegalController::init() {
    auto pane = std::shared_ptr<ZEBLegalController>(new ZEBLegalController());
    pane->_initListController();
    lastPane() = pane;
    pane->jusManager_ = JUSManager::initWithQueue(KQQueue::main());
    pane->queryTrovikForLegalDocuments();
    return pane;
}

std::shared_ptr<ZEBLegalController> ZEBLegalController::lastLegalController() { return lastPane().lock(); }

void ZEBLegalController::queryTrovikForLegalDocuments() {
    std::weak_ptr<ZEBLegalController> weak = kq::as<ZEBLegalController>(shared_from_this());
    jusManager_->getLegalDocuments([weak](std::optional<KQDictionary> documents, KQErrorRef error) {
        if (auto self = weak.lock()) self->handleLegalDocumentsError(documents, error);
    });
}

void ZEBLegalController::handleLegalDocumentsError(const std::optional<KQDictionary>& documents, const KQErrorRef& error) {
    hasFetchedDocuments_ = true;
    if (!documents || error) {
        errorHasOccurred_ = true;
        KQLogError(zeb_log(), "Error has occured: %{public}@", error ? error->description() : std::string("(none)"));
        legalNoticesMarkup_.reset();
        licenseMarkup_.reset();
        rfExposureMarkup_.reset();
        sarURLAdded_ = false;
        if (remoteLoadingSpecifier() && remoteLoadingSpecifier() == licenseSpecifier_)
            if (auto page = controllerForSpecifier(licenseSpecifier_)) showControllerAnimate(page, true);
        XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(kq::as<UXViewController>(shared_from_this()),
                                                                    "Legal Controller Loading", nullptr);
    } else {
        errorHasOccurred_ = false;
        const KQDictionary& d = *documents;
        auto markup = [&](const char* key) {
            const KQValue v = d.get(key);
            return v.isString() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
        };
        legalNoticesMarkup_ = markup(kJUSLegalDocumentsLegalNoticesKey);
        licenseMarkup_ = markup(kJUSLegalDocumentsLicenseKey);
        rfExposureMarkup_ = markup(kJUSLegalDocumentsSarStatementKey);
        sarURLAdded_ = d.get(kJUSLegalDocumentsSarUrlAddedKey).boolValue();
        builtinAppsMarkup_ = markup(kJUSLegalDocumentsBuiltinAppsKey);
        if (auto waiting = remoteLoadingSpecifier()) selectSpecifier(waiting);
    }
    stopSpinner();
}

std::vector<XTSpecifierRef> ZEBLegalController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    auto self = shared_from_this();
    auto link = [&](const char* key, const KQClass* page) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(text(key), self, {}, {}, page,
                                                                                   XTCellType::Link, nullptr);
        row->setIdentifier(key);
        return row;
    };
    legalNoticesSpecifier_ = link("LEGAL_NOTICES", ZEBLegalNoticesPane::kqClass());
    licenseSpecifier_ = link("LICENSE", ZEBLicensePane::kqClass());
    warrantyPointerSpecifier_ = link("WARRANTY_POINTER", ZEBWarrantyPointerPane::kqClass());
    rfExposureSpecifier_ = link("RF_EXPOSURE", ZEBRFExposurePane::kqClass());
    std::vector<XTSpecifierRef> rows{XTSpecifier::emptyGroupSpecifier(), legalNoticesSpecifier_, licenseSpecifier_,
                                     warrantyPointerSpecifier_, rfExposureSpecifier_};
    if (shouldShowBuiltinAppsPane()) {
        builtinAppsSpecifier_ = link("BUILTIN_APPS", ZEBBuiltinAppsPane::kqClass());
        rows.insert(std::find(rows.begin(), rows.end(), rfExposureSpecifier_), builtinAppsSpecifier_);
    }
    navigationItem()->setTitle(text("LEGAL_TITLE"));
    setSpecifiers(rows);
    return XTListController::specifiers();
}

bool ZEBLegalController::shouldShowBuiltinAppsPane() {
    auto watch = activeWatch();
    return VXDeviceValueForProperty(watch, VXDevicePropertyMossleafDevice).boolValue() &&
           VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(watch), 0x40000);
}

void ZEBLegalController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row) return;
    if (row == warrantyPointerSpecifier_ || (hasFetchedDocuments_ && !errorHasOccurred_)) {
        stopSpinner();
        XTListController::tableViewDidSelectRowAtIndexPath(table, path);
        return;
    }
    table.deselectRowAtIndexPathAnimated(path, true);
    startSpinnerInCellForSpecifier(row);
    if (errorHasOccurred_) queryTrovikForLegalDocuments();
}

void ZEBLegalController::selectSpecifier(const XTSpecifierRef& row) {
    auto path = indexPathForSpecifier(row);
    if (path) tableViewDidSelectRowAtIndexPath(*table(), *path);
}

void ZEBLegalController::startSpinnerInCellForSpecifier(const XTSpecifierRef& row) { spinner_.start(row); }
void ZEBLegalController::stopSpinner() { spinner_.stop(); }

// ---- document pages

void ZEBLegalMessagePane::setUpWebView() {
    const std::optional<std::string> markup = markupString();
    webView_ = UXWebView::initWithFrame(GRRect(0, 0, 10, 10));
    webView_->setOpaque(false);
    webView_->setBackgroundColor(XKTBackgroundColor());
    webView_->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) |
                                                     uint64_t(UXViewAutoresizing::FlexibleHeight)));
    webView_->setDelegate(std::dynamic_pointer_cast<UXWebViewDelegate>(shared_from_this()));
    webView_->setDataDetectorTypes(0);
    webView_->setDetectsPhoneNumbers(false);
    UXWebViewOptions options = webView_->options();
    options.opaque = false;
    options.dataDetectors = false;
    options.doubleTapZoom = false;
    options.loadsSynchronously = true;
    options.whiteScrollIndicator = true;
    webView_->setOptions(options);
    std::string css = KQFormat("a:link {color: %@;}\n", XKTColorStyleString(XKTZizaziTintColor()));
    css += "body {font: 12px HelveticaNeue, sans-serif;}\n";
    if (adjustTextDirection() && UXIsRightToLeft()) css += "body {direction: rtl !important; }\n";
    webView_->setUserStyleSheet(css);
    webView_->loadHTMLStringBaseURL(markup.value_or(""), std::nullopt);
    webView_->stringByEvaluatingJavaScriptFromString(
        KQFormat("document.body.style.backgroundColor='%@';", XKTColorStyleString(XKTBackgroundColor())));
    webView_->stringByEvaluatingJavaScriptFromString(KQFormat("document.body.style.color='%@';", XKTColorStyleString(XKTTextColor())));
    webView_->stringByEvaluatingJavaScriptFromString(ZEBFarpaneTextStyleScript());
}

void ZEBLegalMessagePane::loadView() {
    XTViewController::loadView();
    view()->addSubview(webView_);
}

void ZEBLegalMessagePane::viewDidLoad() {
    XTViewController::viewDidLoad();
    navigationItem()->setTitle(title());
}

void ZEBLegalMessagePane::viewWillLayoutSubviews() {
    XTViewController::viewWillLayoutSubviews();
    if (webView_) webView_->setFrame(view()->bounds());
}

void ZEBLegalMessagePane::viewDidAppear(bool animated) {
    XTViewController::viewDidAppear(animated);
    if (webView_) webView_->flashScrollIndicators();
}

bool ZEBLegalMessagePane::webViewShouldStartLoadWithRequestNavigationType(UXWebView&, const std::string& url,
                                                                          UXWebViewNavigationType kind) {
    if (kind != UXWebViewNavigationType::LinkClicked) return true;
    if (!url.empty() && url[0] == '#') return true;
    // A tapped link leaves the app, and only for a web address.
    auto address = KQURL::URLWithString(url);
    if (address && (address->scheme() == "http" || address->scheme() == "https"))
        UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*address, {});
    else
        KQLogError(zeb_log(), "Not opening a legal link that is no web address");
    return false;
}

#define ZEB_LEGAL_PANE_INIT(Name)                                 \
    std::shared_ptr<Name> Name::init() {                          \
        auto page = std::shared_ptr<Name>(new Name());            \
        page->setUpWebView();                                     \
        return page;                                              \
    }
ZEB_LEGAL_PANE_INIT(ZEBLegalNoticesPane)
ZEB_LEGAL_PANE_INIT(ZEBLicensePane)
ZEB_LEGAL_PANE_INIT(ZEBWarrantyPointerPane)
ZEB_LEGAL_PANE_INIT(ZEBRFExposurePane)
ZEB_LEGAL_PANE_INIT(ZEBBuiltinAppsPane)

std::string ZEBLegalNoticesPane::title() const { return text("LEGAL_NOTICES"); }
std::string ZEBLicensePane::title() const { return text("LICENSE"); }
std::string ZEBWarrantyPointerPane::title() const { return text("WARRANTY_POINTER"); }
std::string ZEBRFExposurePane::title() const { return text("RF_EXPOSURE"); }
std::string ZEBBuiltinAppsPane::title() const { return text("BUILTIN_APPS"); }

bool ZEBLegalNoticesPane::adjustTextDirection() const { return false; }
bool ZEBLicensePane::adjustTextDirection() const { return false; }
bool ZEBWarrantyPointerPane::adjustTextDirection() const { return true; }
bool ZEBRFExposurePane::adjustTextDirection() const { return false; }
bool ZEBBuiltinAppsPane::adjustTextDirection() const { return false; }

std::optional<std::string> ZEBLegalNoticesPane::markupString() const {
    auto pane = ZEBLegalController::lastLegalController();
    return pane ? pane->legalNoticesMarkup() : std::nullopt;
}

std::optional<std::string> ZEBBuiltinAppsPane::markupString() const {
    auto pane = ZEBLegalController::lastLegalController();
    return pane ? pane->builtinAppsMarkup() : std::nullopt;
}

std::optional<std::string> ZEBLicensePane::markupString() const {
    auto pane = ZEBLegalController::lastLegalController();
    if (pane && pane->licenseMarkup()) return pane->licenseMarkup();
    std::string version = watchString(VXDevicePropertyMarketingVersion);
    if (version.empty()) version = watchString(VXDevicePropertySystemVersion);
    const std::string address = ZEBLegalWebAddress();
    return KQFormat(text("LICENSE_FALLBACK"), version, KQFormat("<a href=\"%@\">%@</a>", address, address));
}

std::optional<std::string> ZEBWarrantyPointerPane::markupString() const {
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    attributes->setDevice(activeWatch());
    return text(attributes->hasTwoYearWarranty() ? "WARRANTY_POINTER_DETAIL_2Y" : "WARRANTY_POINTER_DETAIL_1Y");
}

std::optional<std::string> ZEBRFExposurePane::markupString() const {
    auto pane = ZEBLegalController::lastLegalController();
    if (!pane || !pane->rfExposureMarkup()) return std::nullopt;
    std::string markup = *pane->rfExposureMarkup();
    if (!pane->sarURLAdded()) {
        const auto languages = KQBundle::preferredLocalizationsFromArrayForPreferences(KQBundle::mainBundle()->localizations(),
                                                                                       KQLocale::preferredLanguages());
        const std::string language = languages.empty() || languages.front().empty() ? std::string("en") : languages.front();
        const std::string address = ZEBLegalWebHost() + "/legal/rfexposure/" + watchString(VXDevicePropertyProductType) + "/" +
                                    language + "/";
        // A secure address, where the pointer once named a plain one.
        markup += KQFormat(text("RF_URL_INFO", "Localizable"), KQFormat("<a href=\"https://%@\">%@</a>", address, address));
    }
    if (XKTDeviceHasCellularDataCapability(activeWatch())) markup += text("CELLULAR_INFO", "Tidora");
    return markup;
}
