#pragma once

// A search controller: a search bar that tells its results updater when the
// text changes, shown by a navigation item. The navigation item's search
// controller and its hide-on-scroll switch are kept beside the item (free
// functions below), and the bar's palette can be collapsed before removal.

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXSearchBar.h"

class UXSearchController;
class UXNavigationItem;
class UXViewController;

class UXSearchControllerDelegate {
public:
    virtual ~UXSearchControllerDelegate() = default;
};

class UXSearchResultsUpdating {
public:
    virtual ~UXSearchResultsUpdating() = default;
    virtual void updateSearchResultsForSearchController(UXSearchController& controller) = 0;
};

class UXSearchController : public KQObject {
    KQ_CLASS(UXSearchController, KQObject)

public:
    // Without a results controller the searching page shows its own results.
    static std::shared_ptr<UXSearchController> initWithSearchResultsController(std::shared_ptr<UXViewController> results);
    ~UXSearchController() override;

    const std::shared_ptr<UXSearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<UXViewController>& searchResultsController() const { return results_; }
    std::shared_ptr<UXSearchControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UXSearchControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UXSearchResultsUpdating> searchResultsUpdater() const { return updater_.lock(); }
    void setSearchResultsUpdater(std::weak_ptr<UXSearchResultsUpdating> updater) { updater_ = std::move(updater); }
    // Data only.
    bool obscuresBackgroundDuringPresentation() const { return obscures_; }
    void setObscuresBackgroundDuringPresentation(bool obscures) { obscures_ = obscures; }

    // Sets the bar's text as typing does and tells the updater.
    void _setSearchTextFromUser(std::string text);

protected:
    UXSearchController() = default;

private:
    void _textDidChange();
    std::shared_ptr<UXSearchBar> searchBar_;
    std::shared_ptr<UXViewController> results_;
    std::weak_ptr<UXSearchControllerDelegate> delegate_;
    std::weak_ptr<UXSearchResultsUpdating> updater_;
    bool obscures_ = true;
    KQObserverToken textObservation_{};
};
using UXSearchControllerRef = std::shared_ptr<UXSearchController>;

// The search controller a navigation item shows (none by default); kept while the item lives.
UXSearchControllerRef UXNavigationItemSearchController(const UXNavigationItem& item);
void UXNavigationItemSetSearchController(const std::shared_ptr<UXNavigationItem>& item, UXSearchControllerRef controller);
// Whether the item's search bar hides while the content scrolls (yes by default).
bool UXNavigationItemHidesSearchBarWhenScrolling(const UXNavigationItem& item);
void UXNavigationItemSetHidesSearchBarWhenScrolling(const std::shared_ptr<UXNavigationItem>& item, bool hides);

// Collapses the palette that holds the item's search bar to height 0 over
// `duration`, then runs `completion` (main queue). Nothing to collapse: the
// completion runs at once.
void UXNavigationItemCollapseSearchPalette(const std::shared_ptr<UXNavigationItem>& item, double duration,
                                           std::function<void()> completion);
