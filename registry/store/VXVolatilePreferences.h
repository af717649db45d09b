#pragma once

#include "registry/store/VXPreferences.h"

// A domain that empties itself on its first set-up after each boot of the phone,
// so its values survive daemon restarts but not phone restarts.
class VXVolatilePreferences : public VXPreferences {
    KQ_CLASS(VXVolatilePreferences, VXPreferences)

public:
    static std::shared_ptr<VXVolatilePreferences> init();
    static std::shared_ptr<VXVolatilePreferences> initWithDomain(const std::string& domain);

    void _setDomain(const std::string& domain) override;
    void _clearIfFirstAccessSinceBoot();

    // The key the boot time is kept under; never use it for data.
    static constexpr const char* kBootTimeKey = "__BOOTTIME";

protected:
    VXVolatilePreferences() = default;
    friend class VXPreferences;
};
