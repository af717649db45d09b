#pragma once

// The one collection cell of both city-list presentations: a page of the
// paged controller or a card of the city list. It hosts one city view and,
// where the mode asks for it, a condition background behind it; it binds
// the city and mode to both, follows the city's updates and the user's
// unit, moves the background for the list's parallax, hands the page
// offset to the city view, and carries the card's swipe-to-delete button.
// Also the floating copy of a card during a reorder and the parallax
// function.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherConditionBackground.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXLabel.h"
#include "weather/citypage/YBWeatherCityView.h"

// No parallax offset (the largest single-precision number).
inline constexpr double YBParallaxOffsetInvalid = 3.4028234663852886e38;
// (frame's minimum y + 80 − offset) ÷ the main screen's height (read once); 0 when that height is 0.
double YBWeatherCellParallaxOffset(GRRect frame, double offset);

class YBWeatherCollectionViewCell;

class YBWeatherCollectionViewCellDelegate {
public:
    virtual ~YBWeatherCollectionViewCellDelegate() = default;
    virtual void animateDeletionOfRowWithCell(YBWeatherCollectionViewCell& cell) = 0;
};

class YBWeatherCollectionViewCellLayoutDelegate {
public:
    virtual ~YBWeatherCollectionViewCellLayoutDelegate() = default;
    virtual void configureCellWithLayoutAttributes(YBWeatherCollectionViewCell& cell,
                                                   const UXLayoutAttributesRef& attributes) = 0;
    // 0 none, 1 page to list, 2 list to page.
    virtual uint64_t transitionMode() = 0;
};

// The red button a card's swipe reveals; its label is its own and centred.
class YBDeleteConfirmationButton : public UXButton {
    KQ_CLASS(YBDeleteConfirmationButton, UXButton)

public:
    static std::shared_ptr<YBDeleteConfirmationButton> initWithFrame(GRRect frame);
    template <class T>
    static std::shared_ptr<YBDeleteConfirmationButton> confirmationButtonWithTitleTargetSelectorBackgroundColor(
        const std::string& title, const std::shared_ptr<T>& target, void (T::*action)(UXControl&), UXColorRef color)
    {
        auto button = initWithFrame({});
        button->titleLabel()->setText(title);
        button->addTargetActionForControlEvents(target, action, UXControlEvents::TouchUpInside);
        button->setBackgroundColor(std::move(color));
        return button;
    }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    double idealWidth() const { return idealWidth_; }
    void setIdealWidth(double width) { idealWidth_ = width; }
    // The label's fitting width + 30, its fitting height.
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    YBDeleteConfirmationButton() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_;
    double idealWidth_ = 0;
};

// The floating card of a reorder: a background and a city view, the background kept below.
class YBPlaceholderCell : public UXView {
    KQ_CLASS(YBPlaceholderCell, UXView)

public:
    static std::shared_ptr<YBPlaceholderCell> initWithFrame(GRRect frame);
    const std::shared_ptr<WeatherConditionBackgroundView>& backgroundView() const { return background_; }
    void setBackgroundView(std::shared_ptr<WeatherConditionBackgroundView> background);
    const std::shared_ptr<YBWeatherCityView>& cityView() const { return cityView_; }
    void setCityView(std::shared_ptr<YBWeatherCityView> cityView);
    void setParallaxOffset(double offset);

protected:
    YBPlaceholderCell() = default;

private:
    std::shared_ptr<WeatherConditionBackgroundView> background_;
    std::shared_ptr<YBWeatherCityView> cityView_;
};

class YBWeatherCollectionViewCell : public UXCollectionViewCell, public WeatherCityUpdateObserver {
    KQ_CLASS(YBWeatherCollectionViewCell, UXCollectionViewCell)

public:
    static std::shared_ptr<YBWeatherCollectionViewCell> initWithFrame(GRRect frame);
    // What the collection view makes by name.
    static std::shared_ptr<YBWeatherCollectionViewCell> init() { return initWithFrame({}); }
    ~YBWeatherCollectionViewCell() override;

    const std::shared_ptr<City>& city() const { return city_; }
    int64_t mode() const { return mode_; }
    void setCityAndMode(const std::shared_ptr<City>& city, int64_t mode);
    double textTopMargin() const { return textTopMargin_; }
    void setTextTopMargin(double margin);
    void setShouldStackView(bool stacked);
    bool isActiveCell() const { return isActiveCell_; }
    void setIsActiveCell(bool active) { isActiveCell_ = active; }
    bool needsUIUpdateAfterReuse() const { return needsUIUpdateAfterReuse_; }
    void setNeedsUIUpdateAfterReuse(bool needs) { needsUIUpdateAfterReuse_ = needs; }
    void setTransitionProgress(double progress);
    const std::vector<std::shared_ptr<UXView>>& extraViews() const { return extraViews_; }
    // Nil (empty) or views whose first is the page's bottom divider.
    void setExtraViews(std::vector<std::shared_ptr<UXView>> views);
    void applyLayoutAttributes(const UXLayoutAttributesRef& attributes) override;
    void setContentOffsetCityViewPanOffset(GRPoint contentOffset, double panOffset);
    void setParallaxOffsetIsTransitionOffset(double offset, bool isTransitionOffset);
    void willTransitionToSizeLayoutOptions(GRSize size, std::shared_ptr<YBWeatherCityViewLayoutOptions> options);
    void animateTransitionToSizeLayoutOptions(GRSize size, std::shared_ptr<YBWeatherCityViewLayoutOptions> options);
    void didTransitionToSize(GRSize size);
    void refreshForUnitsChange();

    const std::shared_ptr<WeatherConditionBackgroundView>& background() const { return background_; }
    std::shared_ptr<WeatherConditionBackgroundView> relinquishBackground();
    void useBackgroundView(std::shared_ptr<WeatherConditionBackgroundView> background) { setBackground(std::move(background)); }
    void setBackground(std::shared_ptr<WeatherConditionBackgroundView> background);
    const std::shared_ptr<YBWeatherCityView>& cityView() const { return cityView_; }
    std::shared_ptr<YBWeatherCityView> relinquishCityView();
    void useCityView(std::shared_ptr<YBWeatherCityView> cityView);

    // Swipe to delete.
    void beginTracking();
    void swipeByOffset(double offset);
    void showDeleteUIAnimated(bool show, bool animated);
    double deleteButtonOriginXForOffset(double offset);
    double deleteButtonWidthForOffset(double offset);
    void deleteCity(UXControl& sender);
    bool isShowingDeleteUI() const { return showingDeleteUI_; }
    double buttonWidth() const { return buttonWidth_; }
    const std::shared_ptr<YBDeleteConfirmationButton>& deleteButton() const { return deleteButton_; }

    std::shared_ptr<YBWeatherCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YBWeatherCollectionViewCellDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<YBWeatherCollectionViewCellLayoutDelegate> layoutDelegate() const { return layoutDelegate_.lock(); }
    void setLayoutDelegate(const std::shared_ptr<YBWeatherCollectionViewCellLayoutDelegate>& delegate)
    {
        layoutDelegate_ = delegate;
    }

    void cityDidStartWeatherUpdate(const std::shared_ptr<City>& city) override;
    void cityDidFinishWeatherUpdate(const std::shared_ptr<City>& city) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    // The performance-test cycle of condition codes, one position for the process.
    static int64_t _nextPerformanceTestCondition();

protected:
    YBWeatherCollectionViewCell() = default;

private:
    void _initCell();
    void _createCityView();
    void _createBackground();
    void _updateBackgroundCondition();
    void _layoutForShowingDeleteUI(bool show);
    void placeSwipe(double x);
    void insertBackground();

    double buttonWidth_ = 0;
    bool showingDeleteUI_ = false;
    bool isActiveCell_ = false;
    bool needsUIUpdateAfterReuse_ = true;
    std::shared_ptr<City> city_;
    int64_t mode_ = 0;
    double textTopMargin_ = 0;
    std::shared_ptr<YBDeleteConfirmationButton> deleteButton_;
    std::weak_ptr<YBWeatherCollectionViewCellDelegate> delegate_;
    std::weak_ptr<YBWeatherCollectionViewCellLayoutDelegate> layoutDelegate_;
    std::shared_ptr<WeatherConditionBackgroundView> background_;
    std::vector<std::shared_ptr<UXView>> extraViews_;
    double deleteSliderOffset_ = 0;
    std::shared_ptr<YBWeatherCityView> cityView_;
    KQObserverToken unitObserver_;
};
