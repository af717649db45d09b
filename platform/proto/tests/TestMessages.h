/*
 * Message classes that expose their fields to the WPCodable runtime through static tables. A row
 * ties a private member to a wire number, a wire kind and a dictionary key, and encoding, reading,
 * comparing, copying and merging all work from those rows, so a new member needs a row as well as
 * accessors. The member's type settles how absence is held: a WPOptional flag, an empty
 * std::optional, a null pointer or an empty vector, while a plain number has no absent state.
 * Instances come from init() or initWithData(), as the constructors are protected.
 */
#pragma once

// Small messages that exercise every field kind the runtime offers. They are
// written the way a real message class is: fields, named accessors, one table.

#include <string>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"

enum class TestColor : int32_t { Unknown = 0, Red = 1, Green = 2 };

// A message that can nest in itself through next, so chains of any depth can be built from this
// one class.
class TestChild : public WPCodable {
    KQ_CLASS(TestChild, WPCodable)
    WP_MESSAGE_FACTORIES(TestChild)

    bool hasName() const { return _name.has_value(); }
    const std::optional<std::string>& name() const { return _name; }
    void setName(std::optional<std::string> v) { _name = std::move(v); }

    // Gives the stored value whether or not the field is present: after setCount(5) and
    // setHasCount(false) it still returns 5.
    int32_t count() const { return _count.value; }
    void setCount(int32_t v) { _count.set(v); }
    bool hasCount() const { return _count.has; }
    void setHasCount(bool v) { _count.has = v; }

    // A plain vector has no separate absent state, so a list emptied by clearValues() equals one
    // that was never filled.
    void addValue(int32_t v) { _values.push_back(v); }
    size_t valuesCount() const { return _values.size(); }
    // An index at or past valuesCount() makes std::vector::at throw std::out_of_range.
    int32_t valueAtIndex(size_t i) const { return _values.at(i); }
    void clearValues() { _values.clear(); }

    bool hasNext() const { return _next != nullptr; }
    const std::shared_ptr<TestChild>& next() const { return _next; }
    // Shares ownership of v; null clears the field. Linking a message back to itself or to one
    // that holds it would make a shared_ptr cycle that is never freed.
    void setNext(std::shared_ptr<TestChild> v) { _next = std::move(v); }

    // Built inside the class, where the private members can be named. As a function-local static
    // the table is made once, on the first call, and shared by all instances.
    const WPFieldTable& fieldTable() const override {
        // The number goes into the wire tag, so changing it changes the bytes: name has tag (1 <<
        // 3) | 2 = 0x0A and next has (4 << 3) | 2 = 0x22.
        static const WPFieldTable table{
            wpField<WPFieldKind::String, &TestChild::_name>(1, "name"),
            wpField<WPFieldKind::Int32, &TestChild::_count>(2, "count"),
            wpField<WPFieldKind::Int32, &TestChild::_values>(3, "values"),
            wpField<WPFieldKind::Message, &TestChild::_next>(4, "next"),
        };
        return table;
    }

protected:
    TestChild() = default;

private:
    std::optional<std::string> _name;
    WPOptional<int32_t> _count;
    std::vector<int32_t> _values;
    std::shared_ptr<TestChild> _next;
};

// A list of strings that exists only once made.
class TestTags : public WPCodable {
    KQ_CLASS(TestTags, WPCodable)
    WP_MESSAGE_FACTORIES(TestTags)
    WP_LIST_FIELD(std::string, tags, Tags, tag, Tag)

public:
    const WPFieldTable& fieldTable() const override {
        // The flag lets a list that was made and then emptied show in the dictionary. After
        // addTag("a") and clearTags(), hasTagsList() is true and tagsCount() is 0, yet no bytes
        // are written, so reading the message back gives hasTagsList() false.
        static const WPFieldTable table{
            wpField<WPFieldKind::String, &TestTags::_tags>(1, "tags", WPFieldListShownWhenEmpty),
        };
        return table;
    }

protected:
    TestTags() = default;
};

// A subclass that adds nothing: equal fields, different class.
class TestChildSubclass : public TestChild {
    // fieldTable() is inherited, so an instance writes the same bytes as a TestChild with equal
    // fields.
    KQ_CLASS(TestChildSubclass, TestChild)
    WP_MESSAGE_FACTORIES(TestChildSubclass)

protected:
    TestChildSubclass() = default;
};

// Takes the raw number, so one without an enumerator is accepted too: 1 gives "red", while 0 and 7
// both reach default and give "unknown".
inline std::string testColorName(int32_t v) {
    switch (v) {
    case 1:
        return "red";
    case 2:
        return "green";
    default:
        return "unknown";
    }
}

// Fields 1 to 14 are single scalars, 15 to 18 a string, bytes and two messages, and 19 to 25 are
// lists. TEST_SCALAR writes a scalar's accessors but not its member, so each use also needs a
// WPOptional member, named as the field with a leading underscore, and a table row.
class TestAllKinds : public WPCodable {
    KQ_CLASS(TestAllKinds, WPCodable)
    WP_MESSAGE_FACTORIES(TestAllKinds)

#define TEST_SCALAR(Type, Name, Setter, Has, SetHas) \
    Type Name() const { return _##Name.value; }      \
    void Setter(Type v) { _##Name.set(v); }           \
    bool Has() const { return _##Name.has; }          \
    void SetHas(bool v) { _##Name.has = v; }
    TEST_SCALAR(int32_t, int32Value, setInt32Value, hasInt32Value, setHasInt32Value)
    TEST_SCALAR(uint32_t, uint32Value, setUint32Value, hasUint32Value, setHasUint32Value)
    TEST_SCALAR(int64_t, int64Value, setInt64Value, hasInt64Value, setHasInt64Value)
    TEST_SCALAR(uint64_t, uint64Value, setUint64Value, hasUint64Value, setHasUint64Value)
    TEST_SCALAR(int32_t, sint32Value, setSint32Value, hasSint32Value, setHasSint32Value)
    TEST_SCALAR(int64_t, sint64Value, setSint64Value, hasSint64Value, setHasSint64Value)
    TEST_SCALAR(bool, boolValue, setBoolValue, hasBoolValue, setHasBoolValue)
    TEST_SCALAR(double, doubleValue, setDoubleValue, hasDoubleValue, setHasDoubleValue)
    TEST_SCALAR(float, floatValue, setFloatValue, hasFloatValue, setHasFloatValue)
    TEST_SCALAR(uint32_t, fixed32Value, setFixed32Value, hasFixed32Value, setHasFixed32Value)
    TEST_SCALAR(uint64_t, fixed64Value, setFixed64Value, hasFixed64Value, setHasFixed64Value)
    TEST_SCALAR(int32_t, sfixed32Value, setSfixed32Value, hasSfixed32Value, setHasSfixed32Value)
    TEST_SCALAR(int64_t, sfixed64Value, setSfixed64Value, hasSfixed64Value, setHasSfixed64Value)
    TEST_SCALAR(TestColor, color, setColor, hasColor, setHasColor)
#undef TEST_SCALAR

    bool hasText() const { return _text.has_value(); }
    const std::optional<std::string>& text() const { return _text; }
    void setText(std::optional<std::string> v) { _text = std::move(v); }

    bool hasBlob() const { return _blob.has_value(); }
    const std::optional<KQData>& blob() const { return _blob; }
    void setBlob(std::optional<KQData> v) { _blob = std::move(v); }

    bool hasChild() const { return _child != nullptr; }
    const std::shared_ptr<TestChild>& child() const { return _child; }
    void setChild(std::shared_ptr<TestChild> v) { _child = std::move(v); }

    // Named apart from its key, as some messages are.
    bool hasICSWrapper() const { return _iCSWrapper != nullptr; }
    const std::shared_ptr<TestChild>& iCSWrapper() const { return _iCSWrapper; }
    void setICSWrapper(std::shared_ptr<TestChild> v) { _iCSWrapper = std::move(v); }

    void addChildren(std::shared_ptr<TestChild> v) { _childrens.push_back(std::move(v)); }
    size_t childrensCount() const { return _childrens.size(); }
    // The reference points into the vector, so clearChildrens() or an addChildren() that
    // reallocates leaves it dangling.
    const std::shared_ptr<TestChild>& childrenAtIndex(size_t i) const { return _childrens.at(i); }
    void clearChildrens() { _childrens.clear(); }
    static const KQClass* childrenType() { return TestChild::kqClass(); }

    void addNumber(int64_t v) { _numbers.push_back(v); }
    size_t numbersCount() const { return _numbers.size(); }
    int64_t numberAtIndex(size_t i) const { return _numbers.at(i); }
    void clearNumbers() { _numbers.clear(); }

    // Travels in zigzag form, which keeps small negatives short: -2 is written as 3 and 2 as 4,
    // one byte each.
    void addPackedNumber(int64_t v) { _packedNumbers.push_back(v); }
    size_t packedNumbersCount() const { return _packedNumbers.size(); }
    int64_t packedNumberAtIndex(size_t i) const { return _packedNumbers.at(i); }

    void addWord(std::string v) { _words.push_back(std::move(v)); }
    size_t wordsCount() const { return _words.size(); }
    const std::string& wordAtIndex(size_t i) const { return _words.at(i); }

    void addBlobs(KQData v) { _blobs.push_back(std::move(v)); }
    size_t blobsCount() const { return _blobs.size(); }

    // The colors row has no name function, so the dictionary shows Red as the number 1, while the
    // single color field shows its name.
    void addColors(TestColor v) { _colors.push_back(v); }
    size_t colorsCount() const { return _colors.size(); }
    TestColor colorsAtIndex(size_t i) const { return _colors.at(i); }

    void addRatio(double v) { _ratios.push_back(v); }
    size_t ratiosCount() const { return _ratios.size(); }

    const WPFieldTable& fieldTable() const override {
        using K = WPFieldKind;
        // The kind, not the C++ type, picks the wire form. An int32_t holding -3 takes ten value
        // bytes as Int32, one as SInt32 (zigzag 5) and four as SFixed32.
        static const WPFieldTable table{
            wpField<K::Int32, &TestAllKinds::_int32Value>(1, "int32Value"),
            wpField<K::UInt32, &TestAllKinds::_uint32Value>(2, "uint32Value"),
            wpField<K::Int64, &TestAllKinds::_int64Value>(3, "int64Value"),
            wpField<K::UInt64, &TestAllKinds::_uint64Value>(4, "uint64Value"),
            wpField<K::SInt32, &TestAllKinds::_sint32Value>(5, "sint32Value"),
            wpField<K::SInt64, &TestAllKinds::_sint64Value>(6, "sint64Value"),
            wpField<K::Bool, &TestAllKinds::_boolValue>(7, "boolValue"),
            wpField<K::Double, &TestAllKinds::_doubleValue>(8, "doubleValue"),
            wpField<K::Float, &TestAllKinds::_floatValue>(9, "floatValue"),
            wpField<K::Fixed32, &TestAllKinds::_fixed32Value>(10, "fixed32Value"),
            wpField<K::Fixed64, &TestAllKinds::_fixed64Value>(11, "fixed64Value"),
            wpField<K::SFixed32, &TestAllKinds::_sfixed32Value>(12, "sfixed32Value"),
            wpField<K::SFixed64, &TestAllKinds::_sfixed64Value>(13, "sfixed64Value"),
            wpField<K::Enum, &TestAllKinds::_color>(14, "color", WPFieldNoFlags, &testColorName),
            wpField<K::String, &TestAllKinds::_text>(15, "text"),
            wpField<K::Bytes, &TestAllKinds::_blob>(16, "blob"),
            wpField<K::Message, &TestAllKinds::_child>(17, "child"),
            wpField<K::Message, &TestAllKinds::_iCSWrapper>(18, "ICSWrapper"),
            wpField<K::Message, &TestAllKinds::_childrens>(19, "children"),
            wpField<K::Int64, &TestAllKinds::_numbers>(20, "numbers"),
            wpField<K::SInt64, &TestAllKinds::_packedNumbers>(21, "packedNumbers", WPFieldPacked),
            wpField<K::String, &TestAllKinds::_words>(22, "words"),
            wpField<K::Bytes, &TestAllKinds::_blobs>(23, "blobs"),
            wpField<K::Enum, &TestAllKinds::_colors>(24, "colors"),
            wpField<K::Double, &TestAllKinds::_ratios>(25, "ratios"),
        };
        return table;
    }

protected:
    TestAllKinds() = default;

private:
    WPOptional<int32_t> _int32Value;
    WPOptional<uint32_t> _uint32Value;
    WPOptional<int64_t> _int64Value;
    WPOptional<uint64_t> _uint64Value;
    WPOptional<int32_t> _sint32Value;
    WPOptional<int64_t> _sint64Value;
    WPOptional<bool> _boolValue;
    WPOptional<double> _doubleValue;
    WPOptional<float> _floatValue;
    WPOptional<uint32_t> _fixed32Value;
    WPOptional<uint64_t> _fixed64Value;
    WPOptional<int32_t> _sfixed32Value;
    WPOptional<int64_t> _sfixed64Value;
    WPOptional<TestColor> _color;
    std::optional<std::string> _text;
    std::optional<KQData> _blob;
    // copy() gives the new message its own child, while copyTo(), or a merge into a message
    // without a child, shares this object.
    std::shared_ptr<TestChild> _child;
    std::shared_ptr<TestChild> _iCSWrapper;
    std::vector<std::shared_ptr<TestChild>> _childrens;
    std::vector<int64_t> _numbers;
    std::vector<int64_t> _packedNumbers;
    std::vector<std::string> _words;
    std::vector<KQData> _blobs;
    std::vector<TestColor> _colors;
    std::vector<double> _ratios;
};

// Required fields: always written, always in the dictionary.
class TestPing : public WPRequest {
    KQ_CLASS(TestPing, WPRequest)
    WP_MESSAGE_FACTORIES(TestPing)

    int32_t priority() const { return _priority; }
    void setPriority(int32_t v) { _priority = v; }
    double timeout() const { return _timeout; }
    void setTimeout(double v) { _timeout = v; }
    int32_t pingType() const { return _pingType; }
    void setPingType(int32_t v) { _pingType = v; }
    bool hasPayload() const { return _payload.has_value(); }
    void setPayload(std::optional<KQData> v) { _payload = std::move(v); }

    const WPFieldTable& fieldTable() const override {
        // The first row's key differs from its accessor: priority() appears in the dictionary as
        // responseQLXPriority. The payload is an optional, so its row is the one that can be
        // missing from the bytes and the dictionary.
        static const WPFieldTable table{
            wpField<WPFieldKind::Int32, &TestPing::_priority>(1, "responseQLXPriority"),
            wpField<WPFieldKind::Double, &TestPing::_timeout>(2, "timeout"),
            wpField<WPFieldKind::Int32, &TestPing::_pingType>(3, "pingType"),
            wpField<WPFieldKind::Bytes, &TestPing::_payload>(4, "payload"),
        };
        return table;
    }

protected:
    TestPing() = default;

private:
    // The initializers matter because these numbers are written even when never set: an empty ping
    // takes 2 + 9 + 2 = 13 bytes, a tag and 0 for each int32 and a tag and eight zero bytes for
    // the double.
    int32_t _priority = 0;
    double _timeout = 0;
    int32_t _pingType = 0;
    std::optional<KQData> _payload;
};

// Here required is a flag on a row over an optional member: an unset label stays unset in memory,
// yet is written as an empty string and shown as one in the dictionary.
class TestLabel : public WPCodable {
    KQ_CLASS(TestLabel, WPCodable)
    WP_MESSAGE_FACTORIES(TestLabel)

    const std::optional<std::string>& label() const { return _label; }
    void setLabel(std::optional<std::string> v) { _label = std::move(v); }
    bool hasChild() const { return _child != nullptr; }
    const std::shared_ptr<TestChild>& child() const { return _child; }
    void setChild(std::shared_ptr<TestChild> v) { _child = std::move(v); }

    const WPFieldTable& fieldTable() const override {
        // WPFieldMergeReplaces makes mergeFrom() take the source's child object itself, where
        // TestAllKinds merges into the child it already has.
        static const WPFieldTable table{
            wpField<WPFieldKind::String, &TestLabel::_label>(1, "label", WPFieldRequired),
            wpField<WPFieldKind::Message, &TestLabel::_child>(2, "child", WPFieldMergeReplaces),
        };
        return table;
    }

protected:
    TestLabel() = default;

private:
    std::optional<std::string> _label;
    std::shared_ptr<TestChild> _child;
};

// The shape of the calendar envelope: a nested payload and a packet number.
class TestDeletion : public WPCodable {
    KQ_CLASS(TestDeletion, WPCodable)
    WP_MESSAGE_FACTORIES(TestDeletion)

    void setSyncId(std::optional<std::string> v) { _syncId = std::move(v); }
    void setDeletionType(int32_t v) { _deletionType.set(v); }

    const WPFieldTable& fieldTable() const override {
        // With syncId "E1" and deletionType 4 these rows give 0A 02 45 31 10 04, six bytes.
        static const WPFieldTable table{
            wpField<WPFieldKind::String, &TestDeletion::_syncId>(1, "syncId"),
            wpField<WPFieldKind::Int32, &TestDeletion::_deletionType>(2, "deletionType"),
        };
        return table;
    }

protected:
    TestDeletion() = default;

private:
    std::optional<std::string> _syncId;
    WPOptional<int32_t> _deletionType;
};

class TestEnvelope : public WPCodable {
    KQ_CLASS(TestEnvelope, WPCodable)
    WP_MESSAGE_FACTORIES(TestEnvelope)

    bool hasDeletionWrapper() const { return _deletionWrapper != nullptr; }
    const std::shared_ptr<TestDeletion>& deletionWrapper() const { return _deletionWrapper; }
    void setDeletionWrapper(std::shared_ptr<TestDeletion> v) { _deletionWrapper = std::move(v); }
    uint32_t packetNumber() const { return _packetNumber.value; }
    void setPacketNumber(uint32_t v) { _packetNumber.set(v); }
    bool hasPacketNumber() const { return _packetNumber.has; }

    const WPFieldTable& fieldTable() const override {
        // Field 20 is listed before field 4, yet field 4 comes first in the encoding, so the
        // listing order does not decide the byte order. Fixed32 takes four little-endian bytes
        // whatever the value: 5 is 05 00 00 00.
        static const WPFieldTable table{
            wpField<WPFieldKind::Fixed32, &TestEnvelope::_packetNumber>(20, "packetNumber"),
            wpField<WPFieldKind::Message, &TestEnvelope::_deletionWrapper>(4, "deletionWrapper"),
        };
        return table;
    }

protected:
    TestEnvelope() = default;

private:
    // Presence is the pointer, not the content, so an empty TestDeletion still counts as present.
    std::shared_ptr<TestDeletion> _deletionWrapper;
    WPOptional<uint32_t> _packetNumber;
};
