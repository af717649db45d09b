#pragma once

// A search controller over a search bar: while active the bar is the first
// responder and every change of its text (typing, or setting it through the
// controller) tells the results updater. Dismissal tells the delegate
// before and after, empties the text and tells the updater once more. The
// page it belongs to installs it on its navigation item (held by the page;
// the item only finds it again). Presentation flags are data. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSearchBar.h"

class UXSearchController;

class UXSearchResultsUpdating {
public:
    virtual ~UXSearchResultsUpdating() = default;
    virtual void updateSearchResultsForSearchController(UXSearchController& controller) = 0;
};

class UXSearchControllerDelegate {
public:
    virtual ~UXSearchControllerDelegate() = default;
    virtual void willPresentSearchController(UXSearchController&) {}
    virtual void didPresentSearchController(UXSearchController&) {}
    virtual void willDismissSearchController(UXSearchController&) {}
    virtual void didDismissSearchController(UXSearchController&) {}
};

class UXSearchController : public KQObject {
    KQ_CLASS(UXSearchController, KQObject)

public:
    // Results shown in the presenting page itself when `resultsController` is nil.
    static std::shared_ptr<UXSearchController> initWithSearchResultsController(std::shared_ptr<UXViewController> resultsController);
    ~UXSearchController() override;

    const std::shared_ptr<UXSearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<UXViewController>& searchResultsController() const { return resultsController_; }
    // Held weakly.
    void setSearchResultsUpdater(std::weak_ptr<UXSearchResultsUpdating> updater) { updater_ = std::move(updater); }
    std::shared_ptr<UXSearchResultsUpdating> searchResultsUpdater() const { return updater_.lock(); }
    void setDelegate(std::weak_ptr<UXSearchControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UXSearchControllerDelegate> delegate() const { return delegate_.lock(); }

    bool isActive() const { return active_; }
    // Activating focuses the bar and updates once; deactivating dismisses.
    void setActive(bool active);
    // Sets the bar's text and, while active, updates.
    void setSearchText(std::string text);

    // Test face: the text typed into the bar; the updater hears it, active or not.
    void _setSearchTextFromUser(std::string text);

    bool obscuresBackgroundDuringPresentation() const { return obscuresBackground_; }
    void setObscuresBackgroundDuringPresentation(bool obscures) { obscuresBackground_ = obscures; }

protected:
    UXSearchController() = default;

private:
    void _update();

    std::shared_ptr<UXSearchBar> searchBar_;
    std::shared_ptr<UXViewController> resultsController_;
    std::weak_ptr<UXSearchResultsUpdating> updater_;
    std::weak_ptr<UXSearchControllerDelegate> delegate_;
    KQObserverToken textObserver_;
    bool active_ = false;
    bool obscuresBackground_ = true;
};

using UXSearchControllerRef = std::shared_ptr<UXSearchController>;

// The navigation item's search controller, found by the item (weakly: the page holds it); nil for none.
void UXNavigationItemSetSearchController(const UXNavigationItem& item, const std::shared_ptr<UXSearchController>& controller);
void UXNavigationItemSetSearchController(const std::shared_ptr<UXNavigationItem>& item, const UXSearchControllerRef& controller);
std::shared_ptr<UXSearchController> UXNavigationItemSearchController(const UXNavigationItem& item);
// Whether the item's search bar hides while the content scrolls (yes by default).
bool UXNavigationItemHidesSearchBarWhenScrolling(const UXNavigationItem& item);
void UXNavigationItemSetHidesSearchBarWhenScrolling(const std::shared_ptr<UXNavigationItem>& item, bool hides);
// Collapses the bar of the item's search controller to height 0 over
// `duration`, then runs `completion` (main queue); with nothing to collapse
// the completion runs at once.
void UXNavigationItemCollapseSearchPalette(const std::shared_ptr<UXNavigationItem>& item, double duration,
                                           std::function<void()> completion);
// Whether a page defines the presentation context of what it presents (data only).
void UXViewControllerSetDefinesPresentationContext(const UXViewController& page, bool defines);
bool UXViewControllerDefinesPresentationContext(const UXViewController& page);
