#pragma once

// Marks a bundle's exported C entry: bundles are built with hidden
// visibility, so only these names leave the shared object.
//   extern "C" KQ_BUNDLE_EXPORT void* DashloHALPlugin_Create(...);
#define KQ_BUNDLE_EXPORT __attribute__((visibility("default")))
