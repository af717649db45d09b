#pragma once

// Contact search for a compose field: each search gets a task id, delivers
// its results in batches and then "finished", all on the main queue, to its
// consumer; a cancelled task delivers nothing more (unless the test face
// asks it to, as a late service would). The autocomplete fetch context
// carries the settings of every search, the addresses already chosen among
// them (left out of the results).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/compose/MXComposeRecipient.h"

class MXSearchConsumer {
public:
    virtual ~MXSearchConsumer() = default;
    virtual void consumeAutocompleteSearchResultsTaskID(const std::vector<MXComposeRecipientRef>& results, int64_t taskID) = 0;
    virtual void finishedSearchingForAutocompleteResults() = 0;
};

class MXAutocompleteFetchContext : public KQObject {
    KQ_CLASS(MXAutocompleteFetchContext, KQObject)

public:
    static std::shared_ptr<MXAutocompleteFetchContext> init();
    const std::vector<std::string>& bundleIdentifiers() const { return bundleIdentifiers_; }
    void setBundleIdentifiers(std::vector<std::string> identifiers) { bundleIdentifiers_ = std::move(identifiers); }
    bool predictsBasedOnOutgoingInteraction() const { return predicts_; }
    void setPredictsBasedOnOutgoingInteraction(bool predicts) { predicts_ = predicts; }
    const std::vector<std::string>& otherAddressesAlreadyChosen() const { return chosen_; }
    void setOtherAddressesAlreadyChosen(std::vector<std::string> addresses) { chosen_ = std::move(addresses); }

protected:
    MXAutocompleteFetchContext() = default;

private:
    std::vector<std::string> bundleIdentifiers_, chosen_;
    bool predicts_ = false;
};

// The recent-contacts library's domains.
inline constexpr const char kMXRecentsDomainMail[] = "com.kq.mail.recents";
inline constexpr const char kMXRecentsDomainMessages[] = "com.kq.messages.recents";

class MXContactSearchManager : public KQObject {
    KQ_CLASS(MXContactSearchManager, KQObject)

public:
    static std::shared_ptr<MXContactSearchManager> initWithAutocompleteSearchType(int64_t type);
    int64_t autocompleteSearchType() const { return autocompleteType_; }
    int64_t searchTypes() const { return searchTypes_; }
    void setSearchTypes(int64_t types) { searchTypes_ = types; }
    int64_t implicitGroupCreationThreshold() const { return groupThreshold_; }
    void setImplicitGroupCreationThreshold(int64_t threshold) { groupThreshold_ = threshold; }
    bool includesUpcomingEventMembers() const { return upcomingEvents_; }
    void setIncludeUpcomingEventMembers(bool include) { upcomingEvents_ = include; }

    // Starts a search; its id.
    int64_t searchForTextWithAutocompleteFetchContextConsumer(const std::string& text, const std::shared_ptr<MXAutocompleteFetchContext>& context,
                                                             const std::shared_ptr<MXSearchConsumer>& consumer);
    void cancelTaskWithID(int64_t taskID);
    void didSelectRecipientAtIndex(const MXComposeRecipientRef& recipient, int64_t index);
    void removeRecipientResult(const MXComposeRecipientRef& recipient);

protected:
    MXContactSearchManager() = default;

private:
    int64_t autocompleteType_ = 0, searchTypes_ = 0, groupThreshold_ = 0;
    bool upcomingEvents_ = false;
};

namespace MXComposeTesting {
struct Search {
    int64_t taskID;
    std::string text;
    std::vector<std::string> addressesAlreadyChosen;
    int64_t searchTypes;
    bool cancelled;
};
// Every search started, oldest first.
std::vector<Search> searches();
// What a search for `text` answers: batches of recipients (addresses already
// chosen are left out). Unscripted texts answer nothing and finish.
void scriptResults(const std::string& text, std::vector<std::vector<MXComposeRecipientRef>> batches);
// Held searches deliver only on deliver(taskID); otherwise each delivers on the next main-queue turn.
void setHoldsSearches(bool holds);
void deliver(int64_t taskID);
// A cancelled task still delivers, as a late service would.
void setDeliversAfterCancel(bool delivers);
// Selections and removals passed on.
std::vector<std::string> selections();
// Forgets every search and script (each test starts so).
void reset();
}  // namespace MXComposeTesting
