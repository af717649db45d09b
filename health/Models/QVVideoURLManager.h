#pragma once

// The category videos: which video a display category has, and the stream
// address of a video. A video's folder on the video server holds
// "manifest.json" (its "languages") and per language "<code>/stream.m3u8".
// The manifest is downloaded again for every request; the handler runs on
// the main queue exactly once, with an address or with an error.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"

inline constexpr const char QVVideoURLManagerIdentifierActivity[] = "activity";
inline constexpr const char QVVideoURLManagerIdentifierNutrition[] = "nutrition";
inline constexpr const char QVVideoURLManagerIdentifierSleep[] = "sleep";
inline constexpr const char QVVideoURLManagerIdentifierMindfulness[] = "mindfulness";
inline constexpr const char QVVideoURLManagerIdentifierHeart[] = "heart";
inline constexpr const char QVVideoURLManagerIdentifierOnboarding[] = "onboarding";

// The error of a manifest that cannot be read as an object.
inline constexpr const char QVVideoURLManagerErrorDomain[] = "QVVideoURLManagerErrorDomain";

class QVVideoURLManager {
public:
    using Handler = std::function<void(std::optional<KQURL> url, KQErrorRef error)>;
    using ManifestCompletion = std::function<void(std::optional<KQData> data, KQErrorRef error)>;

    // The built-in server location.
    static constexpr const char kDefaultServerURL[] = "https://healthassets.orvane.com/videos";
    // A larger manifest is not read.
    static constexpr size_t kManifestByteLimit = 64 * 1024;
    // The longest language code taken from a manifest.
    static constexpr size_t kLanguageCodeLengthLimit = 35;

    static void fetchURLForVideoWithIdentifierHandler(const std::string& identifier, Handler handler);
    static bool isVideoPlaybackEnabled() { return true; }
    static void _fetchPreferredURLForIdentifierCompletion(const std::string& identifier, Handler completion);
    // The first preferred language the manifest offers (by language code), else the first
    // offered; "en" when either list is empty.
    static std::string preferredLanguageFromLanguagesLanguagePreferences(const std::vector<std::string>& languages,
                                                                         const std::vector<std::string>& languagePreferences);
    // Nil for data that is not JSON (or longer than the limit).
    static KQValue _parseJSON(const KQData& data);
    static void _fetchRawManifestForIdentifierCompletion(const std::string& identifier, ManifestCompletion completion);
    static KQURL _baseURLForIdentifier(const std::string& identifier);
    // The server location: the trimmed setting on internal installs when it is an
    // absolute https address, else the built-in one.
    static KQURL _serverURL();
    // The manifest's languages that are safe as a path component: letters, digits and
    // "-", at most kLanguageCodeLengthLimit long; the others are dropped.
    static std::vector<std::string> _usableLanguages(const KQValue& languages);
};

class QVZeroruZataCategoryVideoDataProvider : public KQObject {
    KQ_CLASS(QVZeroruZataCategoryVideoDataProvider, KQObject)

public:
    static std::shared_ptr<QVZeroruZataCategoryVideoDataProvider> initWithCategory(XJDisplayCategoryRef category);

    const XJDisplayCategoryRef& category() const { return category_; }
    const std::optional<std::string>& descriptionText() const { return descriptionText_; }
    const std::string& videoPosterImageName() const { return videoPosterImageName_; }
    std::optional<std::string> videoURLManagerIdentifier() const;

    static std::optional<std::string> descriptionTextForCategory(const XJDisplayCategory& category);
    static std::string videoPosterImageNameWithName(const std::string& name) { return "CATEGORY_VIDEO_POSTER_" + name; }
    static std::string videoPosterImageNameForCategory(const XJDisplayCategory& category);
    static std::string videoPosterImageNameForOnboarding() { return videoPosterImageNameWithName("ONBOARDING"); }
    static std::string videoURLManagerIdentifierForOnboarding() { return QVVideoURLManagerIdentifierOnboarding; }

protected:
    QVZeroruZataCategoryVideoDataProvider() = default;

private:
    XJDisplayCategoryRef category_;
    std::optional<std::string> descriptionText_;
    std::string videoPosterImageName_;
};
