/*
 * Keeps the contacts store and contacts helper it is built with and notes each request as a line
 * of text in its journal; no suggestions are worked out here.
 */
#include "platform/stores/walkietalkie/XUSContactSuggestionGenerator.h"

KQ_REGISTER_CLASS(XUSContactSuggestionGenerator)

std::shared_ptr<XUSContactSuggestionGenerator> XUSContactSuggestionGenerator::initWithContactStoreContacts(
    PCContactStoreRef store, std::shared_ptr<XUSContacts> contacts) {
    auto generator = std::shared_ptr<XUSContactSuggestionGenerator>(new XUSContactSuggestionGenerator());
    generator->store_ = std::move(store);
    generator->contacts_ = std::move(contacts);
    return generator;
}

// Adds a line on every call, even when the value stays the same, so enabling twice leaves "timer
// 1" twice.
void XUSContactSuggestionGenerator::setGenerationTimerEnabled(bool enabled) {
    timerEnabled_ = enabled;
    journal_.push_back(enabled ? "timer 1" : "timer 0");
}

void XUSContactSuggestionGenerator::generateNewSuggestionsIfNecessary() {
    journal_.push_back("generate if necessary");
    KQLogDefault(XUSLogDefault(), "generating contact suggestions if necessary");
}
