#include "platform/kits/messages/QCMessagesFramework.h"

#include <atomic>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QRCannedRepliesViewController)

std::shared_ptr<KQBundle> QCFrameworkBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(QCFrameworkBundlePath)); }

std::string QCFrameworkLocalizedString(const std::string& key) {
    auto bundle = QCFrameworkBundle();
    return bundle ? bundle->localizedStringForKey(key, {}) : key;
}

std::shared_ptr<QRCannedRepliesViewController> QRCannedRepliesViewController::init() {
    auto page = std::shared_ptr<QRCannedRepliesViewController>(new QRCannedRepliesViewController());
    page->_initCannedRepliesViewController();
    return page;
}

void QRCannedRepliesViewController::_initCannedRepliesViewController() {
    _initListController();
    navigationItem()->setTitle(QCFrameworkLocalizedString("CANNED_REPLIES_TITLE"));
}

std::vector<XTSpecifierRef> QRCannedRepliesViewController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    std::vector<XTSpecifierRef> rows{XTSpecifier::emptyGroupSpecifier()};
    for (int n = 1;; ++n) {
        std::string key = KQFormat("CANNED_REPLY_%ld_%d", static_cast<long>(category()), n);
        std::string text = QCFrameworkLocalizedString(key);
        if (text == key) break;
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(text, nullptr, {}, {}, nullptr,
                                                                                 XTCellType::TitleValue, nullptr);
        row->setIdentifier(key);
        rows.push_back(row);
    }
    mutableSpecifiers() = rows;
    return rows;
}

namespace {
std::atomic<bool>& canSendTextFlag() {
    static std::atomic<bool>* flag = [] {
        auto* made = new std::atomic<bool>(true);
        kq::detail::addTestResetHook([made] { *made = true; });
        return made;
    }();
    return *flag;
}
}  // namespace

bool QCMessageComposeViewController::canSendText() { return canSendTextFlag(); }

void QCMessagesTesting::setCanSendText(bool canSend) { canSendTextFlag() = canSend; }
