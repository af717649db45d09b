/*
 * Builds relevance providers, content, open actions and elements through factory functions, and
 * turns them into nested KQDictionary values. An element holds its content, action and providers
 * as shared pointers to const, so ZFContent's public fields have to be filled in before the
 * element is made. Serialising runs from the top down: the list asks each element, and the element
 * asks its parts.
 */
#include "platform/kits/relevance/ZFRelevance.h"

KQ_REGISTER_CLASS(ZFDateRelevanceProvider)
KQ_REGISTER_CLASS(ZFAbsoluteRelevanceProvider)
KQ_REGISTER_CLASS(ZFSampleRelevanceProvider)
KQ_REGISTER_CLASS(ZFContent)
KQ_REGISTER_CLASS(ZFElementOpenAction)
KQ_REGISTER_CLASS(ZFElement)

std::shared_ptr<ZFDateRelevanceProvider> ZFDateRelevanceProvider::initWithEventDate(const KQDate& date) {
    // The constructor is protected, so std::make_shared could not reach it; the plain new inside a
    // member can. The other factories here do the same.
    auto provider = std::shared_ptr<ZFDateRelevanceProvider>(new ZFDateRelevanceProvider());
    provider->eventDate_ = date;
    return provider;
}

// The end stays empty, which makes the interval open: it starts at the event and has no last
// moment.
ZFDateInterval ZFDateRelevanceProvider::interval() const {
    return {eventDate_, std::nullopt};
}

// The date goes out as a number of seconds from the reference date. "class" tells the provider
// kinds apart, and the date's key differs too: "eventDate" here, "date" for the absolute provider.
KQDictionary ZFDateRelevanceProvider::dictionaryRepresentation() const {
    return {{"class", className()}, {"eventDate", eventDate_.timeIntervalSinceReferenceDate()}};
}

// A friend of the class, which is how a free function reaches the protected constructor and date_.
// The result is a pointer to const, so the date is fixed from here on.
ZFRelevanceProviderRef ZFAbsoluteRelevanceProviderForDate(const KQDate& date) {
    auto provider = std::shared_ptr<ZFAbsoluteRelevanceProvider>(new ZFAbsoluteRelevanceProvider());
    provider->date_ = date;
    return provider;
}

KQDictionary ZFAbsoluteRelevanceProvider::dictionaryRepresentation() const {
    return {{"class", className()}, {"date", date_.timeIntervalSinceReferenceDate()}};
}

// The position is stored as given; keeping it within 0 to 1 is up to the caller.
ZFRelevanceProviderRef ZFUISampleRelevanceProviderForPosition(double position) {
    auto provider = std::shared_ptr<ZFSampleRelevanceProvider>(new ZFSampleRelevanceProvider());
    provider->position_ = position;
    return provider;
}

KQDictionary ZFSampleRelevanceProvider::dictionaryRepresentation() const {
    return {{"class", className()}, {"position", position_}};
}

std::shared_ptr<ZFContent> ZFContent::contentWithStyle(int64_t style) {
    auto content = std::shared_ptr<ZFContent>(new ZFContent());
    content->style_ = style;
    return content;
}

// Unset parts are left out rather than written empty: style 3 with just a header gives "style" and
// "header" and nothing else.
KQDictionary ZFContent::dictionaryRepresentation() const {
    KQDictionary content{{"style", style_}};
    if (headerTextProvider) content.set("header", headerTextProvider->dictionaryRepresentation());
    if (description1TextProvider) content.set("description1", description1TextProvider->dictionaryRepresentation());
    if (overrideHeaderImagePath) content.set("headerImage", *overrideHeaderImagePath);
    return content;
}

std::shared_ptr<ZFElementOpenAction> ZFElementOpenAction::initWithURLApplicationID(std::string url,
                                                                                   std::string applicationID) {
    auto action = std::shared_ptr<ZFElementOpenAction>(new ZFElementOpenAction());
    action->url_ = std::move(url);
    action->applicationID_ = std::move(applicationID);
    return action;
}

KQDictionary ZFElementOpenAction::dictionaryRepresentation() const {
    return {{"class", className()}, {"url", url_}, {"applicationID", applicationID_}};
}

// Content and action may be null; the element then has no such key in its dictionary.
std::shared_ptr<ZFElement> ZFElement::initWithIdentifier(std::string identifier, ZFContentRef content,
                                                         ZFElementActionRef action,
                                                         std::vector<ZFRelevanceProviderRef> relevanceProviders,
                                                         int64_t privacyBehavior) {
    auto element = std::shared_ptr<ZFElement>(new ZFElement());
    element->identifier_ = std::move(identifier);
    element->content_ = std::move(content);
    element->action_ = std::move(action);
    element->providers_ = std::move(relevanceProviders);
    element->privacy_ = privacyBehavior;
    return element;
}

KQDictionary ZFElement::dictionaryRepresentation() const {
    KQArray providers;
    // Null providers are skipped, so the array can be shorter than providers_: A, null, B gives
    // two entries, A then B.
    for (const auto& provider : providers_)
        if (provider) providers.add(provider->dictionaryRepresentation());
    // These three keys are present even when the provider array is empty, unlike "content" and
    // "action" below.
    KQDictionary element{{"identifier", identifier_}, {"relevanceProviders", providers}, {"privacyBehavior", privacy_}};
    if (content_) element.set("content", content_->dictionaryRepresentation());
    if (action_) element.set("action", action_->dictionaryRepresentation());
    return element;
}

// Null elements are dropped, so an index into the result need not match the index in the input.
KQArray ZFElementListRepresentation(const ZFElementList& elements) {
    KQArray list;
    for (const auto& element : elements)
        if (element) list.add(element->dictionaryRepresentation());
    return list;
}
