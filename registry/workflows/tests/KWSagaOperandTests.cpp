#include "registry/workflows/tests/KWSagaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/kits/registry/VXDeviceDiff.h"

namespace {

class KWSagaOperandTest : public KWSagaTest {};

std::shared_ptr<KWSagaOperandDynamic> dynamic(const std::string& entryName, const std::string& operandName) {
    return KWSagaOperandDynamic::initWithEntryNameOperandName(entryName, operandName);
}

// What an operand archives to on its own and decodes back as.
std::shared_ptr<KWSagaOperand> roundTrip(const std::shared_ptr<KWSagaOperand>& operand) {
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(operand));
    if (!data) return nullptr;
    return KQKeyedUnarchiver::unarchivedObjectOfClasses(KWSagaOperandClasses(), *data).objectAs<KWSagaOperand>();
}

TEST_F(KWSagaOperandTest, DynamicOperandReadsTheProducersCurrentValueThroughTheSlip) {
    const KQUUID pelwave = KQUUID::UUID();
    auto producer = entry("pair", KWTestTransaction::kqClass());
    auto consumer = entry("update", KWTestTransaction::kqClass(),
                          {{"pelwaveID", dynamic("pair", "pelwaveID")}, {"chained", dynamic("update", "pelwaveID")}});
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries({producer, consumer});

    // Before the producer stores its result there is nothing to read.
    EXPECT_TRUE(consumer->objectForKeyedSubscript("pelwaveID").isNil());
    producer->setOperandForName(KWSagaOperandUUID::initWithUUID(pelwave), "pelwaveID");
    EXPECT_EQ(consumer->objectForKeyedSubscript("pelwaveID"), KQValue(pelwave));
    EXPECT_EQ(consumer->objectForKeyedSubscript("chained"), KQValue(pelwave));  // chains are followed

    // After the archive round trip the back-references are set again.
    auto decoded = decode(encode(slip));
    ASSERT_NE(decoded, nullptr);
    auto decodedConsumer = decoded->objectForKeyedSubscript("update");
    EXPECT_EQ(decodedConsumer->objectForKeyedSubscript("pelwaveID"), KQValue(pelwave));
    auto operand = std::dynamic_pointer_cast<KWSagaOperandDynamic>(decodedConsumer->operands().at("pelwaveID"));
    ASSERT_NE(operand, nullptr);
    EXPECT_EQ(operand->routingSlip(), decoded);
    EXPECT_EQ(operand->entryName(), "pair");
    EXPECT_EQ(operand->description(),
              "KWSagaOperandDynamic: pair[pelwaveID] = " + pelwave.UUIDString());

    // A value stored later is seen at the next read; nothing is cached.
    const KQUUID replaced = KQUUID::UUID();
    decoded->objectForKeyedSubscript("pair")->setOperandForName(KWSagaOperandUUID::initWithUUID(replaced), "pelwaveID");
    EXPECT_EQ(decodedConsumer->objectForKeyedSubscript("pelwaveID"), KQValue(replaced));
}

TEST_F(KWSagaOperandTest, DynamicOperandAnswersNoneWhenItsTargetIsMissing) {
    auto loopA = dynamic("a", "x");
    auto a = entry("a", KWTestTransaction::kqClass(),
                   {{"x", dynamic("b", "y")}, {"noEntry", dynamic("zz", "x")}, {"noOperand", dynamic("b", "zz")}});
    auto b = entry("b", KWTestTransaction::kqClass(), {{"y", loopA}});
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries({a, b});
    EXPECT_TRUE(a->objectForKeyedSubscript("noEntry").isNil());
    EXPECT_TRUE(a->objectForKeyedSubscript("noOperand").isNil());
    EXPECT_TRUE(a->objectForKeyedSubscript("absent").isNil());
    EXPECT_TRUE(a->objectForKeyedSubscript("x").isNil());  // a cycle ends, it does not overflow the stack

    slip.reset();  // the slip is gone
    EXPECT_EQ(loopA->routingSlip(), nullptr);
    EXPECT_TRUE(b->objectForKeyedSubscript("y").isNil());
    EXPECT_EQ(b->queue(), nullptr);
}

TEST_F(KWSagaOperandTest, EveryKindRoundTripsAndFixedKindsIgnoreTheSlip) {
    auto diff = VXDeviceCollectionDiff::initWithDevice(
        KQUUID::UUID(), {{"isPaired", VXDevicePropertyDiffType::setValue(true)}}, VXDiffChangeType::Add);
    struct Case {
        std::shared_ptr<KWSagaOperand> operand;
        KQValue value;
        std::string description;
    };
    const KQUUID uuid = *KQUUID::initWithUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const Case cases[] = {
        {KWSagaOperandString::initWithString("watch"), "watch", "KWSagaOperandString: watch"},
        {KWSagaOperandUUID::initWithUUID(uuid), uuid, "KWSagaOperandUUID: E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {KWSagaOperandNumber::initWithNumber(1), 1, "KWSagaOperandNumber: 1"},
        {KWSagaOperandDiff::initWithDiff(diff), KQValue(diff), ""},
        {dynamic("e", "o"), KQValue(), "KWSagaOperandDynamic: e[o] = (null)"},
    };
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand->className());
        auto decoded = roundTrip(c.operand);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->objectClass(), c.operand->objectClass());
        EXPECT_EQ(decoded->value(), c.value);
        if (!c.description.empty()) {
            EXPECT_EQ(c.operand->description(), c.description);
        }
        c.operand->setRoutingSlip(slip);
        EXPECT_EQ(c.operand->routingSlip() != nullptr, c.operand->isKindOfClass(KWSagaOperandDynamic::kqClass()));
    }
    auto decodedDiff = std::dynamic_pointer_cast<KWSagaOperandDiff>(roundTrip(KWSagaOperandDiff::initWithDiff(diff)));
    ASSERT_NE(decodedDiff, nullptr);
    EXPECT_TRUE(decodedDiff->diff()->isEqual(*diff));
}

TEST_F(KWSagaOperandTest, OperandsOutsideTheAllowedClassesFailTheSecureDecode) {
    // The operands dictionary of an entry, as an archive would hold it.
    auto archiveEntryWithOperands = [](const KQDictionary& operands) {
        auto archiver = KQKeyedArchiver::initRequiringSecureCoding(true);
        archiver->encodeObjectForKey("e0", "name");
        archiver->encodeObjectForKey(operands, "operands");
        archiver->encodeObjectForKey("KWTestTransaction", "transactionClassName");
        return *archiver->encodedData();
    };
    const KQDictionary refused[] = {
        {{"diff", KQValue(VXDeviceDiff::initWithDiffs())}},  // archivable, but not an operand class
        {{"plain", 1}},                                      // an inert value is not an operand either
        {{"nested", KQDictionary{{"x", KQValue(KWSagaOperandString::initWithString("s"))}}}},
    };
    for (const auto& operands : refused) {
        SCOPED_TRACE(KQValue(operands).description());
        auto unarchiver = KQKeyedUnarchiver::initForReadingFromData(archiveEntryWithOperands(operands));
        ASSERT_NE(unarchiver, nullptr);
        EXPECT_THROW(KWRoutingSlipEntry::initWithCoder(*unarchiver), KQException);
    }
    auto unarchiver = KQKeyedUnarchiver::initForReadingFromData(
        archiveEntryWithOperands({{"ok", KQValue(KWSagaOperandString::initWithString("s"))}}));
    auto decoded = KWRoutingSlipEntry::initWithCoder(*unarchiver);
    EXPECT_EQ(decoded->objectForKeyedSubscript("ok"), KQValue("s"));
    EXPECT_EQ(decoded->transactionClass(), KWTestTransaction::kqClass());
}

}  // namespace
