/*
 * Finds the address of a video stream for an identifier, and tells a category page which video,
 * text and poster image belong to it. A fetch joins the server address and the identifier, loads
 * manifest.json below that, picks one of the manifest's languages for the user and appends the
 * code and stream.m3u8. A failed load ends in an error, while a manifest without usable languages
 * ends in "en". The outcome reaches the caller's handler on the main queue.
 */
#include "health/Models/QVVideoURLManager.h"

#include <algorithm>
#include <cctype>

#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQOnceCallback.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJDisplayCategory+Names.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJInternalSettingsKeys.h"
#include "platform/log/KQLog.h"
#include "platform/net/KQURLSharedSession.h"
#include "platform/plist/KQJSON.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVZeroruZataCategoryVideoDataProvider)

namespace {

// The backward search stops at begin, so text of nothing but spaces gives an empty string instead
// of crossing over. Inner spaces stay: "  a b " becomes "a b".
std::string trimmed(const std::string& text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

// The code becomes a path component of the stream address, so a manifest must not be able to put
// slashes or dots into it: "pt-BR" passes, "../x" and "en_US" do not.
bool isSafeLanguageCode(const std::string& code) {
    if (code.empty() || code.size() > QVVideoURLManager::kLanguageCodeLengthLimit) return false;
    return std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

}  // namespace

KQURL QVVideoURLManager::_serverURL() {
    const KQURL fallback = *KQURL::URLWithString(kDefaultServerURL);
    // The override counts only on an internal install, and an absent, blank or unusable one gives
    // the default again. It is read on every call, so a change applies from the next address
    // built.
    if (!XJBehavior::isOrvaneInternalInstall()) return fallback;
    const auto setting = KQUserDefaults::standardUserDefaults()->stringForKey(kXJInternalSettingsKeyVideoPlaybackServerURL);
    if (!setting) return fallback;
    const std::string text = trimmed(*setting);
    if (text.empty()) return fallback;
    auto url = KQURL::URLWithString(text);
    // Anything but an absolute https address would fetch the manifest in the clear or from nowhere.
    if (!url || url->scheme() != "https" || url->host().empty()) return fallback;
    return *url;
}

KQURL QVVideoURLManager::_baseURLForIdentifier(const std::string& identifier) {
    return _serverURL().URLByAppendingPathComponent(identifier);
}

KQValue QVVideoURLManager::_parseJSON(const KQData& data) {
    // The parse error is dropped, so callers have just the value to go by. The depth and byte
    // limits bound the work spent on data from the network.
    return KQJSON::valueWithData(data, nullptr, KQJSON::kDefaultMaxDepth, kManifestByteLimit);
}

std::vector<std::string> QVVideoURLManager::_usableLanguages(const KQValue& languages) {
    std::vector<std::string> usable;
    if (!languages.isArray()) return usable;
    // A bad entry is dropped without spoiling the rest. The manifest's order is kept, because the
    // first language serves as the fallback when no preference matches.
    for (const auto& entry : languages.arrayValue())
        if (entry.isString() && isSafeLanguageCode(entry.stringValue())) usable.push_back(entry.stringValue());
    return usable;
}

std::string QVVideoURLManager::preferredLanguageFromLanguagesLanguagePreferences(const std::vector<std::string>& languages,
                                                                                 const std::vector<std::string>& languagePreferences) {
    // With either list empty there is nothing to match, and front() below would have no element to
    // return.
    if (languages.empty() || languagePreferences.empty()) {
        KQLogDefault(XJLogQuillmere(), "Received empty array of languages, returning %{public}@", std::string("en"));
        return "en";
    }
    const auto matched = KQBundle::preferredLocalizationsFromArrayForPreferences(languages, languagePreferences);
    // When matching finds nothing for languages fr, de, the result is fr, so the code returned
    // here is one the manifest lists.
    return matched.empty() ? languages.front() : matched.front();
}

void QVVideoURLManager::_fetchRawManifestForIdentifierCompletion(const std::string& identifier, ManifestCompletion completion) {
    KQURLRequest request;
    request.URL = _baseURLForIdentifier(identifier).URLByAppendingPathComponent("manifest.json").absoluteString();
    KQURLSessionSharedSession()
        ->dataTaskWithRequestCompletionHandler(request, [completion = std::move(completion)](const KQData& data,
                                                                                            const std::shared_ptr<KQURLResponse>&,
                                                                                            const KQErrorRef& error) {
            // Absent data tells the next step that the load failed; an empty body still counts as
            // data and goes on to the parser.
            if (error) return completion(std::nullopt, error);
            completion(data, nullptr);
        })
        ->resume();
}

void QVVideoURLManager::_fetchPreferredURLForIdentifierCompletion(const std::string& identifier, Handler completion) {
    KQOnceCallback<std::optional<KQURL>, KQErrorRef> once(std::move(completion), "video URL");
    _fetchRawManifestForIdentifierCompletion(identifier, [identifier, once](std::optional<KQData> data, KQErrorRef error) {
        if (!data) return once(std::nullopt, error);
        const KQValue manifest = _parseJSON(*data);
        KQLogDefault(XJLogQuillmere(), "Received JSON dictionary for identifier %{public}@: %{public}@", identifier,
                     manifest.description());
        // Valid JSON whose top level is no object has no members to read: an error, never a guess.
        if (!manifest.isNil() && !manifest.isDictionary())
            return once(std::nullopt, KQError::make(QVVideoURLManagerErrorDomain, 0, {}));
        // A nil manifest or a missing member ends up as an empty language list, which makes the
        // next call return "en".
        const KQValue languages = manifest.isDictionary() ? manifest.dictionaryValue().get("languages") : KQValue();
        const std::string code = preferredLanguageFromLanguagesLanguagePreferences(_usableLanguages(languages),
                                                                                  KQLocale::preferredLanguages());
        KQLogDefault(XJLogQuillmere(), "Chose language code %{public}@", code);
        // With code fr the path ends in the identifier, then fr/stream.m3u8. The address is only
        // built here; the stream itself is not requested.
        once(_baseURLForIdentifier(identifier).URLByAppendingPathComponent(code).URLByAppendingPathComponent("stream.m3u8"), nullptr);
    });
}

void QVVideoURLManager::fetchURLForVideoWithIdentifierHandler(const std::string& identifier, Handler handler) {
    KQLogDefault(XJLogQuillmere(), "Server base URL: %@", _baseURLForIdentifier(identifier).absoluteString());
    KQOnceCallback<std::optional<KQURL>, KQErrorRef> once(std::move(handler), "fetchURLForVideoWithIdentifier");
    _fetchPreferredURLForIdentifierCompletion(identifier, [identifier, once](std::optional<KQURL> url, KQErrorRef error) {
        KQLogDefault(XJLogQuillmere(), "Fetched URL for %@: %@", identifier, url ? url->absoluteString() : std::string("(null)"));
        // Success and error both pass through this hop, so the handler gets its result on the main
        // queue whichever queue the session answers on.
        KQQueue::main()->async([once, url, error] { once(url, error); });
    });
}

// ---- data provider

std::shared_ptr<QVZeroruZataCategoryVideoDataProvider> QVZeroruZataCategoryVideoDataProvider::initWithCategory(
    XJDisplayCategoryRef category) {
    auto provider = std::shared_ptr<QVZeroruZataCategoryVideoDataProvider>(new QVZeroruZataCategoryVideoDataProvider());
    provider->category_ = std::move(category);
    // Text and image name are worked out once, at creation. Without a category both stay unset,
    // and videoURLManagerIdentifier returns nothing.
    if (provider->category_) {
        provider->descriptionText_ = descriptionTextForCategory(*provider->category_);
        provider->videoPosterImageName_ = videoPosterImageNameForCategory(*provider->category_);
    }
    return provider;
}

std::optional<std::string> QVZeroruZataCategoryVideoDataProvider::videoURLManagerIdentifier() const {
    if (!category_) return std::nullopt;
    switch (category_->categoryID()) {
    case XJDisplayCategoryIdentifierFitness: return QVVideoURLManagerIdentifierActivity;
    case XJDisplayCategoryIdentifierNutrition: return QVVideoURLManagerIdentifierNutrition;
    case XJDisplayCategoryIdentifierSleep: return QVVideoURLManagerIdentifierSleep;
    case XJDisplayCategoryIdentifierMindfulness: return QVVideoURLManagerIdentifierMindfulness;
    case XJDisplayCategoryIdentifierHeart: return QVVideoURLManagerIdentifierHeart;
    // Only the five categories above have a video; no identifier means there is nothing to fetch
    // for the category.
    default: return std::nullopt;
    }
}

std::optional<std::string> QVZeroruZataCategoryVideoDataProvider::descriptionTextForCategory(const XJDisplayCategory& category) {
    const std::string key = "WHY_IMPORTANT_TEXT_" + xj_categoryName(category);
    std::string text = QVLocalizedString(key);
    // A key that comes back unchanged is taken to have no translation, so the page gets no text
    // instead of the raw key.
    if (text == key) return std::nullopt;
    return text;
}

std::string QVZeroruZataCategoryVideoDataProvider::videoPosterImageNameForCategory(const XJDisplayCategory& category) {
    return videoPosterImageNameWithName(xj_categoryName(category));
}
