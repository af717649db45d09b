#pragma once

// The achievements interface framework's model half: badge thumbnails (a
// solid square per award, cached by award and size), award texts and the
// award resources. The badge view and the formatter are in QAUIBadgeView.h.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/ui/UXGraphics.h"

class QAUIBadgeImageFactory : public KQObject {
    KQ_CLASS(QAUIBadgeImageFactory, KQObject)

public:
    static std::shared_ptr<QAUIBadgeImageFactory> init();

    bool hasCachedThumbnailImageForAchievementSize(const JEHAchievement& achievement, GRSize size) const;
    // Rendering is slow on the real platform: callers render off the main
    // thread unless the thumbnail is cached. This one keeps what it renders.
    UXImageRef thumbnailImageForAchievementSize(const JEHAchievement& achievement, GRSize size);
    UXImageRef uncachedThumbnailImageForAchievementSize(const JEHAchievement& achievement, GRSize size) const;
    void clearAllCachedImages();

protected:
    QAUIBadgeImageFactory() = default;

private:
    using Key = std::pair<std::string, std::pair<double, double>>;
    mutable std::mutex mutex_;
    std::map<Key, UXImageRef> cache_;
};

inline constexpr const char QAUIUntranslatedAchievedShortDescription[] = "ACHIEVEMENT_ACHIEVED_SHORT_DESCRIPTION";
inline constexpr const char QAUIUntranslatedUnachievedShortDescription[] = "ACHIEVEMENT_UNACHIEVED_SHORT_DESCRIPTION";

// Texts come from the test face's table by unique name; a missing title is
// nil and a missing description answers its untranslated key.
class QAUIAchievementLocalizationProvider : public KQObject {
    KQ_CLASS(QAUIAchievementLocalizationProvider, KQObject)

public:
    static std::shared_ptr<QAUIAchievementLocalizationProvider> init();
    // The wording for one user: energy in the unit manager's unit, the first
    // name where a text names the user, and the wheelchair wording.
    static std::shared_ptr<QAUIAchievementLocalizationProvider> initWithUnitManagerFirstNameWheelchairUser(
        std::shared_ptr<class KVUIUnitManager> unitManager, std::optional<std::string> firstName, bool wheelchairUser);
    const std::shared_ptr<class KVUIUnitManager>& unitManager() const { return unitManager_; }
    const std::optional<std::string>& firstName() const { return firstName_; }
    bool isWheelchairUser() const { return wheelchairUser_; }
    std::optional<std::string> titleForAchievement(const JEHAchievement& achievement) const;
    std::string achievedShortDescriptionForAchievement(const JEHAchievement& achievement) const;
    std::string unachievedShortDescriptionForAchievement(const JEHAchievement& achievement) const;
    // The text that goes with a shared award; none when the award has none.
    std::string friendAchievedShortDescriptionForAchievement(const JEHAchievement& achievement) const;
    std::optional<std::string> shareDescriptionForAchievement(const JEHAchievement& achievement) const;
    void setWheelchairUser(bool wheelchairUser) { wheelchairUser_ = wheelchairUser; }

protected:
    QAUIAchievementLocalizationProvider() = default;

private:
    std::shared_ptr<class KVUIUnitManager> unitManager_;
    std::optional<std::string> firstName_;
    bool wheelchairUser_ = false;
};

struct QAUIBadgeConfiguration {
    std::string uniqueName;
};

class QAUIAchievementResourceProvider : public KQObject {
    KQ_CLASS(QAUIAchievementResourceProvider, KQObject)

public:
    static std::shared_ptr<QAUIAchievementResourceProvider> init();
    // What the three-dimensional badge of an award is drawn from.
    std::shared_ptr<const struct QAUIBadgeConfiguration> badgeConfigurationForAchievement(const JEHAchievement& achievement) const;
    UXImageRef backSideIconImageForAchievement(const JEHAchievement& achievement) const;

protected:
    QAUIAchievementResourceProvider() = default;
};

namespace QAUITesting {
struct Texts {
    std::optional<std::string> title{}, achieved{}, unachieved{};
    // The share text; the wording about a friend's earning (the achieved text when unset).
    std::optional<std::string> share{}, friendAchieved{};
};
void setTexts(const std::string& uniqueName, Texts texts);
// (unique name, rendered on the main thread) of every thumbnail rendered.
std::vector<std::pair<std::string, bool>> renders();
}  // namespace QAUITesting
