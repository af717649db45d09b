#pragma once

// Tells a registry restored from another phone's backup: the DUID file keeps
// the SHA-256 digest of the phone's unique device identifier as last stored
// (never the identifier itself); a different digest now means another phone.

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KWDUIDData : public KQObject, public KQSecureCoding {
    KQ_CLASS(KWDUIDData, KQObject)

public:
    static std::shared_ptr<KWDUIDData> init();
    static std::shared_ptr<KWDUIDData> initWithCoder(KQCoder& coder);
    // The stored digest is the digest of `duid`.
    static std::shared_ptr<KWDUIDData> initWithTestDUID(const std::string& duid);

    // Archives the current identifier's digest.
    void encodeWithCoder(KQCoder& coder) const override;

    // The digest of the phone's current identifier, computed at every call.
    KQData DUIDSHA256() const;
    static KQData _SHA256WithString(const std::string& text);
    // A missing stored digest counts as changed.
    bool DUIDChanged() const;
    void resetDUID();

    const std::optional<KQData>& storedDigest() const { return stored_; }

protected:
    KWDUIDData() = default;

private:
    std::optional<KQData> stored_;
};

class KWDUIDTracker {
public:
    // Loads the record: the test value of the registry's preferences when
    // set, else the DUID file.
    KWDUIDTracker();

    // Stores the current digest, atomically and without file protection.
    void writeDUID();
    // Yes when nothing could be loaded.
    bool DUIDChanged() const;

    const std::shared_ptr<KWDUIDData>& data() const { return data_; }

private:
    std::shared_ptr<KWDUIDData> data_;
};
