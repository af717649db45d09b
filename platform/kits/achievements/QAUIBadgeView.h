#pragma once

// The achievements interface's three-dimensional badge and the formatter of
// one award's texts. Nothing is rendered here: the badge view keeps what it
// was told (configuration, back side, angle, flips) for the screens' tests,
// and its flip-out answers a duration the test face sets.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXView.h"

class QAUIBadgeView : public UXView {
    KQ_CLASS(QAUIBadgeView, UXView)

public:
    static std::shared_ptr<QAUIBadgeView> initUsingEarnedShader(bool earned);
    // Width over height of every badge.
    static double badgeAspectRatio();

    bool usesEarnedShader() const { return earnedShader_; }
    const std::shared_ptr<const QAUIBadgeConfiguration>& configuration() const { return configuration_; }
    void setConfiguration(std::shared_ptr<const QAUIBadgeConfiguration> configuration) { configuration_ = std::move(configuration); }
    const UXImageRef& badgeBacksideIcon() const { return backsideIcon_; }
    void setBadgeBacksideIcon(UXImageRef icon) { backsideIcon_ = std::move(icon); }
    const UXAttributedStringRef& badgeBacksideAttributedString() const { return backsideString_; }
    void setBadgeBacksideAttributedString(UXAttributedStringRef text) { backsideString_ = std::move(text); }
    using StringProvider = std::function<UXAttributedStringRef()>;
    const StringProvider& shortenedBadgeBacksideStringProvider() const { return shortenedProvider_; }
    void setShortenedBadgeBacksideStringProvider(StringProvider provider) { shortenedProvider_ = std::move(provider); }

    // Fits the badge to the view's current size; the size of the last resize.
    void resizeBadgeForCurrentViewSize() {
        ++resizes_;
        resizedTo_ = bounds().size;
    }
    std::optional<double> fixedBadgeAngle() const { return fixedAngle_; }
    void setFixedBadgeAngle(double angle) { fixedAngle_ = angle; }
    void playFlipInAnimation() { ++flipIns_; }
    // Seconds the flip takes.
    double playFlipOutAnimation() {
        ++flipOuts_;
        return flipOutDuration_;
    }

    // Test face.
    int _resizeCount() const { return resizes_; }
    GRSize _resizedSize() const { return resizedTo_; }
    int _flipInCount() const { return flipIns_; }
    int _flipOutCount() const { return flipOuts_; }
    void _setFlipOutDuration(double seconds) { flipOutDuration_ = seconds; }

protected:
    QAUIBadgeView() = default;

private:
    bool earnedShader_ = false;
    std::shared_ptr<const QAUIBadgeConfiguration> configuration_;
    UXImageRef backsideIcon_;
    UXAttributedStringRef backsideString_;
    StringProvider shortenedProvider_;
    std::optional<double> fixedAngle_;
    GRSize resizedTo_{};
    int resizes_ = 0, flipIns_ = 0, flipOuts_ = 0;
    double flipOutDuration_ = 1.0;
};

// The texts of one award. The combined text is the title, a line break and
// the description (achieved, or the friend wording for a friend's earned
// award, or the unachieved one); the back side carries the achieved text of
// an earned award only, and its shortened form is its first line.
class QAUIAchievementFormatter : public KQObject {
    KQ_CLASS(QAUIAchievementFormatter, KQObject)

public:
    static std::shared_ptr<QAUIAchievementFormatter> initWithStyleAchievementLocalizationProvider(
        int64_t style, JEHAchievementRef achievement, std::shared_ptr<QAUIAchievementLocalizationProvider> provider);

    int64_t style() const { return style_; }
    bool formatsForFriend() const { return formatsForFriend_; }
    void setFormatsForFriend(bool forFriend) { formatsForFriend_ = forFriend; }
    UXAttributedStringRef localizedAttributedCombinedString() const;
    UXAttributedStringRef localizedAttributedBacksideString() const;
    UXAttributedStringRef localizedAttributedShortenedBacksideString() const;

protected:
    QAUIAchievementFormatter() = default;

private:
    std::string description() const override;
    int64_t style_ = 0;
    bool formatsForFriend_ = false;
    JEHAchievementRef achievement_;
    std::shared_ptr<QAUIAchievementLocalizationProvider> provider_;
};
