// zizazi: URLs: parsing, opening the page a URL names, the saved position,
// the one-time update jump and the activity URLs.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPairedDeviceList.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQBundle.h"
#include "companion/setup/ZEBSetupController.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTOAuthAccountRedirectURLController.h"
#include "platform/settingskit/XTURLHandling.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

namespace {

inline constexpr const char kSearchableItemActionType[] = "com.kq.search.openItem";
inline constexpr const char kSearchableItemIdentifierKey[] = "searchableItemIdentifier";
inline constexpr const char kProvisioningActivityType[] = "com.orvane.veska.ledgra.provisioning";
inline constexpr const char kLaunchedByMarker[] = "launchedBy=";

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty piece, so
// callers filter where that matters.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// What follows the scheme's colon; the whole text without a scheme.
std::string resourceSpecifier(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return url;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        // A letter must come first; digits, "+", "-" and "." may follow. In "root=a:b" the "="
        // rules out a scheme, so the text comes back whole instead of being cut at the colon.
        const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                        (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return url;
    }
    return url.substr(colon + 1);
}

// Equal lengths mean no scheme was found, since a found one takes at least its letter and colon
// away. For "zizazi:root=A" the sizes are 13 and 6, and 13 - 6 - 1 leaves the six letters before
// the colon. The result is lower case, so callers compare it with lower-case names.
std::string schemeOf(const std::string& url) {
    const std::string rest = resourceSpecifier(url);
    if (rest.size() == url.size()) return {};
    std::string scheme = url.substr(0, url.size() - rest.size() - 1);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// The app's bundle identifier as a scheme is the store's; other schemes may be an account sign-in's redirect.
std::string ownBundleScheme() {
    // Lowered like the result of schemeOf(), or an identifier with capitals would never equal it.
    std::string scheme = KQBundle::mainBundle()->bundleIdentifier();
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// The query-allowed characters stay; "#" and the rest are encoded.
std::string percentEncodeForQuery(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes matter: a negative char would be invalid for isalnum and would give a
    // negative index into the digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-._~!$&'()*+,;=:@/?").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            // "#" is 0x23, so its halves 2 and 3 give "%23". "&", "=" and "/" pass unchanged,
            // which lets a whole position be encoded in one go without losing its structure; "%"
            // itself is encoded.
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Rounds to a whole number, 12.6 to "13"; snprintf cuts an enormous value short rather than
// overrunning the buffer.
std::string offsetText(double offset) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.0f", offset);
    return buffer;
}

// A page that doesn't report an offset counts as being at its top.
double offsetOf(const std::shared_ptr<UXViewController>& page) {
    auto offset = std::dynamic_pointer_cast<XTViewControllerOffsetProtocol>(page);
    return offset ? offset->verticalContentOffset() : 0;
}

// Pages must opt in: one without the protocol counts as not showable, which ends the saved path in
// generateURL() and the kept pages in _clearControllersForSuspendedState().
bool showableFromSuspendedState(const std::shared_ptr<UXViewController>& page) {
    auto suspended = std::dynamic_pointer_cast<XTSuspendedStateProtocol>(page);
    return suspended && suspended->canBeShownFromSuspendedState();
}

// The pointer is borrowed and valid only while the caller holds the page; a null page or one of
// another type gives null.
XTController* settingsPage(const std::shared_ptr<UXViewController>& page) { return dynamic_cast<XTController*>(page.get()); }

// "path=ActiveWatchSpecialCase" on the device list opens the active watch's own page.
void openActiveDeviceDetailsIfAsked(const std::shared_ptr<UXViewController>& controller,
                                    const std::vector<std::string>& items) {
    // The exact class is compared, which is what makes the unchecked cast below valid. Only the
    // first path item is looked at.
    if (!controller || controller->objectClass() != ZEBPairedDeviceListViewController::kqClass() || items.empty()) return;
    if (ObjectAndOffsetForURLPair(items.front())[XTURLObjectKey].stringValue() != "ActiveWatchSpecialCase") return;
    std::static_pointer_cast<ZEBPairedDeviceListViewController>(controller)->pushActiveDeviceDetails();
}

}  // namespace

// Splitting comes before decoding, so an encoded separator stays part of its value:
// "root=A%230&path=B%26C" gives root "A#0" and path "B&C". Keys are used undecoded.
KQDictionary ZEBPreferencesAppController::keyValueDictionaryForURL(const std::string& url) {
    KQDictionary entries;
    for (const std::string& piece : split(resourceSpecifier(url), '&')) {
        const auto parts = split(piece, '=');
        // A piece needs exactly one "=": both "root" and "a=b=c" are dropped without a log entry.
        if (parts.size() != 2) continue;
        auto value = XTStringByRemovingPercentEncoding(parts[1]);
        if (!value) {
            KQLogError(zeb_log(), "URL entry %{public}@ has malformed percent-encoding: dropped", parts[0]);
            continue;
        }
        entries.set(parts[0], *value);
    }
    return entries;
}

// Takes everything after the last marker, undecoded, so "zizazi:root=A&launchedBy=B" gives "B",
// while an entry following the marker would become part of the value. With no marker the whole
// text after the scheme is returned.
std::string ZEBPreferencesAppController::getLaunchedByValueForURL(const std::string& url) {
    const std::string rest = resourceSpecifier(url);
    const size_t at = rest.rfind(kLaunchedByMarker);
    return at == std::string::npos ? rest : rest.substr(at + std::string_view(kLaunchedByMarker).size());
}

// The provisioning activity maps to a fixed page, whose "%230" decodes to "#0". For a search
// result the identifier is itself the URL and is returned unchanged; one that is not a string,
// like any other activity type, gives nothing.
std::optional<std::string> ZEBPreferencesAppController::urlForActivity(const UXUserActivity& activity) {
    if (activity.activityType == kProvisioningActivityType)
        return std::string("zizazi:root=com.orvane.VeskaLedgraZizaziSettings%230");
    if (activity.activityType == kSearchableItemActionType) {
        const KQValue identifier = activity.userInfo[kSearchableItemIdentifierKey];
        if (identifier.isString()) return identifier.stringValue();
    }
    return std::nullopt;
}

// The flag lives in the active watch's own domain, so each watch has its own jump. While an update
// waits the first call returns the URL and later calls nothing; a call that finds no update
// removes the flag, so the next update can jump again.
std::optional<std::string> ZEBPreferencesAppController::oneTimeJumpURL() {
    auto domain = activeWatchZizaziDomainAccessor();
    if (!domain) return std::nullopt;
    domain->synchronize();
    const bool jumped = domain->boolForKey(ZEBBadgedForSoftwareUpdateJumpOnceKey);
    if (!hasUpdateAvailable()) {
        domain->removeObjectForKey(ZEBBadgedForSoftwareUpdateJumpOnceKey);
        domain->synchronize();
        return std::nullopt;
    }
    if (jumped) return std::nullopt;
    // Stored before the URL is returned: the jump counts as used even if the caller then doesn't
    // open it.
    domain->setBoolForKey(true, ZEBBadgedForSoftwareUpdateJumpOnceKey);
    domain->synchronize();
    return std::string(ZEBSoftwareUpdateURL);
}

bool ZEBPreferencesAppController::applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary& options) {
    const std::string text = url.description();
    // Refused before any state changes; this is the only path that returns false.
    if (setupController_) {
        KQLogDefault(zeb_log(), "Setup is shown: not handling URL %@", text);
        return false;
    }
    const std::string source = options["UXApplicationOpenURLOptionsSourceApplicationKey"].stringValue();
    // The source is checked ahead of the scheme, so a URL from this sender never reaches the page
    // handling below. It is reported as handled even when its action is unsupported.
    if (source == ZEBSharingDaemonBundleID) {
        std::string action;
        for (const std::string& piece : split(url.query(), '&')) {
            const auto parts = split(piece, '=');
            // If "action" occurs more than once, the last one counts.
            if (parts.size() == 2 && parts[0] == "action") action = parts[1];
        }
        if (action == "StartPairing")
            presentNewPairingFlowIfPossibleWithAnimation(true);
        else
            KQLogDefault(zeb_log(), "Unsupported nearby-watch query %@", url.query());
        return true;
    }
    // Raised only past the two early exits above; this method doesn't lower it again.
    isLoadingExternalURL_ = true;
    const std::string scheme = schemeOf(text);
    if (scheme == "zizazi") {
        // The prefix is case-sensitive, unlike the scheme, which schemeOf() has lowered.
        if (url.resourceSpecifier().starts_with("FOLLOWUP")) {
            const KQClass* cls = KQClass::named("ZEBOrvaneIDController");
            auto followUp = cls ? kq::as<UXViewController>(cls->create()) : nullptr;
            if (!followUp) {
                KQLogDefault(zeb_log(), "No account follow-up page: ZEBOrvaneIDController is absent");
            } else {
                auto navigation = ZEBPathmateNavigationController::init();
                navigation->pushViewControllerAnimated(followUp, false);
                // The kit's bar style, with its options first, as the settings list's bar has it.
                XKTApplyStyleToNavBarOptions(navigation->navigationBar(), 1);
                XKTApplyStyleToNavBar(navigation->navigationBar());
                // The button belongs to the page, so a strong reference here would tie the app
                // controller's lifetime to it.
                std::weak_ptr<ZEBPreferencesAppController> weak =
                    std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
                followUp->navigationItem()->setLeftBarButtonItemAnimated(
                    UXBarButtonItem::initWithTitleStyleAction(
                        KQBundle::mainBundle()->localizedStringForKey("CANCEL", {}, "Localizable"), UXBarButtonItemStyle::Plain,
                        [weak](UXBarButtonItem&) {
                            if (auto self = weak.lock()) self->doneFollowUp();
                        }),
                    false);
                settingsController_->presentViewControllerAnimatedCompletion(navigation, true, nullptr);
            }
        } else {
            processURL(text);
        }
    } else if (scheme == "facegallery") {
        // Without a gallery tab nothing is selected, yet the URL still counts as opened.
        if (galleryViewController_) setSelectedTabBarViewController(galleryViewController_);
    } else if (scheme != ownBundleScheme() && XTOAuthAccountRedirectURLController::sharedInstance().handleOAuthRedirectURL(text)) {
        KQLogDefault(zeb_log(), "An account sign-in took the redirect");
    } else if (storeURLHandler) {
        storeURLHandler(text, source);
    } else if (auto store = bazaroController(); store && KQSelectors::respondsToSelector(store.get(), "openURL:sourceApplication:annotation:")) {
        KQSelectors::perform(store, "openURL:sourceApplication:annotation:", KQArray{KQValue(text), KQValue(source), KQDictionary()});
    } else {
        KQLogDefault(zeb_log(), "No store controller for URL %@", text);
    }
    KQLogDefault(zeb_log(), "Opened URL %@", text);
    return true;
}

// With several pages open the root page is left out, so General with About on top gives "About";
// General alone gives "General". The list ends at the first page without a specifier, so it has no
// gaps.
std::vector<std::string> ZEBPreferencesAppController::currentSpecifierIDPath() {
    std::vector<std::string> path;
    auto pages = settingsController_->viewControllers();
    if (pages.size() > 1) pages.erase(pages.begin());
    for (const auto& page : pages) {
        auto xt = settingsPage(page);
        if (!xt || !xt->specifier()) break;
        path.push_back(xt->specifier()->identifier());
    }
    return path;
}

void ZEBPreferencesAppController::_setOffsetForControllerFromObjectPair(const std::shared_ptr<UXViewController>& controller,
                                                                       const KQDictionary& pair) {
    auto offset = std::dynamic_pointer_cast<XTViewControllerOffsetProtocol>(controller);
    if (!offset) return;
    // A negative offset becomes 0, and 0 lets a named item decide; a positive offset wins over the
    // name.
    const double value = std::max(0.0, pair[XTURLOffsetValueKey].doubleValue());
    const std::string item = pair[XTURLOffsetItemKey].stringValue();
    if (value != 0)
        offset->setDesiredVerticalContentOffset(value);
    else if (!item.empty())
        offset->setDesiredVerticalContentOffsetItemNamed(item);
}

// The second argument is ignored. Both stacks are emptied without animation, and General is
// selected only when the split view isn't collapsed.
void ZEBPreferencesAppController::popToRootOfSettingsSelectGeneralPerformWithoutDeferringTransitions(bool select, bool) {
    auto rootList = settingsController_->rootListController();
    if (auto navigation = rootList->navigationController()) navigation->popToRootViewControllerAnimated(false);
    // The pages a root row opens live in the settings root here, not above the root list.
    settingsController_->popToRootViewControllerAnimated(false);
    if (select && !settingsSplitView_->isCollapsed()) rootList->selectGeneralCategoryForced(true);
}

// Selects My Watch, finds the root row, then either reuses the pages already open or gets the
// root's page, and passes the rest of the path to _performURLHandlingForRootListController(). A
// URL without a root stops after the tab is selected; one with an unknown or disabled root opens
// no page.
void ZEBPreferencesAppController::processURLAnimatedFromSearch(const std::string& url, bool animated, bool fromSearch) {
    processedURLs_.push_back(url);
    if (getLaunchedByValueForURL(url) == ZEBLaunchedByVeskaRegistry) launchedByVeskaRegistry_ = true;
    KQDictionary dictionary = keyValueDictionaryForURL(url);
    const KQDictionary rootPair = ObjectAndOffsetForURLPair(dictionary["root"].stringValue());
    const std::string rootID = rootPair[XTURLObjectKey].stringValue();

    const auto& tabs = rootViewController_->viewControllers();
    // The page may not be in the bar, as when _viewControllers() is still putting the next list
    // together, so it is selected only if found there.
    if (myWatchViewController_ && std::find(tabs.begin(), tabs.end(), myWatchViewController_) != tabs.end())
        setSelectedTabBarViewController(myWatchViewController_);
    if (rootID.empty()) return;
    // A page presented over the settings would otherwise cover the one about to be opened.
    if (settingsController_->presentedViewController())
        settingsController_->dismissViewControllerAnimatedCompletion(false, nullptr);

    auto rootList = settingsController_->rootListController();
    // The name may be a row's identifier or its bundle; the identifier is tried first.
    XTSpecifierRef rootSpecifier = rootList->specifierForID(rootID);
    if (!rootSpecifier) rootSpecifier = rootList->specifierForBundle(rootID);
    const auto rootPath = rootSpecifier ? rootList->indexPathForSpecifier(rootSpecifier) : std::nullopt;

    if (rootID.starts_with("ROOT")) {
        XTPopRecursivelyToRootController(settingsController_);
        // Collapsed, the settings root stands above the root list: back to the list itself.
        auto navigation = rootList->navigationController();
        if (navigation) navigation->popToRootViewControllerAnimated(false);
        const std::string row = rootPair[XTURLOffsetItemKey].stringValue();
        // A list under another page scrolls when it comes back into sight.
        if (navigation && navigation->topViewController() == rootList)
            rootList->_scrollToSpecifierWithIDAnimated(row, false);
        else
            rootList->setDesiredVerticalContentOffsetItemNamed(row);
    }
    if (!rootSpecifier) return;
    // A row without this property counts as enabled; only an explicit false stops the URL.
    const KQValue enabled = rootSpecifier->propertyForKey(XTEnabledKey);
    if (!enabled.isNil() && !enabled.boolValue()) return;

    const std::string pathText = dictionary["path"].stringValue();
    std::vector<std::string> items;
    if (!pathText.empty())
        for (auto& item : split(pathText, '/'))
            if (!item.empty()) items.push_back(item);
    // The settings root's stack holds no root list here, so its first page is the root page itself.
    const std::vector<std::string> shown = currentSpecifierIDPath();
    // matched takes the root and then the path items already on screen, remaining what is still to
    // open. With General and About shown, General's URL with path "About/Version" gives matched
    // {General, About} and remaining {Version}. Two or more entries therefore mean an open page
    // below the root can be reused.
    std::vector<std::string> matched;
    std::vector<std::string> remaining = items;

    std::shared_ptr<UXViewController> controller;
    auto category = rootList->categoryController();
    auto categoryPage = settingsPage(category);
    if (categoryPage && categoryPage->specifier() == rootSpecifier) {
        controller = category;
        matched.push_back(rootID);
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string object = ObjectAndOffsetForURLPair(items[i])[XTURLObjectKey].stringValue();
            // Stops at the first difference, because a page deeper in the stack is usable only if
            // all those beneath it match too.
            if (object.empty() || i >= shown.size() || object != shown[i]) break;
            matched.push_back(object);
            remaining.erase(remaining.begin());
        }
    } else if (rootList->wantsCustomControllerForRootSpecifierID(rootID)) {
        controller = rootList->customControllerForRootSpecifierID(rootID);
    } else {
        controller = rootList->controllerForSpecifier(rootSpecifier);
    }

    // For such a root the page isn't pushed here: the list opens it through its own row selection
    // further down.
    const bool deferred = rootList->shouldDeferPushForSpecifierID(rootID);
    // Ends up as the specifier of the page that receives the dictionary: the root's, unless a
    // reused page replaces it below.
    XTSpecifierRef specifier = rootSpecifier;
    bool found = true;
    if (!deferred) {
        // Nothing below the root can be reused, so the old stack is emptied before the root's page
        // is shown.
        if (matched.size() < 2) {
            settingsController_->setViewControllersAnimated({}, false);
        } else {
            // Searches from the top for the deepest matched page. With General, About and Legal
            // open and the path "About", it pops Legal and stops at About.
            found = false;
            const auto pages = settingsController_->viewControllers();
            for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
                auto page = settingsPage(*it);
                if (!page || !page->specifier() || page->specifier()->identifier() != matched.back()) continue;
                // A page already on top needs no pop. The pop is animated only when it is the last
                // step, not when more pages are still to open.
                if (*it != settingsController_->topViewController())
                    settingsController_->popToViewControllerAnimated(*it, remaining.empty());
                controller = *it;
                specifier = page->specifier();
                found = true;
                break;
            }
        }
    }

    // The list may not have been shown yet, and its table is needed for the selection that
    // follows.
    rootList->loadViewIfNeeded();
    if (rootPath) rootList->table()->selectRowAtIndexPath(*rootPath);
    dictionary.set("animate", animated);
    // The URLs carry no such key: the caller's flag is what the hand-over reads.
    dictionary.set("fromSearch", fromSearch);
    // The page opened finds on its specifier what it is handed, the hand-over flags included.
    specifier->setPropertyForKey(KQValue(dictionary), ZEBURLDictionaryKey);

    // The dictionary is already on the specifier at this point, so it is there when the row's
    // selection opens the page. A row without an index path can't be selected, and nothing opens.
    if (deferred) {
        if (rootPath) {
            rootList->table()->selectRowAtIndexPath(*rootPath);
            popToRootOfSettingsSelectGeneral(false);
            rootList->tableViewDidSelectRowAtIndexPath(*rootList->table(), *rootPath);
        }
        return;
    }
    // The matched page was not in the stack, so there is no page to pass the rest of the path to.
    if (!found) return;
    if (matched.size() < 2) {
        if (!controller) return;
        // The page gets its parent and specifier before it is shown or handed the URL, as both
        // steps may rely on them.
        if (auto page = settingsPage(controller)) {
            page->setParentController(rootList);
            page->setSpecifier(rootSpecifier);
        }
        _setOffsetForControllerFromObjectPair(controller, rootPair);
        _performURLHandlingForRootListController(rootList, controller, dictionary, items, true);
        openActiveDeviceDetailsIfAsked(controller, items);
        return;
    }
    if (!remaining.empty()) {
        // The handler gets a copy whose path holds only the items still to open, so pages already
        // shown aren't opened twice; the specifier was given the full path above.
        KQDictionary copy = dictionary;
        std::string joined;
        for (const auto& item : remaining) joined += (joined.empty() ? "" : "/") + item;
        copy.set("path", joined);
        _setOffsetForControllerFromObjectPair(controller, ObjectAndOffsetForURLPair(remaining.front()));
        _performURLHandlingForRootListController(rootList, controller, copy, remaining, false);
    } else if (!items.empty()) {
        _setOffsetForControllerFromObjectPair(controller, ObjectAndOffsetForURLPair(items.back()));
    }
    openActiveDeviceDetailsIfAsked(controller, items);
}

// Works in two steps, showing the page if it needs a push and then handing it the URL. The
// dictionary is passed by reference because a "controllers" entry may be added for the handler.
void ZEBPreferencesAppController::_performURLHandlingForRootListController(
    const std::shared_ptr<ZEBPreferencesListController>& rootList, const std::shared_ptr<UXViewController>& controller,
    KQDictionary& dictionary, const std::vector<std::string>& items, bool controllerNeedsPush) {
    const bool animate = dictionary["animate"].boolValue();
    const bool fromSearch = dictionary["fromSearch"].boolValue();
    KQLogDefault(zeb_log(), "Handling URL for %{public}@ from %{public}@", controller ? controller->className() : "nil",
                 rootList->className());
    auto handler = std::dynamic_pointer_cast<XTURLHandler>(controller);
    // Stays false when there is no path or the page has no prepare step, so such a handler still
    // gets the URL.
    bool declined = false;
    bool animatePush = false;
    if (!items.empty() && handler && handler->respondsToPrepareHandlingURL()) {
        const std::string object = ObjectAndOffsetForURLPair(items.front())[XTURLObjectKey].stringValue();
        if (!object.empty())
            declined = !handler->prepareHandlingURLForSpecifierIDResourceDictionaryAnimatePush(object, dictionary, &animatePush);
    }
    // A page that declines but asks for an animated push is simply shown, and so is one where an
    // animated URL ends.
    const bool plainPush = controllerNeedsPush && ((animatePush && declined) || (animate && items.empty()));
    // For an animated search result the page goes to the handler in "controllers" instead of being
    // shown here. On a phone one path item is enough; on other devices one item still shows the
    // page first, and two are needed.
    const bool collected = !plainPush && fromSearch && animate && (UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Phone || items.size() >= 2);
    if (collected) {
        KQArray controllers;
        if (controllerNeedsPush) controllers.add(KQValue(std::static_pointer_cast<const KQObject>(controller)));
        dictionary.set("controllers", controllers);
    }
    // The page is shown before it handles the URL, so whatever the handler opens comes after it.
    auto apply = [&] {
        if (!collected && controllerNeedsPush) {
            KQLogDefault(zeb_log(), "Showing %{public}@", controller->className());
            rootList->settingsSplitViewController()->showInitialViewController(controller);
        }
        if (!declined && handler) {
            KQLogDefault(zeb_log(), "Handing the URL to %{public}@", controller->className());
            handler->handleURL(dictionary);
        }
    };
    // Without animation the whole sequence runs inside the block, which also covers transitions
    // the handler starts there.
    if (animate) apply(); else UXView::performWithoutAnimation(apply);
    // Taken out again so that the caller's dictionary doesn't go on holding the page.
    if (collected) dictionary.remove("controllers");
}

// Saves where the user is as text that processURLAnimatedFromSearch() can read, such as
// "root=General#0&path=About#0". It isn't a pure read: it may pop pages and fill in missing
// identifiers.
void ZEBPreferencesAppController::generateURL() {
    auto container = settingsSplitView_->containerNavigationController();
    auto top = container->topViewController();
    // Read before the next step, which may take this very page off the stack.
    const double topOffset = offsetOf(top);
    if (!showableFromSuspendedState(top)) XTPopRecursivelyToRootController(container);

    std::string position = "root=";
    auto category = settingsPage(settingsController_->rootListController()->categoryController());
    if (category && category->specifier()) position += category->specifier()->identifier();
    position += '#' + offsetText(topOffset);
    const auto pages = container->viewControllers();
    bool first = true;
    // Starts at 1, as the bottom page has no place in the path; the root entry names the category
    // instead.
    for (size_t i = 1; i < pages.size(); ++i) {
        auto page = settingsPage(pages[i]);
        if (!page) continue;
        const auto& specifier = page->specifier();
        if (specifier && specifier->propertyForKey(XTIDKey).isNil()) specifier->setPropertyForKey(specifier->identifier(), XTIDKey);
        // The path ends at the first page that can't be shown again, since pages above it could
        // not be reached without it. Pages that aren't settings pages were skipped before this
        // test and don't end it.
        if (!showableFromSuspendedState(pages[i])) break;
        position += first ? "&path=" : "/";
        first = false;
        position += (specifier ? specifier->identifier() : std::string()) + "#" + offsetText(offsetOf(pages[i]));
    }
    auto defaults = KQUserDefaults::standardUserDefaults();
    // Whole seconds: the cast drops the fraction, so 1000.9 is stored as 1000.
    defaults->setObjectForKey(int64_t(static_cast<int32_t>(KQDate::now().timeIntervalSince1970())),
                              ZEBPreferencePositionTimeStampKey);
    // Each "#" becomes "%23" while "&" and "=" stay, which suits keyValueDictionaryForURL(): it
    // splits first and decodes afterwards.
    defaults->setObjectForKey(percentEncodeForQuery(position), ZEBPreferencePositionKey);
    defaults->synchronize();
}

// Keeps the unbroken run of pages, counted from the bottom, that can be shown after suspension,
// and closes the rest along with what is presented over them.
void ZEBPreferencesAppController::_clearControllersForSuspendedState(const std::shared_ptr<ZEBPreferencesRootController>& root) {
    auto top = root->topViewController();
    auto restorable = std::dynamic_pointer_cast<XTStateRestoration>(top) ? top : nullptr;
    if (restorable)
        if (auto shown = restorable->presentedViewController())
            if (std::dynamic_pointer_cast<XTSuspendedStateProtocol>(shown) && !showableFromSuspendedState(shown))
                restorable->dismissViewControllerAnimatedCompletion(false, nullptr);
    std::shared_ptr<UXViewController> kept;
    for (const auto& page : root->viewControllers()) {
        // Stops at the first refusal: with A showable, B not and C showable, only A is kept, since
        // C was reached through B.
        if (!showableFromSuspendedState(page)) break;
        kept = page;
    }
    bool cut = false;
    // The two are equal when every page is showable and the top one supports restoration, and then
    // the stack stays untouched. A top page without that support leads to the cut even if it is
    // showable.
    if (!kept || kept != restorable) {
        if (kept) {
            root->popToViewControllerAnimated(kept, false);
            if (auto list = std::dynamic_pointer_cast<XTListController>(kept))
                if (auto selected = list->table()->indexPathForSelectedRow()) list->table()->deselectRowAtIndexPathAnimated(*selected, false);
        } else {
            // Not even the bottom page can be shown, so the settings go back to their root with
            // General selected.
            popToRootOfSettingsSelectGeneral(true);
        }
        cut = true;
    }
    auto presented = root->presentedViewController();
    auto setup = std::dynamic_pointer_cast<XTSetupController>(presented);
    // After a cut whatever is still presented goes too, as the page it belonged to may be gone.
    // Without a cut only a setup page that can't be shown is closed, through its own dismissal.
    if (presented && (cut || (setup && !showableFromSuspendedState(presented)))) {
        if (setup)
            setup->dismissAnimated(false);
        else
            root->dismissViewControllerAnimatedCompletion(false, nullptr);
    }
}

// Reached from the follow-up page's Cancel button; with nothing presented it does nothing.
void ZEBPreferencesAppController::doneFollowUp() {
    if (settingsController_->presentedViewController()) settingsController_->dismissViewControllerAnimatedCompletion(true, nullptr);
}
