/*
 * Shows a list of favourites as full-width rows with avatar and name, and performs a favourite
 * when its row is tapped. Entries come from the favourites controller, once when the view loads
 * and again on each change notification, and both paths go through one setter that reloads the
 * collection view only if the list differs. The data source methods read the stored entries, so
 * these must be replaced before a reload. A second view, if supplied, takes the collection view's
 * place while the list is empty. A helper also finds the framework's resource bundle.
 */
#include "platform/kits/telephonyviews/KJFavoritesViewController.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "platform/contactsinterface/PCAvatarView.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"

namespace {

constexpr const char kCellIdentifier[] = "KJFavoritesCell";

KQ_LOG_HANDLE(favoritesLog, KJFrameworkBundleIdentifier, "favorites")

class KJFavoritesCollectionViewCell : public UXCollectionViewCell {
    KQ_CLASS(KJFavoritesCollectionViewCell, UXCollectionViewCell)

public:
    static std::shared_ptr<KJFavoritesCollectionViewCell> init() {
        return std::shared_ptr<KJFavoritesCollectionViewCell>(new KJFavoritesCollectionViewCell());
    }
    // Made on first use. Layout goes through this accessor too, so the label exists after the
    // first layout even if the row was never filled.
    const std::shared_ptr<UXLabel>& nameLabel() {
        if (!nameLabel_) {
            nameLabel_ = UXLabel::initWithFrame({});
            nameLabel_->setTextAlignment(UXTextAlignment::Natural);
            nameLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
            contentView()->addSubview(nameLabel_);
        }
        return nameLabel_;
    }
    const std::shared_ptr<PCAvatarView>& avatarView() {
        if (!avatarView_) {
            avatarView_ = PCAvatarView::initWithFrame({});
            contentView()->addSubview(avatarView_);
        }
        return avatarView_;
    }
    // The avatar at the leading edge, the name beside it.
    void layoutSubviews() override {
        UXCollectionViewCell::layoutSubviews();
        const GRRect bounds = contentView()->bounds();
        const double side = std::min(kAvatarSide, bounds.height());
        avatarView()->setFrame({kMargin, (bounds.height() - side) / 2, side, side});
        const double x = kMargin + side + kMargin;
        // In a content view of 375 by 60 the avatar is 40 wide at x 15, y 10, and the name starts
        // at 70 with a width of 375 - 70 - 15 = 290. The clamp to zero keeps a very narrow row
        // from giving a negative width.
        nameLabel()->setFrame({x, 0, std::max(0.0, bounds.width() - x - kMargin), bounds.height()});
    }

private:
    static constexpr double kAvatarSide = 40, kMargin = 15;
    std::shared_ptr<UXLabel> nameLabel_;
    std::shared_ptr<PCAvatarView> avatarView_;
};

bool sameEntries(const std::vector<PCFavoritesEntryRef>& a, const std::vector<PCFavoritesEntryRef>& b) {
    // Order and length count, so moving a favourite is a change. Two null entries match, and a
    // null never matches a real entry; the null test also guards the dereference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x && y ? x->isEqual(*y) : x == y; });
}

}  // namespace

KQ_REGISTER_CLASS(KJFavoritesViewController)
KQ_REGISTER_CLASS(KJFavoritesCollectionViewCell)

std::shared_ptr<KQBundle> KJFrameworkBundle() {
    if (auto loaded = KQBundle::bundleWithIdentifier(KJFrameworkBundleIdentifier)) return loaded;
    Dl_info info{};
    // If no bundle with the identifier is found, asks the loader which binary holds this very
    // function and looks for the resource folder beside it.
    if (!dladdr(reinterpret_cast<void*>(&KJFrameworkBundle), &info) || !info.dli_fname) return nullptr;
    const auto folder = std::filesystem::path(info.dli_fname).parent_path() / "TelephonyViews.library";
    std::error_code ignored;
    // The error_code form returns false for a folder that cannot be examined, where the other
    // overload would throw.
    if (!std::filesystem::is_directory(folder, ignored)) return nullptr;
    auto bundle = KQBundle::bundleWithPath(folder.string());
    // A bundle at that path counts only if it carries the expected identifier; otherwise callers
    // get null, which they must handle.
    return bundle && bundle->bundleIdentifier() == KJFrameworkBundleIdentifier ? bundle : nullptr;
}

std::shared_ptr<KJFavoritesViewController> KJFavoritesViewController::initWithFavoritesController(
    KJFavoritesControllerRef controller) {
    auto made = std::shared_ptr<KJFavoritesViewController>(new KJFavoritesViewController());
    made->favoritesController_ = std::move(controller);
    return made;
}

std::shared_ptr<KJFavoritesViewController> KJFavoritesViewController::init() {
    return initWithFavoritesController(KJFavoritesController::initWithPrefetchCount(8));
}

void KJFavoritesViewController::loadView() {
    auto view = UXView::initWithFrame({});
    layout_ = UXCollectionViewFlowLayout::init();
    layout_->itemSize = kItemSize;
    layout_->minimumLineSpacing = 0;
    layout_->minimumInteritemSpacing = 0;
    collectionView_ = UXCollectionView::initWithFrame({}, false);
    collectionView_->setCollectionViewLayout(layout_);
    // Must happen before any row is requested, because cells are dequeued by this identifier.
    collectionView_->registerClassForCellWithReuseIdentifier(KJFavoritesCollectionViewCell::kqClass(), kCellIdentifier);
    view->addSubview(collectionView_);
    setView(view);
}

// Ends the registration made in viewDidLoad. The observer was given only a weak reference, so
// being registered does not keep this object from reaching its destructor.
KJFavoritesViewController::~KJFavoritesViewController() { KQNotificationCenter::defaultCenter().removeObserver(changes_); }

void KJFavoritesViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    // Needs the object to be held by a shared_ptr, as both factory methods arrange.
    collectionView_->setDataSource(std::dynamic_pointer_cast<UXCollectionViewDataSource>(shared_from_this()));
    std::weak_ptr<KJFavoritesViewController> weak =
        std::static_pointer_cast<KJFavoritesViewController>(shared_from_this());
    collectionView_->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& tap) {
        auto self = weak.lock();
        if (!self) return;
        if (auto item = self->collectionView_->indexPathForItemAtPoint(tap.locationInView(self->collectionView_.get())))
            self->didSelectItemAtIndexPath(*item);
    }));
    // The test of changes_ prevents a second registration if this method runs again, which would
    // handle each notification twice.
    if (favoritesController_ && !changes_)
        changes_ = KQNotificationCenter::defaultCenter().addObserver<KJFavoritesViewController>(
            weak, KJFavoritesControllerFavoritesEntriesDidChangeNotification, favoritesController_.get(), nullptr,
            [](KJFavoritesViewController& self, const KQNotification&) { self.favoritesControllerDidChange(); });
    // A view supplied before loading was only stored, so it is attached here.
    if (contentUnavailableView_) view()->addSubview(contentUnavailableView_);
    setFavoritesEntriesCompletionHandler(favoritesController_ ? favoritesController_->favoritesEntries()
                                                              : std::vector<PCFavoritesEntryRef>{},
                                         {});
    // Needed even after the setter: an empty first list equals the initial empty one, counts as
    // unchanged and leaves visibility untouched.
    showEntriesOrUnavailable();
}

void KJFavoritesViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    // Rows as wide as the view: a new width lays them out anew.
    if (collectionView_->bounds().size.width != view()->bounds().size.width) {
        layout_->itemSize = {view()->bounds().size.width, kItemSize.height};
        layout_->invalidateLayout();
    }
    // Comes after the width comparison above. Set earlier, the two widths would already match and
    // the rows would keep their old width.
    collectionView_->setFrame(view()->bounds());
    if (contentUnavailableView_) contentUnavailableView_->setFrame(view()->bounds());
}

void KJFavoritesViewController::setContentUnavailableView(std::shared_ptr<UXView> view) {
    // The old view is detached while the field still points to it; afterwards it could no longer
    // be reached from here.
    if (contentUnavailableView_) contentUnavailableView_->removeFromSuperview();
    contentUnavailableView_ = std::move(view);
    if (contentUnavailableView_ && isViewLoaded()) this->view()->addSubview(contentUnavailableView_);
    showEntriesOrUnavailable();
}

void KJFavoritesViewController::setFavoritesEntriesCompletionHandler(std::vector<PCFavoritesEntryRef> entries,
                                                                     std::function<void(bool changed)> completion) {
    // Compared before the move below, which overwrites the old list.
    const bool changed = !sameEntries(entries, favoritesEntries_);
    favoritesEntries_ = std::move(entries);
    if (changed && isViewLoaded()) {
        collectionView_->reloadData();
        showEntriesOrUnavailable();
    }
    // Runs whether or not anything changed, and before the view is loaded too; the flag tells the
    // caller which case it was.
    if (completion) completion(changed);
}

void KJFavoritesViewController::showEntriesOrUnavailable() {
    // The collection view does not exist until loadView has run, so earlier calls do nothing and
    // viewDidLoad repeats the step.
    if (!isViewLoaded()) return;
    const bool empty = favoritesEntries_.empty();
    collectionView_->setHidden(empty);
    if (contentUnavailableView_) contentUnavailableView_->setHidden(!empty);
}

int64_t KJFavoritesViewController::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t section) {
    return section == 0 ? static_cast<int64_t>(favoritesEntries_.size()) : 0;
}

std::shared_ptr<UXCollectionViewCell> KJFavoritesViewController::collectionViewCellForItemAtIndexPath(
    UXCollectionView& view, UXIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<KJFavoritesCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, indexPath));
    // A path outside the current list still returns the dequeued cell, just without filling it.
    if (cell && indexPath.item() >= 0 && static_cast<size_t>(indexPath.item()) < favoritesEntries_.size()) {
        const auto& entry = *favoritesEntries_[indexPath.item()];
        // Cells are reused, so name, contact and fallback name are all written each time, even
        // when the contact is null; otherwise a row could show the previous person's details.
        cell->nameLabel()->setText(entry.name());
        // The card's photo or initials; the favourite's own name for a card the store lacks.
        cell->avatarView()->setContact(favoritesController_ ? favoritesController_->contactForFavoritesEntryKeyDescriptors(
                                                                  entry, PCAvatarView::descriptorForRequiredKeys())
                                                            : nullptr);
        cell->avatarView()->setFallbackName(entry.name());
    }
    return cell;
}

void KJFavoritesViewController::favoritesControllerDidChange() {
    // Reached only through the observer, which is registered only when there is a favourites
    // controller, so the pointer is not tested.
    setFavoritesEntriesCompletionHandler(favoritesController_->favoritesEntries(), {});
}

void KJFavoritesViewController::didSelectItemAtIndexPath(UXIndexPath indexPath) {
    if (indexPath.item() < 0 || static_cast<size_t>(indexPath.item()) >= favoritesEntries_.size()) return;
    // Takes its own reference, which the completion also captures. The list may be replaced before
    // the action finishes, and the log must still describe the entry that was tapped.
    const auto entry = favoritesEntries_[indexPath.item()];
    entry->performActionWithCompletion([entry](bool started) {
        if (!started) KQLogError(favoritesLog(), "Could not perform the favorite (%@).", entry->description());
    });
}
