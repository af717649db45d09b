/*
 * Covers passes from disk to screen: bundles are written and read back with their limits, the
 * library merges seeded passes with those on disk and posts changes, and view controllers show the
 * result. Other tests cover secure archives, generated IDs, relevance, hashing, threading, device
 * state, alerts and logging. The fixture's sample pass is the common input, so its texts and IDs
 * reappear in the expected values. Work that is answered later is driven with runUntilIdle before
 * its result is read.
 */
#include <gtest/gtest.h>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXTestDriver.h"
#include <unistd.h>

#include <string>

#include "platform/core/KQAssert.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/fs/KQFileManager.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPassesInterface.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

namespace {

class QKPassTest : public KQTestEnvironment {
protected:
    // Type 1 gives a QKPaymentPass, other types a plain QKPass. The location text is a key with a
    // localized string while the beacon text has none, and both make the pass eligible as
    // relevant. Tests rely on these values, "Museum" and "GATE_TEXT" among them, so changing one
    // here changes their expectations.
    std::shared_ptr<QKPass> samplePass(const std::string& id, int64_t type = 0) {
        std::shared_ptr<QKPass> pass = type == 1 ? std::shared_ptr<QKPass>(QKPaymentPass::init()) : QKPass::init();
        pass->uniqueID = id;
        pass->passType = type;
        pass->localizedDescription = "Museum";
        pass->setEmbeddedLocations({{52.5, 13.4, 34.0, "GATE_TEXT"}});
        pass->setEmbeddedBeacons({{"E2C56DB5-DFFB-48D2-B060-D0F5A71096E0", 1, std::nullopt, "BEACON_TEXT"}});
        pass->setLocalizedStrings({{"GATE_TEXT", "Show at the gate"}});
        pass->contentLoadedIfNeeded()->setBarcode(QKBarcode{4, "12345", "iso-8859-1", ""});
        return pass;
    }
    std::string cards() { return QKCardsDirectoryPath(); }
    std::shared_ptr<KQFileManager> fm() { return KQFileManager::defaultManager(); }
};

TEST_F(QKPassTest, BundleRoundTripsManifestFilesAndImageSetKinds) {
    auto pass = samplePass("P1", 1);
    auto written = QKPassWriteBundle(*pass, cards());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, cards() + "/P1.cardpass");
    // The images are added after the bundle was written, so they can only come back by being read
    // from the folder.
    fm()->writeData(KQData{1, 2}, *written + "/strip.png");
    fm()->writeData(KQData{3}, *written + "/notification.png");
    fm()->writeData(KQData{4}, *written + "/logo.png");

    KQErrorRef error;
    auto back = QKPassReadBundle(*written, &error);
    ASSERT_TRUE(back) << (error ? error->description() : "");
    // The reader picks the class from the stored pass type; a plain QKPass with the same fields
    // would not do.
    EXPECT_TRUE(kq::as<QKPaymentPass>(back));
    EXPECT_TRUE(back->isEqual(*pass));
    EXPECT_EQ(back->embeddedLocations(), pass->embeddedLocations());
    EXPECT_EQ(back->embeddedBeacons(), pass->embeddedBeacons());
    EXPECT_EQ(back->contentLoadedIfNeeded()->barcode()->format, 4);
    auto accessor = kq::as<QKFileDataAccessor>(back->dataAccessor());
    ASSERT_TRUE(accessor);
    EXPECT_EQ(accessor->bundlePath(), *written);
    // The face set takes only strip.png, although all three images lie in the same folder.
    EXPECT_EQ(back->imageSetLoadedIfNeeded(QKImageSetTypeFace)->images(), (std::map<std::string, KQData>{{"strip.png", {1, 2}}}));
    // The logo travels with the notification icon.
    EXPECT_EQ(back->imageSetLoadedIfNeeded(QKImageSetTypeNotification)->images(),
              (std::map<std::string, KQData>{{"logo.png", {4}}, {"notification.png", {3}}}));

    // The manifest hash covers the files: another image changes it.
    const KQData hash = back->manifestHash();
    EXPECT_EQ(hash.size(), 32u);
    fm()->writeData(KQData{9}, *written + "/logo.png");
    // The bundle is read anew here, so the result does not depend on what the earlier object has
    // already loaded.
    EXPECT_NE(QKPassReadBundle(*written)->manifestHash(), hash);
}

TEST_F(QKPassTest, UniqueIDsThatAreNotPathComponentsAreRefused) {
    // One character over the longest accepted ID, which is 255 and is checked below.
    const std::string longID(256, 'a');
    // The explicit length 3 keeps the NUL inside the string; without it the literal would end
    // there and leave the valid ID "a". In the next one, the byte 0xF0 opens a four-byte UTF-8
    // sequence that the "g" cannot continue, so the text is malformed.
    for (const std::string& id : {std::string(), std::string("."), std::string(".."), std::string(".hidden"),
                                 std::string("a/b"), std::string("a\0b", 3), std::string("logo.p\xf0g"), longID}) {
        EXPECT_FALSE(QKPassUniqueIDIsValid(id)) << id;
        KQErrorRef error;
        EXPECT_FALSE(QKPassBundlePathInFolder(cards(), id, &error));
        EXPECT_TRUE(error);
    }
    EXPECT_TRUE(QKPassUniqueIDIsValid(std::string(255, 'a')));
    // Dots are refused only at the start of an ID, as in "..", ".hidden" and "."; a pair in the
    // middle is accepted.
    EXPECT_TRUE(QKPassUniqueIDIsValid("pass.with..dots"));
}

TEST_F(QKPassTest, ReaderRefusesLinksOversizeAndMalformedBundles) {
    auto pass = samplePass("REAL");
    auto real = QKPassWriteBundle(*pass, cards());
    ASSERT_TRUE(real);

    // A linked bundle is never followed.
    ASSERT_EQ(::symlink(real->c_str(), (cards() + "/LINK.cardpass").c_str()), 0);
    // The link points to a bundle that was just written successfully, so the link itself is the
    // reason for the refusal.
    EXPECT_FALSE(QKPassReadBundle(cards() + "/LINK.cardpass"));

    // A linked file inside a bundle is skipped.
    writeFile(root() + "/outside.png", "secret");
    ASSERT_EQ(::symlink((root() + "/outside.png").c_str(), (*real + "/logo.png").c_str()), 0);
    auto files = QKPassReadBundleFiles(*real);
    // Skipping is not failing: the read still returns the other files, and only the linked name is
    // left out.
    ASSERT_TRUE(files);
    EXPECT_FALSE(files->count("logo.png"));
    ::unlink((*real + "/logo.png").c_str());

    // Each case damages a freshly written bundle in its own way; the reader must then return
    // nothing and also fill in the error.
    struct Case {
        const char* name;
        std::function<void(const std::string& bundle)> spoil;
    };
    const Case cases[] = {
        {"no manifest", [&](const std::string& b) { fm()->removeItemAtPath(b + "/pass.json"); }},
        {"not JSON", [&](const std::string& b) { writeFile(b + "/pass.json", "{oops"); }},
        {"no unique ID", [&](const std::string& b) { writeFile(b + "/pass.json", "{\"passType\":0}"); }},
        {"bad unique ID", [&](const std::string& b) { writeFile(b + "/pass.json", "{\"uniqueID\":\"../x\"}"); }},
        {"manifest too large",
         [&](const std::string& b) { writeFile(b + "/pass.json", std::string(QKPassBundleLimits::kMaxManifestBytes + 1, ' ')); }},
        {"too deep", [&](const std::string& b) { writeFile(b + "/pass.json", std::string(40, '[') + std::string(40, ']')); }},
        {"too many entries",
         [&](const std::string& b) {
             // Counting up to and including the limit writes one file more than allowed, besides
             // pass.json.
             for (size_t i = 0; i <= QKPassBundleLimits::kMaxEntries; ++i) writeFile(b + "/f" + std::to_string(i), "x");
         }},
    };
    for (const Case& c : cases) {
        // The ID is the same for each case, so from the second case on this writes over a bundle
        // that the previous case spoiled.
        auto bundle = QKPassWriteBundle(*samplePass("SPOILT"), cards());
        ASSERT_TRUE(bundle);
        c.spoil(*bundle);
        KQErrorRef error;
        EXPECT_FALSE(QKPassReadBundle(*bundle, &error)) << c.name;
        EXPECT_TRUE(error) << c.name;
    }
}

TEST_F(QKPassTest, LibraryServesSeededPassesAndCardsBundlesAndPostsChanges) {
    QKPassLibrary& library = QKPassLibrary::sharedInstance();
    library._setPasses({samplePass("SEEDED", 1)});
    ASSERT_TRUE(QKPassWriteBundle(*samplePass("ONDISK"), cards()));
    ASSERT_TRUE(QKPassWriteBundle(*samplePass("SEEDED"), cards()));  // the seeded one wins

    std::vector<std::string> kinds;
    // Registered after the seeding above, so the recorded kinds begin with the first add below.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QKPassLibraryDidChangeNotification, nullptr, nullptr,
        [&](const KQNotification& n) { kinds.push_back(n.userInfo[QKPassLibraryChangeKindKey].stringValue()); });

    auto all = library.passes();
    // Three passes were supplied but two have the same ID. The seeded SEEDED has type 1 and its
    // namesake on disk type 0, so the type checked below tells which one was kept.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->uniqueID, "SEEDED");
    EXPECT_EQ(all[0]->passType, 1);
    // Only ONDISK is left with type 0; the hidden SEEDED bundle on disk must not be counted here
    // either.
    EXPECT_EQ(library.passesOfType(0).size(), 1u);
    EXPECT_TRUE(library.passWithUniqueID("ONDISK"));
    EXPECT_FALSE(library.passWithUniqueID("NONE"));
    EXPECT_FALSE(library.passWithUniqueID("../ONDISK"));

    // Callers get their own objects.
    library.passWithUniqueID("SEEDED")->localizedDescription = "changed";
    EXPECT_EQ(library.passWithUniqueID("SEEDED")->localizedDescription, "Museum");

    EXPECT_EQ(library.addPassWithStatus(samplePass("NEW")), QKPassLibraryAddPassStatus::Added);
    // Adding an ID that is already there also answers Added. The difference shows only in the
    // notification, which is "updated" instead of "added".
    EXPECT_EQ(library.addPassWithStatus(samplePass("NEW")), QKPassLibraryAddPassStatus::Added);
    EXPECT_TRUE(fileExists(cards() + "/NEW.cardpass/pass.json"));  // another process, or a later start, sees it
    EXPECT_EQ(library.addPassWithStatus(samplePass("")), QKPassLibraryAddPassStatus::Refused);
    EXPECT_FALSE(library.replacePassWithPass(samplePass("ABSENT")));
    library.removePass(library.passWithUniqueID("ONDISK"));
    EXPECT_FALSE(fileExists(cards() + "/ONDISK.cardpass"));
    library.setCatalog(QKCatalog::initWithGroups({{"SEEDED"}}));
    // Four kinds come from six calls: the refused add and the replacement of an absent pass post
    // nothing.
    EXPECT_EQ(kinds, (std::vector<std::string>{"added", "updated", "removed", "catalog"}));

    size_t answered = 0;
    // With false as the first argument the passes come back empty even though the library has
    // some, while the catalog is still delivered.
    library.getPassesAndCatalog(false, [&](auto passes, auto catalog) {
        EXPECT_TRUE(passes.empty());
        EXPECT_TRUE(catalog && catalog->isEqual(*QKCatalog::initWithGroups({{"SEEDED"}})));
        ++answered;
    });
    runUntilIdle();
    EXPECT_EQ(answered, 1u);
    // The observer writes to the local vector by reference, so it must not stay registered once
    // this test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(QKPassTest, ThePassStackShowsACardForEachPassElseTheWelcomeTextWhenItIsOn) {
    auto groups = QKPassGroupsViewController::init();
    groups->view()->setFrame({0, 0, 375, 667});
    // Lays the view out first, since the frames are read next, then collects label texts depth
    // first in subview order. Labels without height are left out, so only texts that take up room
    // are reported.
    auto texts = [&] {
        groups->view()->layoutIfNeeded();
        std::vector<std::string> shown;
        // A std::function rather than a plain lambda, because the visitor calls itself by name for
        // the subviews.
        std::function<void(const UXView&)> visit = [&](const UXView& view) {
            if (auto* label = kq::as<const UXLabel>(&view); label && label->frame().height() > 0) shown.push_back(label->text().value_or(""));
            for (const auto& sub : view.subviews()) visit(*sub);
        };
        visit(*groups->view());
        return shown;
    };
    EXPECT_TRUE(texts().empty()) << "no pass and no welcome state: nothing";
    groups->setWelcomeStateEnabled(true);
    EXPECT_EQ(texts(), (std::vector<std::string>{"No Passes Yet", "Cards and passes you add show here."}));
    EXPECT_EQ(groups->groupStackView()->frame(), groups->view()->bounds());

    auto second = samplePass("SECOND");
    second->localizedDescription = "Boarding pass";
    QKPassLibrary::sharedInstance()._setPasses({samplePass("FIRST"), second});
    // Empties the call record, so that the check at the end sees only what reloadPasses adds.
    QKPassesTesting::clearCalls();
    groups->reloadPasses();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Museum", "Boarding pass"}));
    const auto& cards = groups->groupStackView()->subviews();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_LT(cards[0]->frame().y(), cards[1]->frame().y()) << "the first pass on top of the stack";
    // The label's frame is in its card's coordinates; adding the card's own y brings it into those
    // of the stack, where the next card's y is measured.
    EXPECT_GT(cards[1]->frame().y(), cards[0]->subviews().front()->frame().maxY() + cards[0]->frame().y())
        << "each card's name shows above the next card";
    EXPECT_EQ(QKPassesTesting::calls(), std::vector<std::string>{"reloadPasses"}) << "the stack's own reading is not the app's";
}

// The empty wallet offers a way to add a card: its button opens the card set-up over the passes,
// whose Cancel closes it again.
TEST_F(QKPassTest, TheEmptyStateAddsACardThroughTheSetUpItOpens) {
    // The tap goes to a point in a window, so the controller has to be in a visible one, laid out
    // before the button's position is read.
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    auto groups = QKPassGroupsViewController::init();
    window->setRootViewController(groups);
    window->makeKeyAndVisible();
    groups->setWelcomeStateEnabled(true);
    UXTestDriver::layout(*window);
    auto add = groups->groupStackView()->_addCardButton();
    ASSERT_TRUE(add && add->superview()) << "offered while there is no pass";
    EXPECT_EQ(add->titleForState(UXControlState::Normal), std::optional<std::string>("Add Card"));
    // Converts the button's bounds to window coordinates, because the tap is given there and not
    // relative to the button.
    const GRRect at = add->convertRectToView(add->bounds(), window.get());
    UXTestDriver::tap({at.midX(), at.midY()});
    // Lets the presentation finish before the presented controller is read; the same is done after
    // Cancel.
    runUntilIdle();
    auto setup = kq::as<QKPaymentSetupNavigationController>(groups->presentedViewController());
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->topViewController()->navigationItem()->title(), "Add Card");
    EXPECT_EQ(QKPassesTesting::calls().back(), "presentPaymentSetup mode=0 referrer=none network=none");
    ASSERT_TRUE(UXTestDriver::tapBarButton(*setup->topViewController()->navigationItem()->leftBarButtonItem()));
    runUntilIdle();
    EXPECT_FALSE(groups->presentedViewController());

    QKPassLibrary::sharedInstance()._setPasses({samplePass("FIRST")});
    groups->reloadPasses();
    // The button is still held by this test, so its missing superview shows that it was taken out
    // of the stack, not merely destroyed.
    EXPECT_FALSE(add->superview()) << "passes: no empty state";
}

TEST_F(QKPassTest, RecomputingRelevantPassesAnnouncesTheCurrentListEachTime) {
    QKPassLibrary& library = QKPassLibrary::sharedInstance();
    auto plain = samplePass("PLAIN");
    // Without locations and beacons nothing makes this pass relevant, so it must be missing from
    // the fetched list.
    plain->setEmbeddedLocations({});
    plain->setEmbeddedBeacons({});
    library._setPasses({samplePass("NEAR"), plain});
    auto announced = [] {
        size_t n = 0;
        for (const auto& post : KQDistributedNotificationTesting::posts())
            n += post.rfind(std::string(QKPassLibraryRelevantPassesDidChangeNotification) + " ", 0) == 0;
        return n;
    };
    library.recomputeRelevantPassesWithSearchMode(0);
    library.recomputeRelevantPassesWithSearchMode(0);  // the same list is announced again
    EXPECT_EQ(announced(), 2u);

    std::optional<std::vector<KQDictionary>> fetched;
    library.fetchCurrentRelevantPassInfo([&](std::optional<std::vector<KQDictionary>> info) { fetched = info; });
    runUntilIdle();
    // An empty optional means the callback never ran, which an empty list would not reveal.
    ASSERT_TRUE(fetched);
    // The relevant text is the raw key from the location, not its translation "Show at the gate",
    // and the beacon's text is not used.
    EXPECT_EQ(*fetched, (std::vector<KQDictionary>{{{QKPassLibraryRelevantInfoUniqueID, "NEAR"},
                                                    {QKPassLibraryRelevantInfoRelevantText, "GATE_TEXT"}}}));
}

TEST_F(QKPassTest, PassesTravelAsSecureArchivesOfTheirBundle) {
    auto pass = samplePass("CARD", 1);
    pass->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"logo.png", {5, 6}}}));
    auto data = QAFSecureArchiveObject(pass);
    ASSERT_TRUE(data);
    auto back = QAFSecureUnarchiveObject<QKPass>(*data);
    // The archive is opened as a QKPass, yet the object that comes back is the payment subclass
    // that went in.
    ASSERT_TRUE(kq::as<QKPaymentPass>(back));
    EXPECT_TRUE(back->isEqual(*pass));
    EXPECT_EQ(back->manifestHash(), pass->manifestHash());
    EXPECT_EQ(*back->dataAccessor()->dataForFileNamed("logo.png"), (KQData{5, 6}));
    // Archive data with a hostile file name does not make a pass.
    KQDictionary files{{"../evil", KQData{1}}};
    EXPECT_FALSE(QKPass::passWithArchiveData(*KQPlist::dataFromValue(files, KQPlistFormat::Binary)));
}

TEST_F(QKPassTest, GeneratedUniqueIDsAreStablePathComponents) {
    const std::string id = QKGeneratePassUniqueID("pass.com.orvane.museum", "0001");
    EXPECT_EQ(id.size(), 64u);
    EXPECT_TRUE(QKPassUniqueIDIsValid(id));
    EXPECT_EQ(id, QKGeneratePassUniqueID("pass.com.orvane.museum", "0001"));
    // Both pairs give the same text when simply joined, so the boundary between the two arguments
    // has to count in the ID.
    EXPECT_NE(id, QKGeneratePassUniqueID("pass.com.orvane.museum0", "001"));
}

TEST_F(QKPassTest, CatalogSecureArchiveRoundTripsAndCorruptDataGivesNil) {
    auto catalog = QKCatalog::initWithGroups({{"A", "B"}, {"C"}});
    auto data = QAFSecureArchiveObject(catalog);
    ASSERT_TRUE(data);
    auto back = QAFSecureUnarchiveObject<QKCatalog>(*data);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*catalog));
    EXPECT_EQ(back->hash(), catalog->hash());
    // The same three IDs in the same order but split differently: grouping is part of equality.
    EXPECT_FALSE(back->isEqual(*QKCatalog::initWithGroups({{"A"}, {"B", "C"}})));

    KQData corrupt = *data;
    // Half of a valid archive still begins correctly, so this tests truncation, while the bytes
    // further down are no archive at all.
    corrupt.resize(corrupt.size() / 2);
    EXPECT_FALSE(QAFSecureUnarchiveObject<QKCatalog>(corrupt));
    EXPECT_FALSE(QAFSecureUnarchiveObject<QKCatalog>(KQData{'j', 'u', 'n', 'k'}));
    // An archive of another class is refused.
    EXPECT_FALSE(QAFSecureUnarchiveObject<QKCatalog>(*QAFSecureArchiveObject(KQValue("text"))));
}

TEST_F(QKPassTest, ArrayHelpersHashInOrderAndDropNils) {
    // An empty array gives nil, not the hash of zero bytes.
    EXPECT_TRUE(qafCompleteHash(KQArray{}).isNil());
    const KQData a{1}, b{2};
    const KQValue ab = qafCompleteHash(KQArray{a, b});
    // The elements' bytes are joined in order and hashed once, so {1} and {2} give the hash of {1,
    // 2}; swapping them changes it.
    EXPECT_EQ(ab.dataValue(), KQCrypto::sha256(KQData{1, 2}));
    EXPECT_NE(ab, qafCompleteHash(KQArray{b, a}));
    // Odd numbers map to nil and are dropped, so 1, 2, 3, 4 becomes 20, 40 with no gaps left
    // behind.
    const KQArray mapped = qafComprehension(KQArray{1, 2, 3, 4}, [](const KQValue& v) {
        return v.integerValue() % 2 ? KQValue() : KQValue(v.integerValue() * 10);
    });
    EXPECT_EQ(mapped, (KQArray{20, 40}));
}

TEST_F(QKPassTest, GuaranteeMainThreadRunsAtOnceOnMainAndHopsFromElsewhere) {
    bool ranInline = false;
    QAFGuaranteeMainThread([&] { ranInline = true; });
    // Checked without running the queues in between, so the block must have run before the call
    // returned.
    EXPECT_TRUE(ranInline);

    bool onMain = false;
    int ran = 0;
    // The blocks write to locals by reference; runUntilIdle below makes both hops finish while
    // those locals still exist.
    KQQueue::serial("elsewhere")->async([&] {
        QAFGuaranteeMainThread([&] {
            onMain = KQQueue::main()->isCurrent();
            ++ran;
        });
    });
    runUntilIdle();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(onMain);
}

TEST_F(QKPassTest, DeviceAnswersGiveProtectedDataDemoModesAndUserNotifications) {
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    EXPECT_TRUE(QAFProtectedDataAvailable());
    EXPECT_FALSE(QAFIsRunningInDemoMode());
    KQDeviceTesting::setAnswer("StoreDemoMode", true);
    EXPECT_TRUE(QAFIsRunningInStoreDemoMode());
    EXPECT_FALSE(QAFIsRunningInUIOnlyDemoMode());
    // Either special mode is enough for the general answer: here the store mode is on and the
    // UI-only mode is off.
    EXPECT_TRUE(QAFIsRunningInDemoMode());

    std::optional<uint32_t> flags;
    ASSERT_TRUE(QAFPresentUserNotification(
        KQDictionary{{KQUserNotificationAlertHeaderKey, "Card added"}, {KQUserNotificationDefaultButtonTitleKey, "OK"}},
        [&](uint32_t f) { flags = f; }));
    runUntilIdle();
    ASSERT_EQ(KQUserAlertTesting::alerts().size(), 1u);
    EXPECT_EQ(KQUserAlertTesting::alerts()[0].header, "Card added");
    // Answers the first alert in the list; the handler's flags are read only after the queues have
    // run.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);
    runUntilIdle();
    // The optional tells a handler that was never called from one that received 0.
    ASSERT_TRUE(flags);
    // The mask leaves only the bits that name the button, so other flags would not disturb the
    // comparison.
    EXPECT_EQ(*flags & KQUserNotificationButtonMask, uint32_t(KQUserAlertResponse::Alternate));

    KQUserAlertTesting::failNextCreation(5);
    // A failed creation is reported through the return value, in contrast to the accepted alert
    // above.
    EXPECT_FALSE(QAFPresentUserNotification(KQDictionary{{KQUserNotificationAlertHeaderKey, "x"}}, nullptr));
}

TEST_F(QKPassTest, LogChannelsCarryPrefixesAndTheAssertionLine) {
    QAFNotice(QAFLogRelevance(), "relevant %d", 3);
    QAFWarning(QAFLogPayment(), "careful");
    EXPECT_TRUE(log().containsLine("Notice: relevant 3"));
    EXPECT_TRUE(log().containsLine("Warning: careful"));
    // One line, not two: the payment warning goes to a different channel.
    EXPECT_EQ(log().lines("Relevance").size(), 1u);

    // A failed assertion both logs and throws, so the log can be read after the exception is
    // caught. The logged method is TestBody, the function that googletest generates around this
    // code.
    EXPECT_THROW(QAF_ASSERT(1 + 1 == 3, "QAFSomething", "two is not three"), KQAssertionFailure);
    EXPECT_TRUE(log().contains("Error: *** QAFAssertion failure in QAFSomething, TestBody:"));
    EXPECT_TRUE(log().contains("(reason: two is not three)"));
}

}  // namespace
