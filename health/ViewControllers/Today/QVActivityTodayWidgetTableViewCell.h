/*
 * Declares a fixed-height table cell that is handed a day's activity summary through
 * setActivitySummaryAnimated and can be told of date and wheelchair-use changes through the two
 * observer interfaces it implements. Its height depends on the widget's preferred height and not
 * on the summary, so a table can size the row before a cell exists. A margin mode change is stored
 * and takes effect at the next layout pass. The accessors expose the subviews and the current
 * state for reading.
 */
#pragma once

// The activity card: the "Activity Summary" title, when the day's data was
// last updated (today) or which day it shows, and the activity widget drawing
// the day's summary in the user's energy units, kept in step with the
// user's wheelchair use. Main thread only.

#include <memory>
#include <string>

#include "platform/kits/healthinterface/XJActivityTodayWidgetView.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJGradientView.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVProfile;

class QVActivityTodayWidgetTableViewCell : public UXTableViewCell,
                                           public XJDateCacheObserver,
                                           public XJWheelchairUseCharacteristicCacheObserver {
    KQ_CLASS(QVActivityTodayWidgetTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QVActivityTodayWidgetTableViewCell> initWithStyleReuseIdentifierProfile(UXTableViewCellStyle style,
                                                                                                  std::string reuseIdentifier,
                                                                                                  std::shared_ptr<QVProfile> profile);
    // Raises: the card needs its profile.
    static std::shared_ptr<QVActivityTodayWidgetTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                            std::string reuseIdentifier);
    ~QVActivityTodayWidgetTableViewCell() override;

    // Static, so a row height can be had without a cell. It moves with the widget's own preferred
    // height: a widget of 100 points gives a cell of 134.
    static double preferredCellHeight() { return XJActivityTodayWidgetView::preferredHeight() + 34; }
    // Keeps the offered width and ignores the offered height, so this agrees with
    // preferredCellHeight whatever the table proposes.
    GRSize sizeThatFits(GRSize size) const override { return {size.width, preferredCellHeight()}; }
    void setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated);
    uint64_t marginMode() const { return marginMode_; }
    void setMarginMode(uint64_t mode) {
        // Stored before layout is requested, so the coming layoutSubviews sees the new mode.
        // Several changes before that pass cost one layout.
        marginMode_ = mode;
        setNeedsLayout();
    }
    void layoutSubviews() override;

    void dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName) override;
    void wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache& cache,
                                                                  bool wheelchairUser) override;

    // These accessors return references to the cell's own members, valid no longer than the cell.
    // Copy the shared_ptr to keep a view beyond that.
    const std::shared_ptr<XJActivityTodayWidgetView>& activityTodayWidgetView() const { return widget_; }
    const XJActivitySummaryRef& currentActivitySummary() const { return summary_; }
    const XJDateComponents& currentDateComponents() const { return components_; }
    const std::shared_ptr<XJGradientView>& backgroundGradientView() const { return card_; }
    const std::shared_ptr<UXView>& titleSeparatorView() const { return separator_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return title_; }
    const std::shared_ptr<UXLabel>& dateLabel() const { return date_; }
    bool isWheelchairUser() const { return wheelchair_; }

protected:
    // Protected, so outside code obtains cells from the static creators, which return them already
    // held by a shared_ptr.
    QVActivityTodayWidgetTableViewCell() = default;

private:
    void _updateActivitySummaryAnimated(bool animated);
    void _updateDateLabel();

    std::shared_ptr<XJActivityTodayWidgetView> widget_;
    XJActivitySummaryRef summary_;
    XJDateComponents components_;
    std::shared_ptr<XJGradientView> card_;
    std::shared_ptr<UXView> separator_;
    std::shared_ptr<UXLabel> title_, date_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJDateCache> dateCache_;
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairCache_;
    std::shared_ptr<QVProfile> profile_;
    // Reads as not a wheelchair user until something sets it.
    bool wheelchair_ = false;
    uint64_t marginMode_ = 0;
};
