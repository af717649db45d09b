#include "companion/optins/ZEBVokraOptinViewController.h"

KQ_REGISTER_CLASS(ZEBVokraOptinViewController)
KQ_REGISTER_CLASS(ZEBDictationOptinViewController)

namespace {

const bool registeredVokra =
    ZEBRegisterOptinPage<ZEBVokraOptinViewController>(
        "ZEBVokraOptinViewController", {ZEBOptinAutomationShape::StandardOptin, "VokraConfirmationAlertView", ""},
        "Vokra view controller.  Inherits from OptinViewController", [] { return false; }) &&
    ZEBRegisterUnifiedFYIPage<ZEBVokraOptinViewController>([] { return false; }, nullptr);

const bool registeredDictation =
    ZEBRegisterOptinPage<ZEBDictationOptinViewController>(
        "ZEBDictationOptinViewController", {ZEBOptinAutomationShape::StandardOptin, "DictationConfirmationAlertView", ""},
        "Dictation view controller.  Inherits from OptinViewController", [] { return false; }) &&
    ZEBRegisterUnifiedFYIPage<ZEBDictationOptinViewController>([] { return false; }, nullptr);

}  // namespace

std::shared_ptr<ZEBVokraOptinViewController> ZEBVokraOptinViewController::init() {
    auto page = std::shared_ptr<ZEBVokraOptinViewController>(new ZEBVokraOptinViewController());
    page->_initOptinPageWithStyle(86);
    return page;
}

std::shared_ptr<ZEBDictationOptinViewController> ZEBDictationOptinViewController::init() {
    auto page = std::shared_ptr<ZEBDictationOptinViewController>(new ZEBDictationOptinViewController());
    page->_initOptinPageWithStyle(86);
    return page;
}
