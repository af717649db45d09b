#pragma once

// The header of a collapsible section of the workout detail table: the
// section's title and a chevron that flips the section open or shut. The
// delegate hears of every change of `expanded`, also while the header is
// configured, before its section is set. Main thread.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "fitness/workouts/QYWorkoutDetailDelegates.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutDetailExpandingHeaderView : public UXTableViewHeaderFooterView {
    KQ_CLASS(QYWorkoutDetailExpandingHeaderView, UXTableViewHeaderFooterView)

public:
    // No section.
    static constexpr int64_t kNoSection = std::numeric_limits<int64_t>::max();
    static constexpr double kChevronAnimationDuration = 0.15;

    static std::shared_ptr<QYWorkoutDetailExpandingHeaderView> initWithReuseIdentifier(std::string reuseIdentifier);
    // 25 scaled by the Callout font, plus 14.
    static double preferredHeight();

    void prepareForReuse();
    // Expanded state, then section, then title.
    void configureWithTitleSectionExpanded(std::string title, int64_t section, bool expanded);
    void setTitle(std::optional<std::string> title);
    void _buttonTapped(UXControl& sender);
    // Stores, turns the chevron and tells the delegate.
    void setExpanded(bool expanded);
    void _transformButtonForExpandedState(bool expanded);
    // Stores and turns the chevron; tells nobody.
    void restoreExpandedState(bool expanded);

    bool expanded() const { return expanded_; }
    int64_t section() const { return section_; }
    void setSection(int64_t section) { section_ = section; }
    const std::optional<std::string>& title() const { return title_; }
    std::shared_ptr<QYWorkoutDetailExpandingHeaderViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QYWorkoutDetailExpandingHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXButton>& expandButton() const { return expandButton_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }

protected:
    QYWorkoutDetailExpandingHeaderView() = default;

private:
    void _createTitleLabel();
    void _createExpandButton();
    void _createSeparator();

    bool expanded_ = false;
    std::weak_ptr<QYWorkoutDetailExpandingHeaderViewDelegate> delegate_;
    int64_t section_ = 0;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXButton> expandButton_;
    std::shared_ptr<UXView> separatorView_;
    std::optional<std::string> title_;
};
