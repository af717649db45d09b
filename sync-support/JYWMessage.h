#pragma once

// A typed message between a daemon and its watch peer: a payload (sent as
// one frame) or a file (sent as a resource).

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class JYWMessage : public KQObject {
    KQ_CLASS(JYWMessage, KQObject)

public:
    static std::shared_ptr<JYWMessage> initWithData(std::optional<KQData> data);
    static std::shared_ptr<JYWMessage> initWithFile(std::optional<std::string> path);

    const std::optional<KQData>& data() const { return data_; }
    void setData(std::optional<KQData> data) { data_ = std::move(data); }
    const std::optional<std::string>& path() const { return path_; }
    void setPath(std::optional<std::string> path) { path_ = std::move(path); }
    // nullopt: no type (a frame whose type was not UTF-8).
    const std::optional<std::string>& msgType() const { return msgType_; }
    void setMsgType(std::optional<std::string> type) { msgType_ = std::move(type); }
    // On a received message: what an answer to it must carry.
    const std::optional<std::string>& responseIdentifier() const { return responseIdentifier_; }
    void setResponseIdentifier(std::optional<std::string> identifier) { responseIdentifier_ = std::move(identifier); }

protected:
    JYWMessage() = default;

private:
    std::optional<KQData> data_;
    std::optional<std::string> path_;
    std::optional<std::string> msgType_;
    std::optional<std::string> responseIdentifier_;
};
