/*
 * Loading a shared library with dlopen must be enough to register its class: the name is unknown
 * before the load, and afterwards it resolves to a class whose instances can be created and used
 * through KQObject alone.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include "platform/core/KQObject.h"

namespace {

TEST(KQClass, BundleLoadedWithDlopenRegistersItsPrincipalClass) {
    EXPECT_EQ(KQClass::named("ZEBBundlePrincipal"), nullptr);
    void* bundle = ::dlopen(KQ_TEST_BUNDLE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bundle, nullptr) << ::dlerror();
    const KQClass* principal = KQClass::named("ZEBBundlePrincipal");
    ASSERT_NE(principal, nullptr);
    EXPECT_EQ(principal->superclass(), KQObject::kqClass());
    auto instance = principal->create();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->description(), "bundle principal");
    EXPECT_TRUE(instance->isKindOfClass(KQObject::kqClass()));
    // The bundle stays loaded: its classes may be referenced until exit.
}

}  // namespace
