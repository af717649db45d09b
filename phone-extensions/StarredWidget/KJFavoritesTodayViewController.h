#pragma once

// The favourites widget of the today view: the favourites collection with an
// empty-state line, the expanded mode offered only past four favourites, at
// most eight cells, and a height that follows the cells within the host's room,
// whether the host asks for an update or the favourites change.

#include "platform/kits/telephonyviews/KJFavoritesViewController.h"
#include "platform/ui/UXWidgetHost.h"

class KJFavoritesTodayViewController : public KJFavoritesViewController, public JOWidgetProviding {
    KQ_CLASS(KJFavoritesTodayViewController, KJFavoritesViewController)

public:
    static std::shared_ptr<KJFavoritesTodayViewController> initWithFavoritesController(KJFavoritesControllerRef controller);
    static std::shared_ptr<KJFavoritesTodayViewController> init();

    static constexpr size_t kCompactEntryLimit = 4;
    static constexpr int64_t kMaximumCellCount = 8;

    void viewDidLoad() override;
    void setFavoritesEntriesCompletionHandler(std::vector<PCFavoritesEntryRef> entries,
                                              std::function<void(bool changed)> completion) override;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    void widgetActiveDisplayModeDidChangeWithMaximumSize(UXWidgetDisplayMode mode, GRSize maximumSize) override;
    void widgetPerformUpdateWithCompletionHandler(UpdateCompletion completion) override;
    // The store changed: the widget refreshes itself as for the host, resizing when the entries changed.
    void favoritesControllerDidChange() override { widgetPerformUpdateWithCompletionHandler({}); }
    // The content's width; its height, capped by a non-zero maximum.
    void updatePreferredSizeForSize(GRSize maximumSize);

protected:
    KJFavoritesTodayViewController() = default;
};
