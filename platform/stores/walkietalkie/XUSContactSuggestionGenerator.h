#pragma once

// The walkie-talkie framework's contact-suggestion generator: made with a
// contacts store and the framework's contacts helper, it suggests contacts
// to add. Here it records what it is asked (the test face reads the journal:
// "timer 1" or "timer 0", "generate if necessary").

#include <memory>
#include <string>
#include <vector>

#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/walkietalkie/XUSContactsDataSource.h"

class XUSContactSuggestionGenerator : public KQObject {
    KQ_CLASS(XUSContactSuggestionGenerator, KQObject)

public:
    static std::shared_ptr<XUSContactSuggestionGenerator> initWithContactStoreContacts(
        PCContactStoreRef store, std::shared_ptr<XUSContacts> contacts);
    bool generationTimerEnabled() const { return timerEnabled_; }
    void setGenerationTimerEnabled(bool enabled);
    void generateNewSuggestionsIfNecessary();
    std::vector<std::string> journal() const { return journal_; }

protected:
    XUSContactSuggestionGenerator() = default;

private:
    PCContactStoreRef store_;
    std::shared_ptr<XUSContacts> contacts_;
    bool timerEnabled_ = false;
    std::vector<std::string> journal_;
};
