/*
 * Turns settings rows into titled URLs, matches typed text against them and groups the hits for
 * display. Items are made on the caller's thread, then the index is changed on the indexer's
 * serial queue; searches run on that queue too, so they see the changes queued before them. The
 * results controller takes a query as started, found and completed, and regroups all items
 * gathered so far at each reload. The search controller does not know the indexer: it only tells
 * its updater that the text changed.
 */
#include "platform/settingskit/XTScoutraSearch.h"

#include <algorithm>
#include <map>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/settingskit/XTLinkCell.h"

KQ_REGISTER_CLASS(XTCoreScoutraIndexer)
KQ_REGISTER_CLASS(XTScoutraSearchResultsController)
KQ_REGISTER_CLASS(XTKeyboardNavigationSearchController)

namespace {

struct Indexers {
    std::mutex mutex;
    std::map<const KQClass*, std::shared_ptr<XTCoreScoutraIndexer>> byClass;
};

Indexers& indexers() {
    static Indexers* made = [] {
        auto* i = new Indexers();
        kq::detail::addTestResetHook([i] {
            std::lock_guard lock(i->mutex);
            i->byClass.clear();
        });
        return i;
    }();
    return *made;
}

}  // namespace

// ---- indexer

std::shared_ptr<XTCoreScoutraIndexer> XTCoreScoutraIndexer::sharedInstanceOfClass(
    const KQClass* cls, const std::function<std::shared_ptr<XTCoreScoutraIndexer>()>& make) {
    auto& all = indexers();
    std::lock_guard lock(all.mutex);
    // A class seen for the first time gets a null slot here, filled under the lock so that two
    // threads cannot make two indexers. The constructor of a subclass must not ask for a shared
    // indexer itself, as this mutex cannot be locked twice by one thread.
    auto& slot = all.byClass[cls];
    if (!slot) slot = make();
    return slot;
}

const KQQueueRef& XTCoreScoutraIndexer::queue() {
    std::lock_guard lock(mutex_);
    // Made on first use, not in the constructor, where the virtual identifier would not yet reach
    // a subclass's override. The lock means this must not be called with mutex_ held.
    if (!queue_) queue_ = KQQueue::serial(scoutraIndexQueueIdentifier());
    return queue_;
}

std::shared_ptr<KQBundle> XTCoreScoutraIndexer::_bundleForSpecifierParentBundle(const XTSpecifierRef&,
                                                                                const std::shared_ptr<KQBundle>& parent) {
    return parent;
}

std::vector<XTScoutraItem> XTCoreScoutraIndexer::itemsFor(const std::vector<XTSpecifierRef>& specifiers,
                                                          const std::shared_ptr<KQBundle>& bundle, const std::string& prefix) {
    const auto blacklist = blacklistedControllers();
    auto excluded = [&blacklist](const XTSpecifierRef& row) {
        const KQClass* detail = row->detailControllerClass();
        // The detail class gives the name when the row has one, else the name stored on the row; a
        // row with neither is never excluded.
        std::string name = detail ? detail->name() : row->propertyForKey(XTDetailClassKey).stringValue();
        return !name.empty() && std::find(blacklist.begin(), blacklist.end(), name) != blacklist.end();
    };
    std::vector<XTScoutraItem> items;
    for (const auto& row : specifiers) {
        // A row left out here also loses the entries of its search file, which is read further
        // down.
        if (!row || row->isGroup() || row->name().empty() || excluded(row)) continue;
        const std::string root = row->identifier();
        // With prefix "settingshost", a row "Sound" gives "settingshost:root=Sound", and an entry
        // "Ringtone" of its search file gives "settingshost:root=Sound&path=Ringtone". Both carry
        // the category "Sound", by which they are later grouped and deleted.
        items.push_back({row->name(), prefix + ":root=" + root, root});
        const KQValue searchFile = row->propertyForKey(XTSpecifierSearchPlistKey);
        if (!searchFile.isString() || searchFile.stringValue().empty()) continue;
        auto texts = _bundleForSpecifierParentBundle(row, bundle);
        // When the bundle, the file or its contents cannot be had, the row's own item stays and
        // just its entries are skipped.
        auto path = texts ? texts->pathForResource(searchFile.stringValue(), "plist") : std::nullopt;
        auto plist = path ? KQBundle::dictionaryWithContentsOfFile(*path) : std::nullopt;
        if (!plist) continue;
        for (const auto& entry : plist->get("items").arrayValue()) {
            const KQDictionary item = entry.dictionaryValue();
            const std::string label = item.get(XTTitleKey).stringValue();
            // An entry without a string id is addressed by its untranslated label, so its URL does
            // not change with the language.
            const std::string id = item.get(XTIDKey).isString() ? item.get(XTIDKey).stringValue() : label;
            if (label.empty() || id.empty()) continue;
            // The search file's name is also the name of the string table its labels are looked up
            // in.
            items.push_back({texts->localizedStringForKey(label, label, searchFile.stringValue()), prefix + ":root=" + root + "&path=" + id, root});
        }
    }
    return items;
}

void XTCoreScoutraIndexer::run(bool wait, std::function<void()> work, Completion completion) {
    // The completion runs on the queue right after the work, whether or not the caller waits; with
    // wait, the caller goes on only after both.
    auto job = [work = std::move(work), completion = std::move(completion)] {
        work();
        if (completion) completion();
    };
    if (wait) queue()->sync(job);
    else queue()->async(job);
}

void XTCoreScoutraIndexer::changeItems(const std::vector<XTSpecifierRef>& specifiers, const std::shared_ptr<KQBundle>& bundle,
                                       const std::string& prefix, bool wait, ItemChange change, Completion completion) {
    // The rows are read here, before queuing, so the queue works on finished items and never
    // touches the specifiers.
    auto items = itemsFor(specifiers, bundle, prefix);
    auto self = std::static_pointer_cast<XTCoreScoutraIndexer>(shared_from_this());
    run(wait, [self, items = std::move(items), change = std::move(change)] {
        // The lock covers the change alone and is released before the completion runs, so a
        // completion may call indexedItems() while a change function may not.
        std::lock_guard lock(self->mutex_);
        change(*self, items);
    }, std::move(completion));
}

void XTCoreScoutraIndexer::reindexSpecifiersIfNeededBundleWithURLPrefixWaitForCompletionSetHasIndexedCompletion(
    const std::vector<XTSpecifierRef>& specifiers, const std::shared_ptr<KQBundle>& bundle, const std::string& prefix, bool wait,
    bool setHasIndexed, Completion completion) {
    changeItems(specifiers, bundle, prefix, wait, [setHasIndexed](XTCoreScoutraIndexer& self, const std::vector<XTScoutraItem>& items) {
        // A rebuilt list replaces what it indexed before: its rows may have changed.
        self.items_ = items;
        if (setHasIndexed) self.hasIndexed_ = true;
    }, std::move(completion));
}

void XTCoreScoutraIndexer::indexSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(const std::vector<XTSpecifierRef>& specifiers,
                                                                                        const std::shared_ptr<KQBundle>& bundle,
                                                                                        const std::string& prefix, bool wait,
                                                                                        Completion completion) {
    changeItems(specifiers, bundle, prefix, wait, [](XTCoreScoutraIndexer& self, const std::vector<XTScoutraItem>& items) {
        // An item counts as present only when title, URL and category all match, so indexing the
        // same rows twice adds nothing.
        for (const auto& item : items)
            if (std::find(self.items_.begin(), self.items_.end(), item) == self.items_.end()) self.items_.push_back(item);
    }, std::move(completion));
}

void XTCoreScoutraIndexer::deleteSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(const std::vector<XTSpecifierRef>& specifiers,
                                                                                         const std::shared_ptr<KQBundle>& bundle,
                                                                                         const std::string& prefix, bool wait,
                                                                                         Completion completion) {
    changeItems(specifiers, bundle, prefix, wait, [](XTCoreScoutraIndexer& self, const std::vector<XTScoutraItem>& items) {
        // Matching by category removes a row's search file entries along with the row, even when
        // that file can no longer be read.
        std::erase_if(self.items_, [&items](const XTScoutraItem& item) {
            return std::any_of(items.begin(), items.end(), [&item](const XTScoutraItem& gone) { return gone.category == item.category; });
        });
    }, std::move(completion));
}

void XTCoreScoutraIndexer::topHitSearchForStringKeyboardLanguageFoundItemsHandlerCompletionHandler(const std::string& text,
                                                                                                  const std::string&,
                                                                                                  FoundItems found, Completion completion) {
    auto self = std::static_pointer_cast<XTCoreScoutraIndexer>(shared_from_this());
    queue()->async([self, text, found = std::move(found), completion = std::move(completion)] {
        // Hits are copied under the lock and handed out after it is released, so the handlers may
        // query the indexer. Without a hit, found is not called but the completion still is.
        std::vector<XTScoutraItem> hits;
        {
            std::lock_guard lock(self->mutex_);
            for (const auto& item : self->items_)
                if (KQLocalizedStandardRangeOfString(item.title, text)) hits.push_back(item);
        }
        if (found && !hits.empty()) found(hits);
        if (completion) completion();
    });
}

bool XTCoreScoutraIndexer::hasIndexed() const {
    std::lock_guard lock(mutex_);
    return hasIndexed_;
}

std::vector<XTScoutraItem> XTCoreScoutraIndexer::indexedItems() const {
    std::lock_guard lock(mutex_);
    return items_;
}

// ---- results

std::shared_ptr<XTScoutraSearchResultsController> XTScoutraSearchResultsController::init() {
    return std::shared_ptr<XTScoutraSearchResultsController>(new XTScoutraSearchResultsController());
}

void XTScoutraSearchResultsController::searchQueryStarted() {
    searching_ = true;
    // The sections stay as they are until the next reload, so the previous results remain until
    // the new query finds something or completes.
    found_.clear();
    selected_.reset();
}

void XTScoutraSearchResultsController::searchQueryFoundItems(const std::vector<XTScoutraItem>& items) {
    // Items may come in several batches; each is added to the earlier ones and the whole is
    // regrouped.
    found_.insert(found_.end(), items.begin(), items.end());
    reloadTable();
}

void XTScoutraSearchResultsController::searchQueryCompleted() {
    searching_ = false;
    reloadTable();
}

// Groups the found items by category in order of first appearance, then lets the delegate sort the
// groups. Items found as Sound, Display, Sound become a Sound section of two and a Display section
// of one. Without a delegate that order stands and the icons stay null.
void XTScoutraSearchResultsController::reloadTable() {
    ++reloads_;
    std::vector<Section> sections;
    for (const auto& item : found_) {
        auto at = std::find_if(sections.begin(), sections.end(), [&item](const Section& s) { return s.category == item.category; });
        if (at == sections.end()) {
            sections.push_back({item.category, nullptr, {}});
            // Adding a section may move the vector's storage, so the iterator is taken anew.
            at = sections.end() - 1;
        }
        at->items.push_back(item);
    }
    if (auto delegate = delegate_.lock()) {
        // The stable sort keeps categories the delegate ranks equal in the order they were found.
        std::stable_sort(sections.begin(), sections.end(), [&](const Section& a, const Section& b) {
            return delegate->searchResultsControllerSortCategory1SortCategory2(*this, a.category, b.category) < 0;
        });
        for (auto& section : sections) section.icon = delegate->searchResultsControllerIconForCategory(*this, section.category);
    }
    sections_ = std::move(sections);
    // The selection is a position, not an item: it is kept while that position exists. With two
    // sections left, a selection in section 2 is dropped, and testing the section first keeps the
    // row lookup in range.
    if (selected_ && (selected_->first >= int64_t(sections_.size()) ||
                      selected_->second >= int64_t(sections_[size_t(selected_->first)].items.size())))
        selected_.reset();
}

void XTScoutraSearchResultsController::selectResult(int64_t section, int64_t row) {
    // A position outside the sections leaves the earlier selection unchanged.
    if (section < 0 || section >= int64_t(sections_.size()) || row < 0 || row >= int64_t(sections_[size_t(section)].items.size()))
        return;
    selected_ = std::make_pair(section, row);
}

void XTScoutraSearchResultsController::showSelectedSearchResult() {
    if (!selected_) return;
    // The indexes need no check, since selectResult and reloadTable keep them in range. The URL is
    // copied because the delegate may start a new search, which rebuilds the sections.
    const std::string url = sections_[size_t(selected_->first)].items[size_t(selected_->second)].url;
    if (auto delegate = delegate_.lock()) delegate->searchResultsControllerDidSelectURL(*this, url);
}

// ---- search controller

std::shared_ptr<XTKeyboardNavigationSearchController> XTKeyboardNavigationSearchController::initWithSearchResultsController(
    const std::shared_ptr<XTScoutraSearchResultsController>& results) {
    auto controller = std::shared_ptr<XTKeyboardNavigationSearchController>(new XTKeyboardNavigationSearchController());
    controller->results_ = results;
    controller->bar_ = UXSearchBar::initWithFrame({});
    return controller;
}

void XTKeyboardNavigationSearchController::setSearchText(std::string text) {
    // The text and the active state are set before the updater is called, so it can read both from
    // this controller.
    bar_->setText(std::move(text));
    active_ = true;
    if (auto updater = updater_.lock()) updater->updateSearchResultsForSearchController(*this);
}

void XTKeyboardNavigationSearchController::searchBarSearchButtonClicked(UXSearchBar& bar) {
    // Held for the whole call, so the delegate that allowed the end of editing is also the one
    // told of it. Without a delegate, editing ends unasked.
    auto editing = editing_.lock();
    if (editing && !editing->searchBarShouldEndEditing(bar)) return;
    bar.resignFirstResponder();
    if (editing) editing->searchBarTextDidEndEditing(bar);
}
