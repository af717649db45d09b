/*
 * Gives tests a message type with a single string field, described by a field table that is built
 * on first use and shared by later calls, plus a factory that sets the text.
 */
#pragma once

#include <string>

#include "platform/proto/WPFieldAccessors.h"

// A small message for the tests: one string field.
class ZEKTestMessage : public WPCodable {
    KQ_CLASS(ZEKTestMessage, WPCodable)
    WP_MESSAGE_FACTORIES(ZEKTestMessage)
    const WPFieldTable& fieldTable() const override {
        static const WPFieldTable table{wpField<WPFieldKind::String, &ZEKTestMessage::_text>(1, "text")};
        return table;
    }
    WP_STRING_FIELD(text, Text)

    static std::shared_ptr<ZEKTestMessage> with(const std::string& text) {
        auto m = init();
        m->setText(text);
        return m;
    }

protected:
    ZEKTestMessage() = default;
};
