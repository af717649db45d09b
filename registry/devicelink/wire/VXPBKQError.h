#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Wire form of an error: domain and code. The detail dictionary does not travel.
class VXPBKQError : public WPCodable {
    KQ_CLASS(VXPBKQError, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBKQError)

    void setCode(int64_t v) { _code.set(v); }
    void setHasCode(bool v) { _code.has = v; }
    bool hasCode() const { return _code.has; }
    bool hasDomain() const { return _domain.has_value(); }

    const WPFieldTable& fieldTable() const override;

    int64_t code() const { return _code.value; }
    const std::optional<std::string>& domain() const { return _domain; }
    void setDomain(std::optional<std::string> v) { _domain = std::move(v); }

protected:
    VXPBKQError() = default;

private:
    WPOptional<int64_t> _code;
    std::optional<std::string> _domain;
};
