/*
 * Creates the badge view and composes one award's texts from what the localization provider
 * answers. The formatter picks a description by whether the award is earned and, if so, whether it
 * is formatted for a friend, then joins it to the title or uses the achieved text alone for the
 * back side. A missing achievement or provider gives empty text, not a failure.
 */
#include "platform/kits/achievements/QAUIBadgeView.h"

KQ_REGISTER_CLASS(QAUIBadgeView)
KQ_REGISTER_CLASS(QAUIAchievementFormatter)

std::shared_ptr<QAUIBadgeView> QAUIBadgeView::initUsingEarnedShader(bool earned) {
    auto view = std::shared_ptr<QAUIBadgeView>(new QAUIBadgeView());
    view->earnedShader_ = earned;
    return view;
}

double QAUIBadgeView::badgeAspectRatio() { return 0.8; }

std::shared_ptr<QAUIAchievementFormatter> QAUIAchievementFormatter::initWithStyleAchievementLocalizationProvider(
    int64_t style, JEHAchievementRef achievement, std::shared_ptr<QAUIAchievementLocalizationProvider> provider) {
    auto formatter = std::shared_ptr<QAUIAchievementFormatter>(new QAUIAchievementFormatter());
    formatter->style_ = style;
    formatter->achievement_ = std::move(achievement);
    formatter->provider_ = std::move(provider);
    return formatter;
}

std::string QAUIAchievementFormatter::description() const {
    if (!achievement_ || !provider_) return {};
    // Tested before the friend flag, so a friend's unearned award gets the ordinary unachieved
    // wording.
    if (achievement_->unearned()) return provider_->unachievedShortDescriptionForAchievement(*achievement_);
    if (formatsForFriend_) return provider_->friendAchievedShortDescriptionForAchievement(*achievement_);
    return provider_->achievedShortDescriptionForAchievement(*achievement_);
}

UXAttributedStringRef QAUIAchievementFormatter::localizedAttributedCombinedString() const {
    std::string text;
    if (achievement_ && provider_) text = provider_->titleForAchievement(*achievement_).value_or("");
    std::string rest = description();
    // The break is added only between two non-empty parts: "Week" and "Done" give "Week\nDone",
    // while a missing title gives just "Done".
    if (!rest.empty()) text += (text.empty() ? "" : "\n") + rest;
    return UXAttributedString::initWithString(text);
}

UXAttributedStringRef QAUIAchievementFormatter::localizedAttributedBacksideString() const {
    // The friend flag plays no part here: an earned award shows its achieved text either way.
    if (!achievement_ || achievement_->unearned() || !provider_) return UXAttributedString::initWithString("");
    return UXAttributedString::initWithString(provider_->achievedShortDescriptionForAchievement(*achievement_));
}

UXAttributedStringRef QAUIAchievementFormatter::localizedAttributedShortenedBacksideString() const {
    std::string text = localizedAttributedBacksideString()->string();
    // "Done\nAgain" becomes "Done". Without a break find() returns npos and substr() keeps the
    // whole text.
    return UXAttributedString::initWithString(text.substr(0, text.find('\n')));
}
