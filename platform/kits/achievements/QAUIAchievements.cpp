/*
 * Draws each badge as a solid square coloured from the award's unique name, and looks up award
 * texts in a table that tests fill. Thumbnails are cached per factory, while the texts and the log
 * of renders are process-wide and sit behind their own mutex. Every image made here goes through
 * render(), which logs it, so tests can count renders and see which ran on the main thread. A
 * cache hit adds nothing to the log.
 */
#include "platform/kits/achievements/QAUIAchievements.h"

#include <functional>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(QAUIBadgeImageFactory)
KQ_REGISTER_CLASS(QAUIAchievementLocalizationProvider)
KQ_REGISTER_CLASS(QAUIAchievementResourceProvider)

namespace {

struct State {
    std::mutex mutex;
    std::map<std::string, QAUITesting::Texts> texts;
    std::vector<std::pair<std::string, bool>> renders;
};

State& state() {
    // Lives until the process ends, because the reset hook keeps a raw pointer to it.
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->texts.clear();
            made->renders.clear();
        });
        return made;
    }();
    return *s;
}

// Returns a copy, so callers read the fields without the lock. An unknown name gives a Texts with
// all fields unset, which leads each caller to its own fallback.
QAUITesting::Texts textsOf(const JEHAchievement& a) {
    std::lock_guard lock(state().mutex);
    auto it = state().texts.find(a.achievementTemplate()->uniqueName());
    return it == state().texts.end() ? QAUITesting::Texts{} : it->second;
}

UXImageRef render(const JEHAchievement& a, GRSize size) {
    const std::string& name = a.achievementTemplate()->uniqueName();
    {
        // Logged before drawing, with whether the calling thread is on the main queue. The lock
        // covers only the log entry, not the drawing.
        std::lock_guard lock(state().mutex);
        state().renders.emplace_back(name, KQQueue::main()->isCurrent());
    }
    // One solid colour per award, from its name, so tests can tell badges apart.
    size_t h = std::hash<std::string>{}(name);
    UXDrawOperation fill;
    fill.path = UXBezierPath::bezierPathWithRect({0, 0, size.width, size.height});
    // The three lowest bytes of the hash become red, green and blue. If they are 0x8040ff, red is
    // 255/255 = 1, green 64/255 ≈ 0.25 and blue 128/255 ≈ 0.5. The hash depends on the standard
    // library, so tests should compare colours rather than expect fixed ones.
    fill.color = UXColor::colorWithRedGreenBlueAlpha(double(h & 0xff) / 255, double((h >> 8) & 0xff) / 255, double((h >> 16) & 0xff) / 255, 1);
    fill.colorWasChosen = true;
    return UXImage::imageWithOperations(size, 2, true, {fill});
}

}  // namespace

std::shared_ptr<QAUIBadgeImageFactory> QAUIBadgeImageFactory::init() {
    return std::shared_ptr<QAUIBadgeImageFactory>(new QAUIBadgeImageFactory());
}

bool QAUIBadgeImageFactory::hasCachedThumbnailImageForAchievementSize(const JEHAchievement& a, GRSize size) const {
    std::lock_guard lock(mutex_);
    // Sizes match exactly, so a cached 100 by 100 does not answer for 50 by 50 or for 100.5 by
    // 100. Asking neither renders nor logs.
    return cache_.count({a.achievementTemplate()->uniqueName(), {size.width, size.height}}) != 0;
}

UXImageRef QAUIBadgeImageFactory::thumbnailImageForAchievementSize(const JEHAchievement& a, GRSize size) {
    Key key{a.achievementTemplate()->uniqueName(), {size.width, size.height}};
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    // Rendered without the lock, so a slow render does not block other users of the cache. Two
    // threads that miss the same key may both render, and both renders are logged.
    auto image = render(a, size);
    std::lock_guard lock(mutex_);
    // emplace keeps an entry that is already there, so threads that raced all receive the image
    // stored first and later calls return that same one.
    return cache_.emplace(key, image).first->second;
}

UXImageRef QAUIBadgeImageFactory::uncachedThumbnailImageForAchievementSize(const JEHAchievement& a, GRSize size) const {
    // Neither reads nor fills the cache; each call makes and logs a new image.
    return render(a, size);
}

void QAUIBadgeImageFactory::clearAllCachedImages() {
    std::lock_guard lock(mutex_);
    // Empties this factory's cache only; the render log keeps its entries.
    cache_.clear();
}

std::shared_ptr<QAUIAchievementLocalizationProvider> QAUIAchievementLocalizationProvider::init() {
    return std::shared_ptr<QAUIAchievementLocalizationProvider>(new QAUIAchievementLocalizationProvider());
}

std::shared_ptr<QAUIAchievementLocalizationProvider> QAUIAchievementLocalizationProvider::initWithUnitManagerFirstNameWheelchairUser(
    std::shared_ptr<KVUIUnitManager> unitManager, std::optional<std::string> firstName, bool wheelchairUser) {
    auto provider = init();
    provider->unitManager_ = std::move(unitManager);
    provider->firstName_ = std::move(firstName);
    provider->wheelchairUser_ = wheelchairUser;
    return provider;
}

std::optional<std::string> QAUIAchievementLocalizationProvider::titleForAchievement(const JEHAchievement& a) const {
    return textsOf(a).title;
}

std::string QAUIAchievementLocalizationProvider::achievedShortDescriptionForAchievement(const JEHAchievement& a) const {
    // The key stands in only for an unset text. A text set to an empty string is returned as it
    // is.
    return textsOf(a).achieved.value_or(QAUIUntranslatedAchievedShortDescription);
}

std::string QAUIAchievementLocalizationProvider::unachievedShortDescriptionForAchievement(const JEHAchievement& a) const {
    return textsOf(a).unachieved.value_or(QAUIUntranslatedUnachievedShortDescription);
}

std::string QAUIAchievementLocalizationProvider::friendAchievedShortDescriptionForAchievement(const JEHAchievement& a) const {
    // One copy serves both lookups, so they see the same state of the table. The friend wording
    // comes first, then the achieved text, then the untranslated key: with only achieved set to
    // "Done", a friend's award also reads "Done".
    auto texts = textsOf(a);
    return texts.friendAchieved ? *texts.friendAchieved : texts.achieved.value_or(QAUIUntranslatedAchievedShortDescription);
}

std::optional<std::string> QAUIAchievementLocalizationProvider::shareDescriptionForAchievement(const JEHAchievement& a) const {
    return textsOf(a).share;
}

std::shared_ptr<QAUIAchievementResourceProvider> QAUIAchievementResourceProvider::init() {
    return std::shared_ptr<QAUIAchievementResourceProvider>(new QAUIAchievementResourceProvider());
}

std::shared_ptr<const QAUIBadgeConfiguration> QAUIAchievementResourceProvider::badgeConfigurationForAchievement(
    const JEHAchievement& a) const {
    return std::make_shared<QAUIBadgeConfiguration>(QAUIBadgeConfiguration{a.achievementTemplate()->uniqueName()});
}

UXImageRef QAUIAchievementResourceProvider::backSideIconImageForAchievement(const JEHAchievement& a) const {
    // Bypasses the thumbnail cache, so each call renders again and adds an entry to renders().
    return render(a, {24, 24});
}

namespace QAUITesting {
void setTexts(const std::string& uniqueName, Texts texts) {
    std::lock_guard lock(state().mutex);
    // Replaces the whole entry. Setting only a title for a name that had an achieved text drops
    // the achieved text.
    state().texts[uniqueName] = std::move(texts);
}
std::vector<std::pair<std::string, bool>> renders() {
    std::lock_guard lock(state().mutex);
    return state().renders;
}
}  // namespace QAUITesting
