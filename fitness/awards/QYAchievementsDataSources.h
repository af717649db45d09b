/*
 * Declares two cooperating sources that share one provider but have their own views, caches and
 * tap handlers. The strip's source is built first, because the main source's factory takes it
 * together with the strip's view. From then on the main source places that view in section 0 and
 * asks its source for the row height, while each source reacts to provider updates and text-size
 * changes on its own. Sizes are computed lazily when the layout asks and kept until one of those
 * two events clears them.
 */
#pragma once

// The two data sources of the awards tab: the main view (the strip's row,
// then the provider's sections as grids of badges two or three to a row)
// and the recent strip (one horizontal row of badges under "RECENT"). Both
// size their cells, reload when the provider publishes, and hand a tapped
// badge to one handler. Main thread only.
//
// The answers a flow layout asks for beyond item sizes (insets, spacings,
// header and footer sizes, selection) are members named after the
// delegate's questions; the toolkit's flow layout does not ask for them yet.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fitness/awards/QYAchievementsDataProvider.h"
#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"

class QYAchievementsCollectionViewCell;

using QYAchievementTappedHandler = std::function<void(const JEHAchievementRef& achievement, GRRect badgeRect,
                                                      const std::shared_ptr<UXView>& conversionView,
                                                      const std::shared_ptr<UXCollectionViewCell>& cell)>;

// The kind is compared by content with the std::string the view passes in, so the characters
// matter and not the address. Registration and lookup must use the same text.
inline constexpr const char QYCollectionElementKindSectionHeader[] = "UXCollectionElementKindSectionHeader";
// Reuse identifier for the bare header and footer of a strip section without items; it has to be
// registered for each of the two kinds.
inline constexpr const char QYAchievementsEmptyReuseIdentifier[] = "EMPTY";

// Source and delegate for the horizontal strip. All its cells share one width, fixed for the
// process, and one height, that of the tallest achievement, so a single cached number covers the
// sizing.
class QYAchievementsRecentAndRelevantDataSource : public KQObject,
                                                  public UXCollectionViewDataSource,
                                                  public UXCollectionViewDelegateFlowLayout,
                                                  public UXCollectionViewDelegate,
                                                  public QYAchievementsDataProviderDelegate {
    KQ_CLASS(QYAchievementsRecentAndRelevantDataSource, KQObject)

public:
    // The way to get a working source: it stores the collaborators and wires the provider, the
    // view and the text-size observer. The provider and the view must not be null, as both are
    // dereferenced during setup.
    static std::shared_ptr<QYAchievementsRecentAndRelevantDataSource> initWithDataProviderCollectionViewLocalizationProviderBadgeImageFactory(
        std::shared_ptr<QYAchievementsDataProvider> dataProvider, std::shared_ptr<UXCollectionView> collectionView,
        std::shared_ptr<QAUIAchievementLocalizationProvider> localizationProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    // Yields null because the methods use the provider and view without checking them; an instance
    // made without these could not answer the view.
    static std::shared_ptr<QYAchievementsRecentAndRelevantDataSource> init() { return nullptr; }
    ~QYAchievementsRecentAndRelevantDataSource() override;

    // Replaces any earlier handler. An empty function is allowed and makes taps do nothing.
    void setAchievementTappedHandler(QYAchievementTappedHandler handler) { achievementTappedHandler_ = std::move(handler); }
    // The first row's height in the main view.
    double preferredCollectionViewHeight();
    // Drops the cached height and invalidates the layout, but leaves the loaded cells in place;
    // also runs on the text-size notification.
    void fontChanged();
    void achievementsDataProviderDidUpdate(QYAchievementsDataProvider& provider) override;

    // 0.533 of the main screen's width, rounded to its scale; read once per process.
    static double cellWidth();
    // The tallest strip cell (cached; computed when negative).
    double maxCellHeight();
    // Reads the cache as it stands, without measuring; a negative value means no height is held.
    double _cachedMaxCellHeight() const { return maxCellHeight_; }

    int64_t numberOfSectionsInCollectionView(UXCollectionView& view) override;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;
    std::shared_ptr<UXCollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UXCollectionView& view, const std::string& kind, UXIndexPath indexPath) override;
    GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view, UXCollectionViewFlowLayout& layout, UXIndexPath path) override;
    // The short overloads from here on hold the actual answers and can be called without a view or
    // layout; the overrides below merely forward to them, so changes belong in the short forms.
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(int64_t section);
    double collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(int64_t section) const;
    double collectionViewLayoutMinimumLineSpacingForSectionAtIndex(int64_t section) const;
    GRSize collectionViewLayoutReferenceSizeForHeaderInSection(int64_t section);
    // Zero for all sections, so footers take no room in the strip.
    GRSize collectionViewLayoutReferenceSizeForFooterInSection(int64_t section) const;
    // The layout asks these.
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return collectionViewLayoutInsetForSectionAtIndex(section);
    }
    double collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UXCollectionView&, UXCollectionViewFlowLayout&,
                                                                        int64_t section) override {
        return collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(section);
    }
    double collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return collectionViewLayoutMinimumLineSpacingForSectionAtIndex(section);
    }
    GRSize collectionViewLayoutReferenceSizeForHeaderInSection(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return collectionViewLayoutReferenceSizeForHeaderInSection(section);
    }
    GRSize collectionViewLayoutReferenceSizeForFooterInSection(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return collectionViewLayoutReferenceSizeForFooterInSection(section);
    }
    void collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;

protected:
    // Leaves the collaborators null; an instance is usable only after the factory has filled them
    // in.
    QYAchievementsRecentAndRelevantDataSource() = default;

private:
    QYAchievementTappedHandler achievementTappedHandler_;
    std::shared_ptr<QYAchievementsDataProvider> dataProvider_;
    // A strong reference, so the view lives at least as long as this source and can be reloaded
    // without a null check.
    std::shared_ptr<UXCollectionView> collectionView_;
    std::shared_ptr<QAUIAchievementLocalizationProvider> localizationProvider_;
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory_;
    // Negative means not measured yet. Zero is a valid result, for a strip with no achievements,
    // and is not measured again.
    double maxCellHeight_ = -1.0;
    // Handed back to the notification centre in the destructor to end the subscription.
    KQObserverToken observer_;
};

// Source and delegate for the main view. Section 0 is the strip's row and is treated apart in
// sizing, insets, headers and selection; later sections form a grid whose column count and cell
// width follow the text size.
class QYAchievementsDataSource : public KQObject,
                                 public UXCollectionViewDataSource,
                                 public UXCollectionViewDelegateFlowLayout,
                                 public UXCollectionViewDelegate,
                                 public QYAchievementsDataProviderDelegate {
    KQ_CLASS(QYAchievementsDataSource, KQObject)

public:
    // The strip's view and the strip's source must belong together: the view is what the first row
    // shows, and the source is what that row's height is taken from.
    static std::shared_ptr<QYAchievementsDataSource>
    initWithDataProviderCollectionViewRecentAndRelevantCollectionViewRecentAndRelevantDataSourceLocalizationProviderBadgeImageFactory(
        std::shared_ptr<QYAchievementsDataProvider> dataProvider, std::shared_ptr<UXCollectionView> collectionView,
        std::shared_ptr<UXCollectionView> recentAndRelevantCollectionView,
        std::shared_ptr<QYAchievementsRecentAndRelevantDataSource> recentAndRelevantDataSource,
        std::shared_ptr<QAUIAchievementLocalizationProvider> localizationProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    static std::shared_ptr<QYAchievementsDataSource> init() { return nullptr; }
    ~QYAchievementsDataSource() override;

    void setAchievementTappedHandler(QYAchievementTappedHandler handler) { achievementTappedHandler_ = std::move(handler); }
    // Recomputes the column count and cell width, empties the size cache and reloads. The factory
    // calls it once, so it is initial setup as well as a reaction to changes.
    void textSizeDidChange();
    void achievementsDataProviderDidUpdate(QYAchievementsDataProvider& provider) override;

    int64_t nCellsPerRow() const { return nCellsPerRow_; }
    double mainSectionCellWidth() const { return mainSectionCellWidth_; }
    // Counts grid cells whose size is held; the strip's row is never among them.
    size_t _cachedSizeCount() const { return cellSizeForIndexPath_.size(); }
    // Half the room the grid leaves, rounded up to the main view's scale.
    double horizontalInset() const;

    int64_t numberOfSectionsInCollectionView(UXCollectionView& view) override;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;
    std::shared_ptr<UXCollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UXCollectionView& view, const std::string& kind, UXIndexPath indexPath) override;
    GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view, UXCollectionViewFlowLayout& layout, UXIndexPath path) override;
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(int64_t section) const;
    GRSize collectionViewLayoutReferenceSizeForHeaderInSection(int64_t section) const;
    // The layout asks these.
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return collectionViewLayoutInsetForSectionAtIndex(section);
    }
    GRSize collectionViewLayoutReferenceSizeForHeaderInSection(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return collectionViewLayoutReferenceSizeForHeaderInSection(section);
    }
    // Section 0 is a container for the strip's view, which handles its own taps, so the row itself
    // must not be selectable.
    bool collectionViewShouldSelectItemAtIndexPath(UXIndexPath indexPath) const { return indexPath.section != 0; }
    bool collectionViewShouldSelectItemAtIndexPath(UXCollectionView&, UXIndexPath indexPath) override {
        return collectionViewShouldSelectItemAtIndexPath(indexPath);
    }
    void collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;

protected:
    QYAchievementsDataSource() = default;

private:
    // May name items beyond the end of the section; the caller checks them against the item count.
    std::vector<int64_t> rowSiblings(int64_t item) const;

    QYAchievementTappedHandler achievementTappedHandler_;
    std::shared_ptr<QYAchievementsDataProvider> dataProvider_;
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory_;
    std::shared_ptr<QAUIAchievementLocalizationProvider> locProvider_;
    std::shared_ptr<UXCollectionView> collectionView_;
    std::shared_ptr<UXCollectionView> recentAndRelevantCollectionView_;
    std::shared_ptr<QYAchievementsRecentAndRelevantDataSource> recentAndRelevantDataSource_;
    // Either 2 or 3 after setup; rowSiblings() has cases for just these two, so another count
    // needs changes there as well.
    int64_t nCellsPerRow_ = 3;
    // Zero until the factory's call to textSizeDidChange(); sizes and insets derived earlier would
    // be wrong.
    double mainSectionCellWidth_ = 0;
    // Final row-equalised sizes by index path. An entry depends on the data, the font, the cell
    // width and the column count, so a change in any of these must clear the map.
    std::map<UXIndexPath, GRSize> cellSizeForIndexPath_;
    KQObserverToken observer_;
};
