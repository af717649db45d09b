#pragma once

// A phone app test whose Recents controllers read one call history of the
// given coalescing strategy; the list and its navigation stack are the test's.

#include <memory>

#include "phone/Recents/XNRecentsTableViewController.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/shared/PhoneViewController.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/stores/telephony/WXCallHistoryController.h"

class RecentsListTest : public PhoneAppTest {
protected:
    explicit RecentsListTest(WXCallHistoryCoalescingStrategy strategy) : strategy_(strategy) {}
    void SetUp() override {
        PhoneAppTest::SetUp();
        history_ = WXCallHistoryController::initWithCoalescingStrategyOptions(strategy_, WXCallHistoryControllerOptionsAllCalls);
        auto history = history_;
        PHRecentsController::setCallHistoryControllerSource([history] { return history; });
    }
    void TearDown() override {
        PHRecentsController::setCallHistoryControllerSource(nullptr);
        list_ = nullptr;
        nav_ = nullptr;
        history_ = nullptr;
        PhoneAppTest::TearDown();
    }

    WXCallHistoryControllerRef history_;
    std::shared_ptr<XNRecentsTableViewController> list_;
    std::shared_ptr<PhoneNavigationController> nav_;

private:
    WXCallHistoryCoalescingStrategy strategy_;
};
