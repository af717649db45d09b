#pragma once

// The registry of installed app extensions: a query by matching attributes
// (every given key equal in the extension's attributes) answered on a
// global queue. Apps ask for the extensions that handle an intent, narrowed
// to one containing app by its bundle path. Found by class name: the test
// face can remove it, and then lookUp gives none.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The attribute that names an extension's containing app by its bundle path.
inline constexpr const char KQExtensionContainingAppNameKey[] = "KQExtensionContainingAppName";
inline constexpr const char KQExtensionPointIdentifierKey[] = "KQExtensionPointIdentifier";
inline constexpr const char KQExtensionIntentsSupportedKey[] = "IntentsSupported";

class KQExtension : public KQObject {
    KQ_CLASS(KQExtension, KQObject)

public:
    static std::shared_ptr<KQExtension> initWithIdentifierAttributes(std::string identifier, KQDictionary attributes);
    const std::string& identifier() const { return identifier_; }
    const KQDictionary& attributes() const { return attributes_; }
    std::string description() const override;

protected:
    KQExtension() = default;

private:
    std::string identifier_;
    KQDictionary attributes_;
};
using KQExtensionRef = std::shared_ptr<KQExtension>;

class KQExtensionRegistry : public KQObject {
    KQ_CLASS(KQExtensionRegistry, KQObject)

public:
    // The class from the registry; none when extensions are not installed.
    static const KQClass* lookUp();
    // The attributes that select the extensions handling an intent.
    static KQDictionary matchingAttributesForIntent(const std::string& intentName);
    // The installed extension with that identifier; none (with an error) when
    // there is none or extensions are not installed.
    static KQExtensionRef extensionWithIdentifierError(const std::string& identifier, KQErrorRef* error = nullptr);
    // The completion runs once, on a global queue, with the matches or an error.
    static void extensionsWithMatchingAttributesCompletion(
        const KQDictionary& attributes, std::function<void(std::vector<KQExtensionRef>, KQErrorRef)> completion);

protected:
    KQExtensionRegistry() = default;
};

struct KQExtensionRegistryTesting {
    static void addExtension(const KQExtensionRef& extension);
    // The next query answers this error.
    static void failNextQuery(KQErrorRef error);
    // Queries get no answer at all while silent.
    static void setSilent(bool silent);
    static void setAbsent(bool absent);
    static size_t queryCount();
};
