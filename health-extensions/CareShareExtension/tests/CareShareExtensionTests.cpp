// The document import share extension in process: what it decides for the
// shared items (preview, or which alert, with its counters), the preflight
// and password tests at their limits, saving and cancelling, and the
// loading indicator's delay.

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "health-extensions/CareShareExtension/XJShareExtensionViewController.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/ui/UXLabel.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXView.h"

namespace {

namespace T = XJHealthStoreTesting;
using Self = XJShareExtensionViewController;

std::string cda(const std::string& title, const std::string& root = "2.16.840.1.113883.10.20.22.2.6.1", const std::string& extra = {}) {
    return "<?xml version=\"1.0\"?>" + extra + "<ClinicalDocument xmlns=\"urn:hl7-org:v3\"><title>" + title +
           "</title><component><structuredBody><component><section><templateId root=\"" + root +
           "\"/></section></component></structuredBody></component></ClinicalDocument>";
}

// Passes the preflight but not the store's validation (a document with a DTD).
std::string withDTD() { return cda("Typed", "1.2.3", "<!DOCTYPE ClinicalDocument [<!ELEMENT title ANY>]>"); }

std::shared_ptr<KQItemProvider> xml(const std::string& text) { return KQItemProvider::initWithData(KQDataWithString(text), kFTTypeXML); }

int64_t counter(const char* key) { return KQDiagnosticsTesting::counterValue(key).value_or(0); }

class CareShareExtensionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
    }
    // Writes a zip of (name, bytes, encrypted) entries under the root.
    std::string zipOf(const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
        std::string path = root() + "/shared-" + std::to_string(++zips_) + ".zip";
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [name, bytes, encrypted] : entries) {
            auto* copy = new std::string(bytes);
            zip_source_t* source = zip_source_buffer(archive, copy->data(), copy->size(), 0);
            zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
            if (encrypted) zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret");
            kept_.emplace_back(copy);
        }
        zip_close(archive);
        return path;
    }
    std::shared_ptr<KQItemProvider> zipItem(const std::string& path) {
        return KQItemProvider::initWithFileURLTypeIdentifiers("file://" + path, {kFTTypeZipArchive, kFTTypeFileURL});
    }

    // Shows the extension on the items and lets it decide.
    std::shared_ptr<Self> share(std::vector<std::shared_ptr<KQItemProvider>> providers) {
        context = UXExtensionContext::init();
        context->setInputItems({UXExtensionItem::initWithAttachments(std::move(providers))});
        context->setRequestEndedHandler([this](std::optional<std::vector<std::shared_ptr<UXExtensionItem>>> returned, KQErrorRef) {
            ++ends;
            returnedItems = returned ? int64_t(returned->size()) : -1;
        });
        auto extension = Self::init();
        extension->beginRequestWithExtensionContext(context);
        window = UXWindow::init();
        window->setRootViewController(extension);
        window->makeKeyAndVisible();
        runUntilIdle();
        return extension;
    }
    std::shared_ptr<UXAlertController> alert(const std::shared_ptr<Self>& extension) {
        return std::dynamic_pointer_cast<UXAlertController>(extension->presentedViewController());
    }

    std::shared_ptr<UXExtensionContext> context;
    std::shared_ptr<UXWindow> window;
    int ends = 0;
    int64_t returnedItems = -2;

private:
    int zips_ = 0;
    std::vector<std::unique_ptr<std::string>> kept_;
};

TEST_F(CareShareExtensionTest, EachOutcomeIsDecidedOnceWithItsCountersFirst) {
    struct Case {
        const char* name;
        std::function<std::vector<std::shared_ptr<KQItemProvider>>()> items;
        size_t previewed;  // documents in the preview shown at once
        std::string message;  // the alert's message, empty for none
        int64_t imported, validated, passwordProtected, empty;
    };
    const std::vector<Case> cases = {
        {"zip of two documents, a protected entry and a text file",
         [this] {
             return std::vector{zipItem(zipOf({{"a.xml", cda("One"), false}, {"locked.xml", cda("Hidden"), true},
                                               {"b.XML", cda("Two"), false}, {"notes.txt", cda("Not read"), false}}))};
         },
         2, "", 2, 2, 0, 0},
        {"zip whose only entry is encrypted", [this] { return std::vector{zipItem(zipOf({{"locked.xml", cda("Hidden"), true}}))}; }, 0,
         "The archive is protected by a password and cannot be opened.", 0, 0, 1, 0},
        {"one of two fails validation", [] { return std::vector{xml(cda("Fine")), xml(withDTD())}; }, 0,
         "1 of 2 documents could not be read and are left out.", 2, 1, 0, 0},
        {"the only one fails validation", [] { return std::vector{xml(withDTD())}; }, 0, "None of the documents could be read.", 1, 0, 0, 0},
        {"no title, empty template root, an image", [] {
             return std::vector{xml(cda("")), xml(cda("Rootless", "")), KQItemProvider::initWithData(KQData{1, 2, 3}, kFTTypeImage)};
         },
         0, "There are no health documents to import.", 0, 0, 0, 1},
        {"nothing shared", [] { return std::vector<std::shared_ptr<KQItemProvider>>{}; }, 0, "There are no health documents to import.", 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        KQDiagnosticsTesting::reset();
        auto extension = share(c.items());
        EXPECT_EQ(extension->_outcomeCount(), 1) << c.name;
        EXPECT_EQ(counter(XJCDAImportCounterImportCount), c.imported) << c.name;
        EXPECT_EQ(counter(XJCDAImportCounterValidatedCount), c.validated) << c.name;
        EXPECT_EQ(counter(XJCDAImportCounterPasswordProtected), c.passwordProtected) << c.name;
        EXPECT_EQ(counter(XJCDAImportCounterEmpty), c.empty) << c.name;
        auto shown = alert(extension);
        if (c.message.empty()) {
            EXPECT_FALSE(shown) << c.name;
            ASSERT_TRUE(extension->documentPickerController()) << c.name;
            EXPECT_EQ(extension->documentPickerController()->allSamples().size(), c.previewed) << c.name;
            EXPECT_EQ(extension->documentPickerController()->presentationStyle(), 2) << c.name;
        } else {
            ASSERT_TRUE(shown) << c.name;
            EXPECT_EQ(shown->title(), std::optional<std::string>("Cannot Import Documents")) << c.name;
            EXPECT_EQ(shown->message(), std::optional<std::string>(c.message)) << c.name;
            EXPECT_FALSE(extension->documentPickerController()) << c.name;
        }
    }
}

TEST_F(CareShareExtensionTest, SomeInvalidLeadsToAPreviewOfTheValidOneWithImportEnabled) {
    auto extension = share({xml(cda("Fine")), xml(withDTD())});
    ASSERT_TRUE(alert(extension));
    EXPECT_TRUE(alert(extension)->_tapActionTitled("OK"));
    runUntilIdle();
    auto picker = extension->documentPickerController();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->allSamples().size(), 1u);
    EXPECT_EQ(picker->navigationItem()->title(), "Health Documents");
    ASSERT_TRUE(picker->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(picker->navigationItem()->rightBarButtonItem()->title(), "Import") << "short enough to leave the title whole";
    EXPECT_TRUE(picker->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_EQ(extension->view()->frame().origin.y, 0);
    EXPECT_EQ(ends, 0);
}

TEST_F(CareShareExtensionTest, PreflightAndPasswordTestsAtTheirLimits) {
    // Padded inside a comment to an exact size.
    auto sized = [](size_t size) {
        std::string text = cda("Sized");
        std::string comment = "<!--" + std::string(size - text.size() - 7, 'x') + "-->";
        text.insert(text.size(), comment);
        return KQDataWithString(text);
    };
    EXPECT_EQ(sized(4999999).size(), 4999999u);
    EXPECT_FALSE(Self::_preflightForCDA(sized(4999999)));
    EXPECT_TRUE(Self::_preflightForCDA(sized(4999998)));
    EXPECT_FALSE(Self::_preflightForCDA(KQDataWithString("<ClinicalDocument><title>x</title></ClinicalDocument>")));
    EXPECT_FALSE(Self::_preflightForCDA(KQDataWithString("not xml")));

    struct Case {
        const char* name;
        std::optional<KQData> data;
        bool protectedData;
    };
    std::string cutAt50 = std::string(49, 'a') + "\xC3\xA9";  // é split by byte 50
    KQData shortBinary{0xFF, 0xFE, 0x00};
    const std::vector<Case> cases = {
        {"none", std::nullopt, true},
        {"empty", KQData{}, true},
        {"only NUL", KQData(60, 0), true},
        {"short text", KQDataWithString("<a/>"), false},
        {"short binary tested whole", shortBinary, true},
        {"a character cut at byte 50", KQDataWithString(cutAt50), false},
        {"text ending in a cut character", KQDataWithString(std::string(10, 'a') + "\xC3"), true},
        {"binary after byte 50 is not looked at", KQDataWithString(std::string(50, 'a') + "\xFF\xFF"), false},
        // Well-formed bytes that UTF-8 still forbids: an encoded surrogate, an overlong form.
        {"a surrogate", KQDataWithString("\xED\xA0\x80<a/>"), true},
        {"an overlong slash", KQDataWithString("\xE0\x80\xAF<a/>"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(Self::_containsPasswordProtectedData(c.data), c.protectedData) << c.name;
}

TEST_F(CareShareExtensionTest, ImportSavesTheSwitchedOnDocumentsThenCompletesWithNoItems) {
    KQDiagnosticsTesting::reset();
    auto extension = share({zipItem(zipOf({{"a.xml", cda("One"), false}, {"b.xml", cda("Two"), false}, {"c.xml", cda("Three"), false}}))});
    auto picker = extension->documentPickerController();
    ASSERT_TRUE(picker);
    auto import = picker->navigationItem()->rightBarButtonItem();
    EXPECT_FALSE(import->isEnabled());
    picker->_toggleDocumentAtIndex(0);
    picker->_toggleDocumentAtIndex(2);
    EXPECT_TRUE(import->isEnabled());
    // Each row names its document over the date it came in, a checkmark on those switched on, an empty ring on the rest.
    picker->loadViewIfNeeded();
    std::shared_ptr<UXTableView> table;
    for (const auto& view : picker->view()->subviews())
        if (auto found = std::dynamic_pointer_cast<UXTableView>(view)) table = found;
    ASSERT_TRUE(table);
    const auto row = [&](int64_t r) { return table->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(r, 0)); };
    EXPECT_EQ(row(1)->textLabel()->text(), "Two");
    EXPECT_FALSE(row(1)->detailTextLabel()->text().value_or("").empty()) << "its date";
    EXPECT_EQ(row(0)->accessoryType(), UXTableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(row(1)->accessoryType(), UXTableViewCellAccessoryType::None);
    EXPECT_TRUE(row(1)->accessoryView()) << "the ring to tap";
    import->_tap();
    runUntilIdle();
    EXPECT_EQ(T::saves().size(), 1u);
    ASSERT_EQ(T::saves()[0].size(), 2u);
    EXPECT_EQ(T::saves()[0][0], picker->allSamples()[0]->UUID());
    EXPECT_EQ(counter(XJCDAImportCounterAccept), 2);
    EXPECT_EQ(counter(XJCDAImportCounterSuccess), 2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(returnedItems, 0);
}

TEST_F(CareShareExtensionTest, CancelSavesNothingAndAFailedSaveIsExplained) {
    auto extension = share({xml(cda("One"))});
    extension->documentPickerController()->navigationItem()->leftBarButtonItem()->_tap();
    runUntilIdle();
    EXPECT_TRUE(T::saves().empty());
    EXPECT_EQ(ends, 1);

    ends = 0;
    KQDiagnosticsTesting::reset();
    T::failNext(XJStoreCall::Save, KQError::make("com.kq.test", 7, KQDictionary{{KQLocalizedDescriptionKey, "The disk is full."}}));
    extension = share({xml(cda("One"))});
    extension->documentPickerController()->navigationItem()->rightBarButtonItem()->_tap();
    runUntilIdle();
    EXPECT_EQ(counter(XJCDAImportCounterFail), 1);
    ASSERT_TRUE(alert(extension));
    EXPECT_EQ(alert(extension)->message(), std::optional<std::string>("The disk is full."));
    EXPECT_TRUE(log().contains("Share extension problem: Failed to save documents in salvex"));
    EXPECT_EQ(ends, 0);
    alert(extension)->_tapActionTitled("OK");
    runUntilIdle();
    EXPECT_EQ(ends, 1);
}

TEST_F(CareShareExtensionTest, TheLoadingIndicatorStartsAfterTwoSecondsUnlessLoadingEnded) {
    auto loading = XJLoadingShareViewController::init();
    loading->loadViewIfNeeded();
    auto indicator = loading->activityIndicatorView();
    EXPECT_EQ(indicator->activityIndicatorViewStyle(), UXActivityIndicatorViewStyle::Gray);
    advance(1.9);
    EXPECT_FALSE(indicator->isAnimating());
    advance(0.2);
    EXPECT_TRUE(indicator->isAnimating());
    loading->finishedLoading();
    EXPECT_TRUE(indicator->isHidden());

    auto quick = share({xml(cda("One"))});
    advance(3);
    EXPECT_FALSE(quick->loadingShareViewController()->activityIndicatorView()->isAnimating());
}

}  // namespace
