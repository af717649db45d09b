#pragma once

// Settings search of the settings kit: an indexer that keeps an in-memory
// index of a list's rows (and of the rows that a row's search row file
// names) under "PREFIX:root=ROOT&path=ROW" URLs, matches typed text ignoring
// case and diacritics, and the two controllers a list shows results with.
// A subclass supplies the identifiers, the pages left out and the bundle a
// row's texts are in. Indexing and matching run on the indexer's own queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXSearchBar.h"

class KQBundle;

struct XTScoutraItem {
    std::string title;
    std::string url;
    // The root row the result belongs to.
    std::string category;
    friend bool operator==(const XTScoutraItem&, const XTScoutraItem&) = default;
};

class XTCoreScoutraIndexer : public KQObject {
    KQ_CLASS(XTCoreScoutraIndexer, KQObject)

public:
    using Completion = std::function<void()>;
    using FoundItems = std::function<void(const std::vector<XTScoutraItem>& items)>;

    // One per class, made with the class's own answers (its queue among them).
    template <class T>
    static std::shared_ptr<T> sharedInstance() {
        return std::static_pointer_cast<T>(sharedInstanceOfClass(T::kqClass(), [] { return std::shared_ptr<XTCoreScoutraIndexer>(new T()); }));
    }

    virtual std::string searchIndexIdentifier() const { return "com.kq.settings.SearchableIndex"; }
    virtual std::string scoutraIndexQueueIdentifier() const { return "com.kq.settings.scoutraIndexQueue"; }
    virtual std::string searchableItemClassIdentifier() const { return "com.kq.settings"; }
    virtual std::string searchableItemAttributeSetClassIdenfitier() const { return "com.kq.settings.url"; }
    // Class names of pages whose rows are never indexed.
    virtual std::vector<std::string> blacklistedControllers() const { return {}; }
    // The bundle that holds the row's texts and search row file.
    virtual std::shared_ptr<KQBundle> _bundleForSpecifierParentBundle(const XTSpecifierRef& specifier,
                                                                      const std::shared_ptr<KQBundle>& parent);

    // Indexes the rows unless this indexer has indexed before (setHasIndexed marks it).
    void reindexSpecifiersIfNeededBundleWithURLPrefixWaitForCompletionSetHasIndexedCompletion(
        const std::vector<XTSpecifierRef>& specifiers, const std::shared_ptr<KQBundle>& bundle, const std::string& prefix,
        bool wait, bool setHasIndexed, Completion completion);
    void indexSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(const std::vector<XTSpecifierRef>& specifiers,
                                                                      const std::shared_ptr<KQBundle>& bundle,
                                                                      const std::string& prefix, bool wait, Completion completion);
    void deleteSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(const std::vector<XTSpecifierRef>& specifiers,
                                                                       const std::shared_ptr<KQBundle>& bundle,
                                                                       const std::string& prefix, bool wait, Completion completion);
    // Items whose title holds the text (index order), then the completion; both from the indexer's queue.
    void topHitSearchForStringKeyboardLanguageFoundItemsHandlerCompletionHandler(const std::string& text, const std::string& language,
                                                                                FoundItems found, Completion completion);

    bool hasIndexed() const;
    std::vector<XTScoutraItem> indexedItems() const;
    const KQQueueRef& queue();

protected:
    XTCoreScoutraIndexer() = default;

private:
    static std::shared_ptr<XTCoreScoutraIndexer> sharedInstanceOfClass(const KQClass* cls,
                                                                      const std::function<std::shared_ptr<XTCoreScoutraIndexer>()>& make);
    std::vector<XTScoutraItem> itemsFor(const std::vector<XTSpecifierRef>& specifiers, const std::shared_ptr<KQBundle>& bundle,
                                        const std::string& prefix);
    void run(bool wait, std::function<void()> work, Completion completion);
    using ItemChange = std::function<void(XTCoreScoutraIndexer& self, const std::vector<XTScoutraItem>& items)>;
    // Makes the rows' items here, then changes the index with them on the queue.
    void changeItems(const std::vector<XTSpecifierRef>& specifiers, const std::shared_ptr<KQBundle>& bundle,
                     const std::string& prefix, bool wait, ItemChange change, Completion completion);

    mutable std::mutex mutex_;
    std::vector<XTScoutraItem> items_;
    bool hasIndexed_ = false;
    KQQueueRef queue_;
};

class XTScoutraSearchResultsController;

class XTScoutraSearchResultsControllerDelegate {
public:
    virtual ~XTScoutraSearchResultsControllerDelegate() = default;
    virtual void searchResultsControllerDidSelectURL(XTScoutraSearchResultsController& controller, const std::string& url) = 0;
    // Negative, 0 or positive, as category 1 comes before, with or after category 2.
    virtual int64_t searchResultsControllerSortCategory1SortCategory2(XTScoutraSearchResultsController&, const std::string& a,
                                                                     const std::string& b) {
        return a < b ? -1 : a > b ? 1 : 0;
    }
    virtual UXImageRef searchResultsControllerIconForCategory(XTScoutraSearchResultsController&, const std::string&) { return nullptr; }
};

// The results page: items grouped by category, the categories in the delegate's order.
class XTScoutraSearchResultsController : public UXViewController {
    KQ_CLASS(XTScoutraSearchResultsController, UXViewController)

public:
    struct Section {
        std::string category;
        UXImageRef icon;
        std::vector<XTScoutraItem> items;
    };
    static std::shared_ptr<XTScoutraSearchResultsController> init();
    void setDelegate(std::weak_ptr<XTScoutraSearchResultsControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void searchQueryStarted();
    void searchQueryFoundItems(const std::vector<XTScoutraItem>& items);
    void searchQueryCompleted();
    bool isSearching() const { return searching_; }
    const std::vector<Section>& sections() const { return sections_; }
    // Redraws the results (sections again in the delegate's order).
    void reloadTable();
    int64_t reloadCount() const { return reloads_; }

    // The highlighted result (keyboard navigation or a tap).
    void selectResult(int64_t section, int64_t row);
    bool hasSelectedResult() const { return selected_.has_value(); }
    // Hands the highlighted result's URL to the delegate.
    void showSelectedSearchResult();

protected:
    XTScoutraSearchResultsController() = default;

private:
    std::weak_ptr<XTScoutraSearchResultsControllerDelegate> delegate_;
    std::vector<XTScoutraItem> found_;
    std::vector<Section> sections_;
    std::optional<std::pair<int64_t, int64_t>> selected_;
    bool searching_ = false;
    int64_t reloads_ = 0;
};

class XTKeyboardNavigationSearchController;

class XTSearchResultsUpdating {
public:
    virtual ~XTSearchResultsUpdating() = default;
    virtual void updateSearchResultsForSearchController(XTKeyboardNavigationSearchController& controller) = 0;
};

// What a list hears from its search field beyond the bar's own delegate.
class XTSearchBarEditingDelegate {
public:
    virtual ~XTSearchBarEditingDelegate() = default;
    virtual bool searchBarShouldEndEditing(UXSearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(UXSearchBar&) {}
};

// The search field of a list's navigation item with its results page;
// typing updates the results, the keyboard's search key ends editing.
class XTKeyboardNavigationSearchController : public KQObject, public UXSearchBarDelegate {
    KQ_CLASS(XTKeyboardNavigationSearchController, KQObject)

public:
    static std::shared_ptr<XTKeyboardNavigationSearchController> initWithSearchResultsController(
        const std::shared_ptr<XTScoutraSearchResultsController>& results);
    const std::shared_ptr<UXSearchBar>& searchBar() const { return bar_; }
    const std::shared_ptr<XTScoutraSearchResultsController>& searchResultsController() const { return results_; }
    void setSearchResultsUpdater(std::weak_ptr<XTSearchResultsUpdating> updater) { updater_ = std::move(updater); }
    void setEditingDelegate(std::weak_ptr<XTSearchBarEditingDelegate> delegate) { editing_ = std::move(delegate); }
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    UXEdgeInsets additionalSafeAreaInsets() const { return insets_; }
    void setAdditionalSafeAreaInsets(UXEdgeInsets insets) { insets_ = insets; }
    // The field's text changed: the search is active and the results are asked again.
    void setSearchText(std::string text);
    // The keyboard's search key: editing ends when the editing delegate lets it.
    void searchBarSearchButtonClicked(UXSearchBar& bar) override;

protected:
    XTKeyboardNavigationSearchController() = default;

private:
    std::shared_ptr<UXSearchBar> bar_;
    std::shared_ptr<XTScoutraSearchResultsController> results_;
    std::weak_ptr<XTSearchResultsUpdating> updater_;
    std::weak_ptr<XTSearchBarEditingDelegate> editing_;
    UXEdgeInsets insets_{};
    bool active_ = false;
};
