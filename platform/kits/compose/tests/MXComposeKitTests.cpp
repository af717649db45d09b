// The compose kit: the recipient field's events and the contact search's
// task ids, batches, cancelling and left-out addresses.

#include <gtest/gtest.h>

#include "platform/kits/compose/MXComposeRecipientView.h"
#include "platform/kits/compose/MXContactSearchManager.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Plays both the field's delegate and the search's consumer, and writes every call into one list,
// so a test can compare the order of calls as well as their content. Heights are cut to whole
// numbers.
struct Listener : MXComposeRecipientViewDelegate, MXSearchConsumer {
    std::vector<std::string> events;
    void composeRecipientViewTextDidChange(MXComposeRecipientView&, const std::string& text) override { events.push_back("text " + text); }
    void composeRecipientViewDidFinishEnteringAddress(MXComposeRecipientView&, const std::string& a) override { events.push_back("finish " + a); }
    void composeRecipientViewDidAddRecipient(MXComposeRecipientView&, const MXComposeRecipientRef& r) override { events.push_back("add " + r->address()); }
    void composeRecipientViewDidRemoveRecipient(MXComposeRecipientView&, const MXComposeRecipientRef& r) override {
        events.push_back("remove " + r->address());
    }
    void composeRecipientViewRequestAddRecipient(MXComposeRecipientView&) override { events.push_back("add button"); }
    void composeRecipientViewDidFinishPickingRecipient(MXComposeRecipientView&) override { events.push_back("picked"); }
    void composeHeaderViewDidChangeSize(MXComposeRecipientView&, GRSize size) override { events.push_back("height " + std::to_string(int(size.height))); }
    void consumeAutocompleteSearchResultsTaskID(const std::vector<MXComposeRecipientRef>& results, int64_t taskID) override {
        for (const auto& r : results) events.push_back(std::to_string(taskID) + ": " + r->address());
    }
    void finishedSearchingForAutocompleteResults() override { events.push_back("finished"); }
};

class ComposeKitTest : public KQTestEnvironment {
protected:
    // Each call makes a new object. A test that wants to remove a recipient must keep the one it
    // added, since the field matches by pointer.
    static MXComposeRecipientRef recipient(const std::string& address) {
        return MXComposeRecipient::initWithContactAddressKind(nullptr, address, MXComposeRecipientKind::EmailAddress);
    }
    // The fixture owns the listener: field and search tasks hold it weakly, and would fall silent
    // if nothing else kept it.
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(ComposeKitTest, TheFieldTellsOfTypingAndOfEveryRecipientAddedOrRemovedAndGrowsWithThem) {
    auto field = MXComposeRecipientView::initWithFrame({0, 0, 320, 44});
    field->setDelegate(listener);
    field->_typeText("ann");
    field->_finishEnteringAddress();
    std::vector<MXComposeRecipientRef> added;
    // Four recipients, because the fourth is the first to open a second line of atoms: 44 + 30 =
    // 74.
    for (const char* a : {"a@x.org", "b@x.org", "c@x.org", "d@x.org"}) {
        added.push_back(recipient(a));
        field->addRecipient(added.back());
    }
    field->removeRecipient(added[0]);
    // The second removal finds nothing and must add no event; the expected list ends with a single
    // "remove".
    field->removeRecipient(added[0]);
    EXPECT_EQ(field->uncommentedAddresses(), (std::vector<std::string>{"b@x.org", "c@x.org", "d@x.org"}));
    // The height comes before its "add" or "remove", as the field reports size first. Removing one
    // of four brings it back from 74 to 44.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"text ann", "finish ann", "height 44", "add a@x.org", "height 44", "add b@x.org", "height 44",
                                                          "add c@x.org", "height 74", "add d@x.org", "height 44", "remove a@x.org"}));
}

TEST_F(ComposeKitTest, SearchesDeliverTheirBatchesByTaskLeaveOutChosenAddressesAndStopWhenCancelled) {
    auto manager = MXContactSearchManager::initWithAutocompleteSearchType(1);
    auto context = MXAutocompleteFetchContext::init();
    context->setOtherAddressesAlreadyChosen({"me@x.org"});
    MXComposeTesting::scriptResults("*", {{recipient("a@x.org"), recipient("me@x.org")}, {recipient("b@x.org")}});
    const int64_t first = manager->searchForTextWithAutocompleteFetchContextConsumer("*", context, listener);
    // The delivery waits on the main queue, so the events are there only after it has run.
    runUntilIdle();
    EXPECT_EQ(listener->events, (std::vector<std::string>{std::to_string(first) + ": a@x.org", std::to_string(first) + ": b@x.org", "finished"}));

    listener->events.clear();
    // Holding keeps the search from queuing its own delivery, so the cancel surely comes before
    // the one asked for below.
    MXComposeTesting::setHoldsSearches(true);
    const int64_t second = manager->searchForTextWithAutocompleteFetchContextConsumer("*", context, listener);
    EXPECT_NE(second, first);
    manager->cancelTaskWithID(second);
    MXComposeTesting::deliver(second);
    runUntilIdle();
    EXPECT_TRUE(listener->events.empty()) << "a cancelled search delivers nothing";

    // Same steps as before with the knob on, so a difference in the events comes from the knob
    // alone.
    MXComposeTesting::setDeliversAfterCancel(true);
    const int64_t third = manager->searchForTextWithAutocompleteFetchContextConsumer("*", context, listener);
    manager->cancelTaskWithID(third);
    MXComposeTesting::deliver(third);
    runUntilIdle();
    EXPECT_EQ(listener->events.size(), 3u) << "the knob still delivers";
    // Index 1 is the second search: the list runs oldest first and keeps cancelled tasks.
    EXPECT_TRUE(MXComposeTesting::searches()[1].cancelled);
}

}  // namespace
