#pragma once

// A fresh state root per test for the fs, plist and prefs suites (they sit
// below the shared test environment).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"

class KQTempRootFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kq-fs-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        KQRoot::setPathForTesting(root_);
    }
    void TearDown() override {
        kq::detail::runTestResetHooks();
        kq::detail::resetSharedInstancesForTesting();
        KQRoot::setPathForTesting({});
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    const std::string& root() const { return root_; }
    std::string under(const std::string& relative) const { return root_ + "/" + relative; }

    std::string root_;
};
