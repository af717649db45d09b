#include "platform/kits/storeservices/KQStoreProductViewController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/kits/storeservices/KQStoreServicesTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class StoreProductPageTest : public KQTestEnvironment {
protected:
    struct Result {
        int calls = 0;
        bool loaded = false;
        KQErrorRef error;
    };
    Result load(const std::shared_ptr<KQStoreProductViewController>& page, KQDictionary parameters) {
        Result result;
        page->loadProductWithParametersCompletionBlock(parameters, [&](bool loaded, KQErrorRef error) {
            EXPECT_TRUE(KQQueue::main()->isCurrent());
            ++result.calls;
            result.loaded = loaded;
            result.error = error;
        });
        runUntilIdle();
        return result;
    }
};

// Dismisses the page when the user is done, as the pages that show one do.
class Presenter : public KQStoreProductViewControllerDelegate {
public:
    std::shared_ptr<UXViewController> controller = UXViewController::init();
    int finished = 0;
    void productViewControllerDidFinish(KQStoreProductViewController&) override {
        ++finished;
        controller->dismissViewControllerAnimatedCompletion(true, nullptr);
    }
};

TEST_F(StoreProductPageTest, ALoadFindsTheProductByItsIdentifierAndRefusesAnythingElse) {
    KQStoreLookupTesting::setItemForItemIdentifier(42, {{"name", "Pedometer"}});
    struct Case {
        const char* name;
        KQDictionary parameters;
        bool loaded;
        int64_t code;
    } cases[] = {
        {"number", {{KQStoreProductParameterItemIdentifier, int64_t(42)}}, true, 0},
        {"digits", {{KQStoreProductParameterItemIdentifier, "42"}}, true, 0},
        {"absent", {}, false, KQStoreServicesErrorInvalidItemIdentifier},
        {"negative", {{KQStoreProductParameterItemIdentifier, int64_t(-42)}}, false, KQStoreServicesErrorInvalidItemIdentifier},
        {"not digits", {{KQStoreProductParameterItemIdentifier, "42/../1"}}, false, KQStoreServicesErrorInvalidItemIdentifier},
        {"overflow", {{KQStoreProductParameterItemIdentifier, "99999999999999999999"}}, false, KQStoreServicesErrorInvalidItemIdentifier},
        {"unknown", {{KQStoreProductParameterItemIdentifier, int64_t(7)}}, false, KQStoreServicesErrorProductNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = KQStoreProductViewController::init();
        const Result result = load(page, c.parameters);
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.loaded, c.loaded);
        EXPECT_EQ(page->product().has_value(), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(page->product()->get("name").stringValue(), "Pedometer");
        } else {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->domain(), KQStoreServicesErrorDomain);
            EXPECT_EQ(result.error->code(), c.code);
        }
    }
    // The store's own failure is handed on.
    KQStoreLookupTesting::setLookupError(KQError::errorWithDomain("KQStoreLookupErrorDomain", 9));
    const Result failed = load(KQStoreProductViewController::init(), {{KQStoreProductParameterItemIdentifier, int64_t(42)}});
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), 9);
}

TEST_F(StoreProductPageTest, OnlyTheLatestLoadDecidesWhatThePageShows) {
    KQStoreLookupTesting::setItemForItemIdentifier(1, {{"name", "First"}});
    KQStoreLookupTesting::setItemForItemIdentifier(2, {{"name", "Second"}});
    KQStoreLookupTesting::setAnswerDelay(1);
    auto page = KQStoreProductViewController::init();
    std::vector<bool> answers;
    page->loadProductWithParametersCompletionBlock({{KQStoreProductParameterItemIdentifier, int64_t(1)}},
                                                   [&](bool loaded, KQErrorRef) { answers.push_back(loaded); });
    page->loadProductWithParametersCompletionBlock({{KQStoreProductParameterItemIdentifier, int64_t(2)}},
                                                   [&](bool loaded, KQErrorRef) { answers.push_back(loaded); });
    advance(2);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(page->requestedItemIdentifier(), 2);
    ASSERT_TRUE(page->product());
    EXPECT_EQ(page->product()->get("name").stringValue(), "Second");
}

TEST_F(StoreProductPageTest, TheUsersDoneReachesTheDelegateWhichTakesThePageAway) {
    auto presenter = std::make_shared<Presenter>();
    auto page = KQStoreProductViewController::init();
    EXPECT_TRUE(page->showsStoreButton());
    page->setShowsStoreButton(false);
    EXPECT_FALSE(page->showsStoreButton());
    page->_userDidFinish();  // no delegate yet: nothing happens
    page->setDelegate(presenter);
    presenter->controller->presentViewControllerAnimatedCompletion(page, true, nullptr);
    runUntilIdle();
    ASSERT_EQ(presenter->controller->presentedViewController(), page);
    page->_userDidFinish();
    runUntilIdle();
    EXPECT_EQ(presenter->finished, 1);
    EXPECT_FALSE(presenter->controller->presentedViewController());
}

TEST_F(StoreProductPageTest, ClassesAreFoundByNameUnlessTheLibraryOrTheClassIsMissing) {
    for (const char* name : {KQStoreLookupRequestClassName, KQStoreLookupItemClassName, KQStoreArtworkClassName,
                             KQStoreProductViewControllerClassName})
        EXPECT_TRUE(KQStoreServicesClassNamed(name)) << name;
    EXPECT_FALSE(KQStoreServicesClassNamed("KQStoreNoSuchClass"));
    KQStoreServicesTesting::setClassAvailable(KQStoreArtworkClassName, false);
    EXPECT_FALSE(KQStoreServicesClassNamed(KQStoreArtworkClassName));
    EXPECT_TRUE(KQStoreServicesClassNamed(KQStoreLookupItemClassName));
    KQStoreServicesTesting::setLibraryAvailable(false);
    EXPECT_FALSE(KQStoreServicesClassNamed(KQStoreLookupItemClassName));
}

}  // namespace
