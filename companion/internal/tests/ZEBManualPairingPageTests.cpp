/*
 * Exercises the page where a device name and Bluetooth data are typed in place of a scanned code,
 * the view that holds its fields, and a one-line debug description of a device. Tapping Done opens
 * a transaction on the app's controller, then hands the joined code to the delegate; Presenter
 * notes which request was the latest at that moment. SetUp builds a real app object because the
 * transaction is observed in its controller. The automation test repeats the same actions by name
 * through the shared manager.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/internal/VXDevice+ZizaziDebugAdditions.h"
#include "companion/internal/ZEBInternalManualPairingViewController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRPairingSupport.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXAutomationValues.h"
#include "platform/ui/UXTextInputTraits.h"

namespace {

class Presenter : public ZEBInternalManualPairingDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<QDRZizaziController> zizazi;
    void setManualPairingScannedCode(const std::string& code) override {
        // The transaction is open before the code arrives.
        const auto requests = zizazi->requests();
        // Prefixing the latest request makes the order visible in one string: "begin code ..."
        // when the transaction came first, "no-transaction code ..." when there was none.
        calls.push_back(std::string(requests.empty() ? "no-transaction " : requests.back() + " ") + "code " + code);
    }
    void processScannedCodeForManualPairing() override { calls.push_back("process"); }
    void doneManualPairing() override { calls.push_back("done"); }
    void cancelledManualPairing() override { calls.push_back("cancelled"); }
};

class ZEBManualPairingPageTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // A process-wide setting; TearDown puts it back to null so later tests do not inherit this
        // app class.
        UXApplication::_setPrincipalClass(ZEBPreferencesAppController::kqClass());
        app = ZEBPreferencesAppController::shared();
        app->setDelegate(app);
        app->_finishLaunching({});
        runUntilIdle();
        presenter.zizazi = app->zizaziController();
        page = ZEBInternalManualPairingViewController::init();
        // The page gets a plain pointer to a fixture member, so the page has to go before the
        // presenter does; TearDown resets it.
        page->setPairingDelegate(&presenter);
        page->view()->setFrame({0, 0, 320, 568});
    }
    void TearDown() override {
        UXAutomationManager::sharedManager()->setAutomatedTesting(false);
        page.reset();
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<ZEBPreferencesAppController> app;
    Presenter presenter;
    std::shared_ptr<ZEBInternalManualPairingViewController> page;
};

TEST_F(ZEBManualPairingPageTests, DoneOpensTheTransactionThenHandsOnTheCodeEvenFromEmptyFields) {
    struct Case {
        std::string name, bt;
    };
    // The second case shows that empty fields are not rejected: the code is still built, from four
    // empty values, and the same three calls follow.
    for (const Case& c : std::vector<Case>{{"Trv 4F2A", "a1:b2"}, {"", ""}}) {
        presenter.calls.clear();
        page->manualView()->deviceNameTextField()->setText(c.name);
        page->manualView()->btDataTextField()->setText(c.bt);
        page->manualView()->doneButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        EXPECT_EQ(presenter.calls,
                  (std::vector<std::string>{"begin code " + QDRPairingCodeStringWithBluetoothDataDeviceName(c.bt, c.name, "", ""),
                                            "process", "done"}))
            << c.name;
    }
    page->manualView()->cancelButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(presenter.calls.back(), "cancelled");
    // A colon inside a value never splits the code.
    EXPECT_EQ(QDRPairingCodeStringWithBluetoothDataDeviceName("a:b", "n%", "", ""), "1:n%25:a%3Ab::");
}

TEST_F(ZEBManualPairingPageTests, AutomationBlocksOnlyWhileAutomationTestingIsOn) {
    auto automation = UXAutomationManager::sharedManager();
    const std::string path = "ZEBInternalManualPairingViewController:DefaultView";
    automation->executeBlockFromViewPath({}, path);
    // Appearing is the moment the page registers its actions; with automation off it must leave
    // none.
    page->viewDidAppear(false);
    EXPECT_TRUE(automation->actionNamesForViewPath(path).empty());

    automation->setAutomatedTesting(true);
    page->viewDidAppear(false);
    EXPECT_EQ(automation->actionNamesForViewPath(path), (std::vector<std::string>{"CancelButton", "DoneButton"}));
    EXPECT_TRUE(UXAutomationPerformActionWithValues("DoneButton", {{"TRV", "Trv 77"}, {"BT", "ff"}}, path));
    EXPECT_EQ(page->manualView()->deviceNameTextField()->text(), "Trv 77");
    EXPECT_EQ(page->manualView()->btDataTextField()->text(), "ff");
    // One Done action yields three calls: the code, "process" and "done".
    EXPECT_EQ(presenter.calls.size(), 3u);
    EXPECT_TRUE(automation->performActionFromViewPath("CancelButton", path));
    EXPECT_EQ(presenter.calls.back(), "cancelled");
}

TEST_F(ZEBManualPairingPageTests, TheEntryViewLaysOutItsRowsUnderEachOther) {
    auto view = ZEBManualFlowView::initWithFrame({0, 0, 300, 400});
    view->layoutSubviews();
    EXPECT_EQ(view->backdropView()->frame(), (GRRect{0, 0, 300, 400}));
    EXPECT_EQ(view->backdropView()->privateStyle(), 2030);
    EXPECT_EQ(view->backdropView()->settings().grayscaleTintAlpha, 0.8);
    // Rows are 25 high. From 40 the instructions end at 65, a gap of 3 puts the label at 68, and
    // its field follows directly at 93. The second pair repeats this at 121 and 146; after 171 a
    // gap of 6 places the buttons at 177.
    EXPECT_EQ(view->instructions()->frame(), (GRRect{0, 40, 300, 25}));
    EXPECT_EQ(view->deviceName()->frame(), (GRRect{0, 68, 300, 25}));
    EXPECT_EQ(view->deviceNameTextField()->frame(), (GRRect{0, 93, 300, 25}));
    EXPECT_EQ(view->btData()->frame(), (GRRect{0, 121, 300, 25}));
    EXPECT_EQ(view->btDataTextField()->frame(), (GRRect{0, 146, 300, 25}));
    EXPECT_EQ(view->doneButton()->frame(), (GRRect{0, 177, 120, 30}));
    EXPECT_EQ(view->cancelButton()->frame(), (GRRect{120, 177, 120, 30}));
    EXPECT_EQ(view->deviceName()->text(), "Trv: ");
    EXPECT_EQ(view->btData()->text(), "BT: ");
    // Typed names and data have to reach the code unchanged, so the keyboard must neither
    // capitalize nor correct them.
    for (const auto& field : {view->deviceNameTextField(), view->btDataTextField()}) {
        EXPECT_EQ(UXTextFieldInputTraits(*field).autocapitalizationType, UXTextAutocapitalizationTypeNone);
        EXPECT_EQ(UXTextFieldInputTraits(*field).autocorrectionType, UXTextAutocorrectionTypeNo);
    }
    // The page gives its view the page's bounds.
    page->viewDidLoad();
    EXPECT_EQ(page->manualView()->frame(), (GRRect{0, 0, 320, 568}));
    auto d = ZEBInternalManualPairingViewController::viewsAndActions();
    EXPECT_EQ(d.get("DefaultView").dictionaryValue().get("textFields").arrayValue().size(), 2u);
}

TEST_F(ZEBManualPairingPageTests, DebugLineNamesTheRecordWithOrWithoutItsDmin) {
    KQDictionary props{{VXDevicePropertyName, "Watch"},
                       {VXDevicePropertyAdvertisedName, "Adv"},
                       {VXDevicePropertySystemBuildVersion, "21R300"},
                       {VXDevicePropertyDeviceHousingColor, int64_t(3)},
                       {VXDevicePropertyDeviceBrand, int64_t(1)},
                       {VXDevicePropertyIsPaired, true},
                       {VXDevicePropertyIsActive, false},
                       {VXDevicePropertyProductType, "Kestrel-9A"},
                       {VXDevicePropertyLocalPairingDataStorePath, "/p"}};
    auto bare = VXDevice::initWithProperties(props);
    const std::string line = _zizaziConciseDebugDescription(*bare);
    // rfind with position 0 matches only at the start, so this is a prefix check. The address
    // differs from run to run and the size is left open, so the line is checked in pieces.
    EXPECT_EQ(line.rfind("[VXDevice 0x", 0), 0u) << line;
    EXPECT_NE(line.find("] Name: Watch, AdvertisingID Adv, Build: 21R300 Size: "), std::string::npos) << line;
    EXPECT_NE(line.find("DeviceHousingColor: 3, Brand: 1, Paired 1, Active 0, ProductType: Kestrel-9A, PairingStorePath: /p"),
              std::string::npos)
        << line;
    // The value under key 2 is printed as DminTopEnclosure; the entry under key 1 is there to show
    // that the right one is picked.
    props.set(VXDevicePropertyDmin, KQDictionary{{int64_t(2), "Steel"}, {int64_t(1), "other"}});
    const std::string withDmin = _zizaziConciseDebugDescription(*VXDevice::initWithProperties(props));
    EXPECT_NE(withDmin.find("DminTopEnclosure: Steel DeviceHousingColor"), std::string::npos) << withDmin;
}

}  // namespace
