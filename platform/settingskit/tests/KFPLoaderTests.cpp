/*
 * Drives the setup markup loader from in-memory data and from requests, and checks what reaches
 * its delegate. One Receiver stands in as delegate of both the loader and the object model and
 * keeps what it is told in three lists, which the tests then compare. Data loads report before the
 * call returns, so their results are read at once; request loads report later, so those tests run
 * the queue with runUntilIdle() first. The remaining tests cover link resolving and how pushed
 * pages come to count as displayed.
 */
#include <gtest/gtest.h>

#include "platform/net/KQURLSessionTesting.h"
#include "platform/settingskit/KFPLoader.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXNavigationController.h"

namespace {

KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }

// Records what the loader and the object model report.
struct Receiver : KFPLoaderDelegate, KFPObjectModelDelegate {
    // Holding the models here keeps them alive after the loader that made them is gone, which the
    // tests using an unnamed loader depend on.
    std::vector<std::pair<std::shared_ptr<KFPObjectModel>, int64_t>> received;
    std::vector<KQErrorRef> failures;
    std::vector<std::string> pressed;
    void loaderReceivedObjectModelActionSignal(const std::shared_ptr<KFPLoader>&, const std::shared_ptr<KFPObjectModel>& model,
                                               int64_t signal) override {
        received.emplace_back(model, signal);
    }
    void loaderDidFailWithError(const std::shared_ptr<KFPLoader>&, const KQErrorRef& error) override { failures.push_back(error); }
    std::shared_ptr<UXViewController> parentViewControllerForObjectModel(const std::shared_ptr<KFPObjectModel>&) override {
        return nullptr;
    }
    void objectModelPressedButtonAttributes(const std::shared_ptr<KFPObjectModel>&, const std::string& name,
                                            const KQDictionary& attributes) override {
        // A button without a "kind" leaves the text after the last space empty, so "disagree" is
        // recorded as "button disagree " with a trailing space.
        pressed.push_back("button " + name + " " + attributes.get("kind").stringValue());
    }
    void objectModelPressedLinkHttpMethod(const std::shared_ptr<KFPObjectModel>&, const std::string& url,
                                          const std::string& method) override {
        pressed.push_back(method + " " + url);
    }
};

class KFPLoaderTests : public KQTestEnvironment {
protected:
    // Each call gives a fresh loader, but style and receiver are shared by the whole test, so
    // results of several loaders pile up in the same lists.
    std::shared_ptr<KFPLoader> makeLoader() {
        auto loader = KFPLoader::initWithStyle(style);
        loader->setDelegate(receiver);
        return loader;
    }
    struct RecordingStyle : XKTFarpaneSetupStyle {
        void applyToObjectModel(const std::shared_ptr<KFPObjectModel>& model) override {
            XKTFarpaneSetupStyle::applyToObjectModel(model);
        }
    };
    std::shared_ptr<XKTFarpaneSetupStyle> style = std::make_shared<RecordingStyle>();
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

// The markup mixes rows with and without a link, buttons with and without a kind, and a page left
// out of the default ones, so that one load exercises both sides of each choice.
constexpr const char kTerms[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<setupui>
  <clientInfo>
    <entry key="agreeDialogText">Agree to all?</entry>
    <entry key="agreeDialogOK">OK</entry>
  </clientInfo>
  <postback><entry key="token">abc</entry></postback>
  <page id="terms" title="Terms">
    <text>Please read.</text>
    <section title="Documents">
      <row label="Licence" url="licence" method="POST"/>
      <row label="Plain row"/>
    </section>
    <link url="/privacy">Privacy</link>
    <button name="agree" kind="primary">Agree</button>
    <button name="disagree">Disagree</button>
  </page>
  <page id="later" default="false"/>
</setupui>)";

TEST_F(KFPLoaderTests, MarkupInMemoryIsDeliveredStyledBeforeTheLoadReturns) {
    auto loader = makeLoader();
    loader->loadXMLUIWithDataBaseURL(bytes(kTerms), "https://terms.example/docs/index");
    ASSERT_EQ(receiver->received.size(), 1u) << "delivered before the call returns";
    EXPECT_TRUE(receiver->failures.empty());
    EXPECT_EQ(loader->url(), "https://terms.example/docs/index");
    // These names refer into the received list, so nothing may be added to it while they are in
    // use; a second load could move its elements.
    const auto& [model, signal] = receiver->received[0];
    EXPECT_EQ(signal, KFPActionSignalLoad);
    // The loader was given a RecordingStyle, yet the name expected is that of the base class it
    // forwards to.
    EXPECT_EQ(model->appliedStyles, std::vector<std::string>{"XKTFarpaneSetupStyle"});
    EXPECT_EQ(model->clientInfo().get("agreeDialogText"), KQValue("Agree to all?"));
    EXPECT_TRUE(model->clientInfo().get("agreeDialogCancel").isNil());
    ASSERT_TRUE(model->postbackData().has_value());
    EXPECT_EQ(model->postbackData()->get("token"), KQValue("abc"));

    ASSERT_EQ(model->allPages().size(), 2u);
    ASSERT_EQ(model->defaultPages().size(), 1u) << "default=\"false\" is not shown at first";
    auto page = model->defaultPages()[0];
    EXPECT_EQ(page->identifier(), "terms");
    EXPECT_EQ(page->navigationItem()->title(), "Terms");
    EXPECT_EQ(page->paragraphs(), std::vector<std::string>{"Please read."});
    ASSERT_TRUE(page->hasTableView());
    ASSERT_EQ(page->tableViewOM().sections.size(), 1u);
    const auto& rows = page->tableViewOM().sections[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0].link.has_value());
    // "Plain row" has no url, so it carries no link and later shows no button either.
    EXPECT_FALSE(rows[1].link.has_value());
    ASSERT_EQ(page->buttons().size(), 2u);
    EXPECT_EQ(page->buttons()[0].title, "Agree");
    EXPECT_EQ(model->visiblePage(), page) << "nothing displayed yet: the first default page";

    // Presses reach the object model's delegate: links resolved, methods in lower case.
    model->setDelegate(receiver);
    // The base is .../docs/index: "licence" replaces its last segment and gives .../docs/licence,
    // while "/privacy" starts again at the host's root. The link without a method counts as get.
    page->pressLink(*rows[0].link);
    page->pressLink(page->links()[0]);
    page->pressButtonNamed("agree");
    // A name that no button has must leave no entry, which is why three presses are expected from
    // four calls.
    page->pressButtonNamed("missing");
    EXPECT_EQ(receiver->pressed, (std::vector<std::string>{"post https://terms.example/docs/licence",
                                                          "get https://terms.example/privacy", "button agree primary"}));

    // On screen: the texts as labels, links and buttons as titled buttons that press the same way.
    std::vector<std::string> titles;
    // Labels are skipped by the cast, leaving the buttons in page order. Pressing Licence and
    // Disagree during the walk adds entries 3 and 4 after the three recorded above.
    for (const auto& view : page->view()->subviews()) {
        auto button = std::dynamic_pointer_cast<UXButton>(view);
        if (!button) continue;
        titles.push_back(button->titleForState(UXControlState::Normal).value_or(""));
        if (titles.back() == "Disagree" || titles.back() == "Licence") button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Licence", "Privacy", "Agree", "Disagree"}));
    ASSERT_EQ(receiver->pressed.size(), 5u);
    EXPECT_EQ(receiver->pressed[3], "post https://terms.example/docs/licence");
    EXPECT_EQ(receiver->pressed[4], "button disagree ");
}

TEST_F(KFPLoaderTests, TheActionSignalComesFromTheRootAndBadDocumentsFailBeforeTheLoadReturns) {
    struct Case {
        std::string markup;
        int64_t signal;  // -1: fails with `code`
        int64_t code;
    };
    // The entity b would expand to 10 times 10, so only 100 characters. The document is small and
    // is still refused, because it declares entities and not because of its size.
    const std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE setupui [<!ENTITY a "aaaaaaaaaa">
        <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><setupui><page><text>&b;</text></page></setupui>)";
    // The last case wraps exactly the permitted number of spaces in 19 bytes of tags, so it passes
    // the limit by those 19. An unknown action and a foreign root share one error code, while an
    // unclosed root and empty input share another.
    const Case cases[] = {
        {"<setupui/>", KFPActionSignalLoad, 0},
        {"<setupui action='present'><page/></setupui>", KFPActionSignalPresent, 0},
        {"<setupui action='pop'/>", KFPActionSignalPop, 0},
        {"<setupui action='explode'/>", -1, KFPLoaderErrorNotMarkup},
        {"<html><body/></html>", -1, KFPLoaderErrorNotMarkup},
        {"<setupui><page>", -1, KFPLoaderErrorMalformed},
        {"", -1, KFPLoaderErrorMalformed},
        {bomb, -1, KFPLoaderErrorDeclaresDTD},
        {"<setupui>" + std::string(KFPLoaderMaximumSize, ' ') + "</setupui>", -1, KFPLoaderErrorTooLarge},
    };
    for (const Case& c : cases) {
        // The receiver outlives the loop's loaders, so both lists are emptied to let the counts
        // below speak for one case alone.
        receiver->received.clear();
        receiver->failures.clear();
        makeLoader()->loadXMLUIWithDataBaseURL(bytes(c.markup), "https://terms.example/");
        // The oversized case would flood a failure message, so 40 characters stand for it.
        const std::string label = c.markup.substr(0, 40);
        // Working signals are taken to be 0 or more, which leaves -1 free to mean failure. A
        // failed load must deliver no model as well as exactly one error.
        if (c.signal >= 0) {
            ASSERT_EQ(receiver->received.size(), 1u) << label;
            EXPECT_EQ(receiver->received[0].second, c.signal) << label;
        } else {
            EXPECT_TRUE(receiver->received.empty()) << label;
            ASSERT_EQ(receiver->failures.size(), 1u) << label;
            EXPECT_EQ(receiver->failures[0]->domain(), KFPLoaderErrorDomain) << label;
            EXPECT_EQ(receiver->failures[0]->code(), c.code) << label;
        }
    }
}

TEST_F(KFPLoaderTests, ARequestIsAnsweredLaterOnTheMainQueueAndItsFailuresAreReported) {
    std::string status = "ok";
    // The handler reads status by reference when a request arrives, so changing the variable later
    // switches the same address from a good answer to a failing one.
    KQURLSessionTesting::addHandler("POST", "http://terms.example/next", [&](const KQURLTestRequest&) {
        KQURLTestReply reply;
        if (status == "500") reply.statusCode = 500;
        reply.body = bytes("<setupui action='present'><page><link url='more'>More</link></page></setupui>");
        return reply;
    });
    KQURLRequest request;
    request.URL = "http://terms.example/next";
    request.HTTPMethod = "POST";
    request.allHTTPHeaderFields.set("Content-Type", std::string("application/x-plist"));

    auto loader = makeLoader();
    loader->loadXMLUIWithRequest(request, bytes("body"));
    EXPECT_TRUE(receiver->received.empty()) << "a request is never answered within the call";
    // Request answers come through the queue; without this run the list would still be empty.
    runUntilIdle();
    ASSERT_EQ(receiver->received.size(), 1u);
    EXPECT_EQ(receiver->received[0].second, KFPActionSignalPresent);
    EXPECT_EQ(receiver->received[0].first->baseURL(), "http://terms.example/next");
    EXPECT_EQ(loader->url(), "http://terms.example/next");
    // Taken before the failing requests below, so exactly one is expected, with its body and
    // header unchanged.
    const auto sent = KQURLSessionTesting::requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, bytes("body"));
    EXPECT_EQ(sent[0].request.allHTTPHeaderFields.get("Content-Type"), KQValue("application/x-plist"));

    status = "500";
    // No reference to this loader is kept, so its failure has to arrive without the caller holding
    // it.
    makeLoader()->loadXMLUIWithRequest(request);
    // The request object is used again with an address that has no handler. The first load must
    // still fail with the status error, so it may not see this change.
    request.URL = "http://nowhere.example/";
    makeLoader()->loadXMLUIWithRequest(request);
    runUntilIdle();
    ASSERT_EQ(receiver->failures.size(), 2u);
    // An HTTP status failure is the loader's own error and carries the number in its user info,
    // whereas the failed connection comes through under the session's domain.
    EXPECT_EQ(receiver->failures[0]->code(), KFPLoaderErrorHTTPStatus);
    EXPECT_EQ(receiver->failures[0]->userInfo().get("statusCode"), KQValue(int64_t(500)));
    EXPECT_EQ(receiver->failures[1]->domain(), KQURLErrorDomain) << "a failed request passes its own error";

    // A cancelled loader reports nothing.
    auto cancelled = makeLoader();
    // The request still points at the address that fails, so a count that stays at 2 shows the
    // cancelling took effect rather than the request having gone well.
    cancelled->loadXMLUIWithRequest(request);
    cancelled->cancel();
    runUntilIdle();
    EXPECT_EQ(receiver->failures.size(), 2u);
}

TEST_F(KFPLoaderTests, RelativeLinksResolveAgainstTheBaseURL) {
    struct Case {
        const char* link;
        const char* base;
        const char* resolved;
    };
    // Each form of link keeps a different part of the base: "c" keeps the folder, "/c" the host
    // and port, "//else.example/c" just the scheme, and "?q=1" the path with the old query
    // replaced. A relative link on an empty base resolves to nothing.
    const Case cases[] = {
        {"https://other.example/x", "https://terms.example/a/b", "https://other.example/x"},
        {"c", "https://terms.example/a/b", "https://terms.example/a/c"},
        {"/c", "https://terms.example:8443/a/b", "https://terms.example:8443/c"},
        {"//else.example/c", "https://terms.example/a/b", "https://else.example/c"},
        {"?q=1", "https://terms.example/a/b?x", "https://terms.example/a/b?q=1"},
        {"c", "file:///resources/", "file:///resources/c"},
        {"c", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KFPResolveURL(c.link, c.base), c.resolved) << c.link << " on " << c.base;
}

TEST_F(KFPLoaderTests, PresentingPushesTheDefaultPagesWhichThenCountAsDisplayed) {
    // The page left out of the defaults stands between the other two, so the test would notice if
    // pages were picked by position.
    makeLoader()->loadXMLUIWithDataBaseURL(
        bytes("<setupui><page id='one'/><page id='hidden' default='false'/><page id='two'/></setupui>"), "");
    ASSERT_EQ(receiver->received.size(), 1u);
    auto model = receiver->received[0].first;
    auto navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    model->presentInNavigationControllerAnimated(navigation, false);
    runUntilIdle();
    // The root plus the pages "one" and "two" make 3; "hidden" is not pushed.
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    const auto displayed = model->displayedPages();
    ASSERT_EQ(displayed.size(), 2u);
    EXPECT_EQ(displayed[0]->identifier(), "one");
    // Before presenting, the visible page is the first default one; once pages are displayed it is
    // the topmost of them.
    EXPECT_EQ(model->visiblePage()->identifier(), "two");
    EXPECT_EQ(navigation->topViewController(), displayed[1]);
}

}  // namespace
