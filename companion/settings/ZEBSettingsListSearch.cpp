// The settings list's side of settings search: what it indexes when, how
// results are ordered and given icons, and what a chosen result opens.

#include <limits>

#include "companion/settings/ZEBCoreScoutraIndexer.h"
#include "companion/settings/ZEBSettingsListController.h"
#include "companion/settings/legal/ZEBLegalController.h"
#include "companion/shell/ZEBActiveWatchCell.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/settingskit/XTSettingsKitStrings.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/settingskit/XTSettingsSessionSteps.h"
#include "platform/ui/UXScreen.h"

namespace {

// Both the index calls and the delete call below pass this same prefix.
// searchResultsControllerDidSelectURL compares chosen results with text that starts with it, so a
// change here must be made there too.
constexpr const char kURLPrefix[] = "zizazi";

}  // namespace

// Callbacks handed to the indexer or the main queue capture this weak reference, so a search still
// running does not keep a closed list alive. Like any use of shared_from_this(), it needs the list
// to be owned by a shared_ptr already.
std::weak_ptr<ZEBSettingsListController> ZEBSettingsListController::weakSelf() {
    return std::static_pointer_cast<ZEBSettingsListController>(shared_from_this());
}

// Builds the search pair after the base has loaded its view. The results controller comes first
// because the search controller is created around it. Until this has run both members are null,
// which is why other methods test them or load the view first.
void ZEBSettingsListController::loadView() {
    ZEBPreferencesListController::loadView();
    auto self = std::static_pointer_cast<ZEBSettingsListController>(shared_from_this());
    scoutraResultsController_ = XTScoutraSearchResultsController::init();
    scoutraResultsController_->setDelegate(std::static_pointer_cast<XTScoutraSearchResultsControllerDelegate>(self));
    scoutraSearchController_ = XTKeyboardNavigationSearchController::initWithSearchResultsController(scoutraResultsController_);
    scoutraSearchController_->setSearchResultsUpdater(std::static_pointer_cast<XTSearchResultsUpdating>(self));
    scoutraSearchController_->searchBar()->setPlaceholder(ZEBLocalizedSettingsString("SEARCH_SETTINGS_PLACEHOLDER"));
    // The search bar reports to the search controller, not to the list. The list hears about the
    // end of editing only through the editing delegate set on the next line.
    scoutraSearchController_->searchBar()->setDelegate(scoutraSearchController_);
    scoutraSearchController_->setEditingDelegate(std::static_pointer_cast<XTSearchBarEditingDelegate>(self));
    scoutraSearchController_->setAdditionalSafeAreaInsets(UXEdgeInsets{20, 0, 0, 0});
}

std::function<void()> ZEBSettingsListController::reloadResultsCompletion() {
    auto weak = weakSelf();
    // The index answers on its queue; the results are redrawn on the main queue while the list lives.
    return [weak] {
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->reloadResultsWhenActive();
        });
    };
}

// Indexing can finish before loadView() has created the search controller, or while nobody is
// searching. In both cases there are no visible results to redraw and the call does nothing.
void ZEBSettingsListController::reloadResultsWhenActive() {
    if (scoutraSearchController_ && scoutraSearchController_->isActive()) scoutraResultsController_->reloadTable();
}

// Puts the work off to a later turn of the main queue, so rows() is read after the caller has
// finished what it is doing to the list.
void ZEBSettingsListController::reindexIfNeeded() {
    auto weak = weakSelf();
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->indexSpecifiersIfNeeded();
    });
}

// Hands over the whole current row list, whereas the insert and remove methods below pass just the
// rows that changed. The call does not wait for the index; the completion redraws open results
// later.
void ZEBSettingsListController::indexSpecifiersIfNeeded() {
    ZEBCoreScoutraIndexer::sharedInstance()->reindexSpecifiersIfNeededBundleWithURLPrefixWaitForCompletionSetHasIndexedCompletion(
        rows(), bundle(), kURLPrefix, false, true, reloadResultsCompletion());
}

// The log entry is written before the request goes out, so indexingLog() tells what was asked for
// and in which order, not what the index has finished.
void ZEBSettingsListController::insertContiguousSpecifiersForIndexing(const std::vector<XTSpecifierRef>& rows) {
    for (const auto& row : rows) indexingLog_.push_back("index " + row->identifier());
    ZEBCoreScoutraIndexer::sharedInstance()->indexSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(
        rows, XTSettingsKitBundle(), kURLPrefix, false, reloadResultsCompletion());
}

// Counterpart of the insert method: it must use the same bundle and prefix as that method, so that
// both speak of the same entries.
void ZEBSettingsListController::removeContiguousSpecifiersFromIndexing(const std::vector<XTSpecifierRef>& rows) {
    for (const auto& row : rows) indexingLog_.push_back("unindex " + row->identifier());
    ZEBCoreScoutraIndexer::sharedInstance()->deleteSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(
        rows, XTSettingsKitBundle(), kURLPrefix, false, reloadResultsCompletion());
}

// Starts a search for the bar's text and passes what the indexer finds to the results controller.
// The handlers may run on another queue, so both hop to the main queue and do nothing once the
// list is gone.
void ZEBSettingsListController::updateSearchResultsForSearchController(XTKeyboardNavigationSearchController& controller) {
    auto weak = weakSelf();
    ZEBCoreScoutraIndexer::sharedInstance()->topHitSearchForStringKeyboardLanguageFoundItemsHandlerCompletionHandler(
        controller.searchBar()->text(), "en",
        [weak](const std::vector<XTScoutraItem>& items) {
            // The items are copied into the block, because the reference is only good during the
            // handler's own call.
            KQQueue::main()->async([weak, items] {
                if (auto self = weak.lock()) self->scoutraResultsController_->searchQueryFoundItems(items);
            });
        },
        [weak] {
            KQQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->scoutraResultsController_->searchQueryCompleted();
            });
        });
    // This comes after the search was issued and still runs before any result is delivered: the
    // handlers only queue main-queue blocks, and those wait until this main-queue method has
    // returned.
    scoutraResultsController_->searchQueryStarted();
}

// Opens the result first. A URL that starts with the root "(null)" names no page to go to, so the
// search is then closed, on a later main-queue turn rather than inside the results controller's
// own callback. With "zizazi:root=(null)&path=A" the search closes; with
// "zizazi:root=GENERAL_LINK" it is left as it is.
void ZEBSettingsListController::searchResultsControllerDidSelectURL(XTScoutraSearchResultsController&, const std::string& url) {
    if (auto app = ZEBPreferencesAppController::shared()) app->processURLAnimatedFromSearch(url, true, true);
    KQLogDefault(zeb_log(), "[url absoluteString] -> %{public}@", url);
    if (url.rfind("zizazi:root=(null)", 0) == 0) {
        auto weak = weakSelf();
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock(); self && self->scoutraSearchController_) self->scoutraSearchController_->setActive(false);
        });
    }
}

// Orders result categories as their rows stand in the list. A category without a row gets the
// largest position and sorts last: rows 3 and 7 give -1, an unknown category against row 7 gives
// 1, and two unknown ones tie at 0.
int64_t ZEBSettingsListController::searchResultsControllerSortCategory1SortCategory2(XTScoutraSearchResultsController&,
                                                                                    const std::string& a, const std::string& b) {
    auto position = [this](const std::string& id) {
        const int64_t index = indexOfSpecifierID(id);
        return index < 0 ? std::numeric_limits<int64_t>::max() : index;
    };
    const int64_t x = position(a), y = position(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Tries the icon sources in turn: the row's square icon, its lazily loaded app icon, the image of
// the watch cell and last the icon cache of the link cells. A source that yields nothing lets the
// next one try.
UXImageRef ZEBSettingsListController::searchResultsControllerIconForCategory(XTScoutraSearchResultsController&,
                                                                             const std::string& category) {
    auto row = specifierForID(category);
    if (!row || row->identifier() != category) return nullptr;
    if (auto square = row->propertyForKey(ZEBSquareIconNameKey); square.isString()) {
        if (auto icon = ZEBIconImageForDisplay(UXImage::imageFileNamedInBundleScale(square.stringValue(), nullptr, 2))) return icon;
    }
    const KQValue lazy = row->propertyForKey(XTLazyIconAppID);
    if (lazy.isString()) {
        if (lazy.stringValue() == "LAUREX_ROW_ID") {
            if (auto icon = ZEBIconImageForDisplay(UXImage::imageFileNamedInBundleScale("LaurexIcon", bundle(), 2))) return icon;
        } else {
            // The answer may arrive after the wait below has given up and this method has
            // returned. Semaphore, result and lock are therefore shared with the block instead of
            // living on the stack.
            auto answered = KQSemaphore::create(0);
            auto icon = std::make_shared<UXImageRef>();
            auto lock = std::make_shared<std::mutex>();
            // The answer is delivered on a global queue because this thread blocks in wait(); a
            // block queued behind it on the same queue could not run in time. A screen scale of 3
            // asks for variant 48, a scale of 2 for 47.
            VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantQueueBlockTimeout(
                lazy.stringValue(), UXScreen::mainScreen()->scale() > 2 ? 48 : 47, KQQueue::global(KQQoS::Default),
                [answered, icon, lock](UXImageRef answer) {
                    std::lock_guard guard(*lock);
                    *icon = std::move(answer);
                    answered->signal();
                },
                0.1);
            // After a timeout or a null answer the code goes on to the cache at the end, so a slow
            // icon service delays a category by about a tenth of a second at most here.
            if (answered->wait(0.1)) {
                std::lock_guard guard(*lock);
                if (*icon) return *icon;
            }
        }
    }
    if (row->identifier() == "ActiveWatch")
        if (auto cell = kq::as<ZEBActiveWatchCell>(XTCellForSpecifier(row)))
            if (auto image = cell->searchIconImage()) return image;
    // Last resort: an icon that a link cell has already cached under this app identifier. A row
    // without such an identifier ends with no icon.
    return lazy.isString() ? ZEBLinkCell::_iconCache().objectForKey(lazy.stringValue()) : nullptr;
}

// When a result is selected, ending the edit means opening that result, and false keeps the bar in
// editing. Otherwise editing ends normally.
bool ZEBSettingsListController::searchBarShouldEndEditing(UXSearchBar&) {
    if (scoutraResultsController_ && scoutraResultsController_->hasSelectedResult()) {
        scoutraResultsController_->showSelectedSearchResult();
        return false;
    }
    return true;
}

void ZEBSettingsListController::searchBarTextDidEndEditing(UXSearchBar&) {
    if (!isFirstResponder()) becomeFirstResponder();
}

// Compares the exact class name, so views of derived classes stay. It removes one view per call
// and returns at once, not walking on through a subview list that has just changed.
void ZEBSettingsListController::_hackToRemoveExtraSearchView() {
    for (const auto& view : table()->subviews())
        if (view && view->className() == "UXView") {
            view->removeFromSuperview();
            return;
        }
}

namespace {

// Session steps of settings pages act on the settings root's top page and the root list's search.
const bool kSessionPagesRegistered = [] {
    // Each closure looks up the app and its settings root when it is called, not now: this runs
    // during static initialisation, when the app controller need not exist yet.
    XTSetSessionSettingsPages({[]() -> std::shared_ptr<XTListController> {
                                   auto app = ZEBPreferencesAppController::shared();
                                   auto root = app ? app->settingsController() : nullptr;
                                   if (!root) return nullptr;
                                   auto pages = root->viewControllers();
                                   // Walks from the top of the stack down, so a page on top that
                                   // is not a list is passed over and the nearest list below it is
                                   // used.
                                   for (auto it = pages.rbegin(); it != pages.rend(); ++it)
                                       if (auto list = std::dynamic_pointer_cast<XTListController>(*it)) return list;
                                   return root->rootListController();
                               },
                               []() -> std::shared_ptr<XTListController> {
                                   auto app = ZEBPreferencesAppController::shared();
                                   auto root = app ? app->settingsController() : nullptr;
                                   return root ? root->rootListController() : nullptr;
                               },
                               []() -> std::shared_ptr<XTKeyboardNavigationSearchController> {
                                   auto app = ZEBPreferencesAppController::shared();
                                   auto root = app ? app->settingsController() : nullptr;
                                   auto list = root ? std::dynamic_pointer_cast<ZEBSettingsListController>(root->rootListController()) : nullptr;
                                   if (!list) return nullptr;
                                   // The search controller is created in loadView(), so without
                                   // this a root list that has not been shown yet would answer
                                   // null.
                                   list->loadViewIfNeeded();
                                   return list->scoutraSearchController();
                               }});
    // {"step": "settingsDocument"}: the top page's document (a legal page) to the report, its title then its text;
    // fails while the document is still empty (its text comes from the watch).
    KQSessionSteps::registerStep("settingsDocument", "adds the top page's document (title, then text) to the report", [](const KQDictionary& arguments) -> std::optional<std::string> {
        // The step takes no arguments. A returned string is the reason for failure; nullopt means
        // success.
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
        auto app = ZEBPreferencesAppController::shared();
        auto root = app ? app->settingsController() : nullptr;
        auto pages = root ? root->viewControllers() : std::vector<std::shared_ptr<UXViewController>>{};
        // Only the topmost page counts here; a document further down the stack is not searched
        // for.
        auto page = pages.empty() ? nullptr : std::dynamic_pointer_cast<ZEBLegalMessagePane>(pages.back());
        if (!page || !page->webView()) return std::string("there is no document on top");
        if (page->webView()->text().empty()) return std::string("the document on top is empty");
        KQSessionSteps::appendToReport("# settings document " + page->title() + "\n" + page->webView()->text());
        return std::nullopt;
    });
    return true;
}();

}  // namespace
