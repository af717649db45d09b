/*
 * Tests the run-time class system on a small family of shapes: finding classes by name, creating
 * instances from the class object, walking the superclass chain, checked casts and weak pointers
 * to interfaces. The macros at namespace scope fill the registry that the tests query. ZEBShape,
 * ZEBNeverRegistered and ZEBBoth have no KQ_REGISTER_CLASS line. Class methods and interface
 * conformance are registered separately, and the last test asks for them on the class object,
 * without an instance.
 */
#include <gtest/gtest.h>

#include "platform/core/KQAssert.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQObject.h"

namespace {

class ZEBShape : public KQObject {
    KQ_CLASS(ZEBShape, KQObject)
public:
    virtual int sides() const { return 0; }
};

class ZEBSquare : public ZEBShape {
    KQ_CLASS(ZEBSquare, ZEBShape)
public:
    int sides() const override { return 4; }

protected:
    ZEBSquare() = default;  // only the registry and init() build it
};

class ZEBCircle : public ZEBShape {
    KQ_CLASS(ZEBCircle, ZEBShape)
public:
    // Sets the flag after construction, so a test can tell an object made here from one made by
    // the bare constructor.
    static std::shared_ptr<ZEBCircle> init() {
        auto c = std::shared_ptr<ZEBCircle>(new ZEBCircle());
        c->fromInit = true;
        return c;
    }
    bool fromInit = false;

protected:
    ZEBCircle() = default;
};

// No init() of its own: the circle's inherited one must not make it.
class ZEBRing : public ZEBCircle {
    KQ_CLASS(ZEBRing, ZEBCircle)

protected:
    ZEBRing() = default;
};

// Must stay without a KQ_REGISTER_CLASS line: the test for uncreatable classes depends on it.
class ZEBNeverRegistered : public KQObject {
    KQ_CLASS(ZEBNeverRegistered, KQObject)
};

struct Listener {
    virtual ~Listener() = default;
    virtual int heard() = 0;
};
// ZEBBoth derives from this but never registers the conformance, which lets the hooks test show
// that C++ inheritance alone does not count.
struct Speaker {
    virtual ~Speaker() = default;
};

// Listener comes after two other polymorphic bases, so a pointer to that part has to be adjusted
// from the object's own address. The weak pointer test covers this conversion.
class ZEBBoth : public KQObject, public Speaker, public Listener {
    KQ_CLASS(ZEBBoth, KQObject)
public:
    int heard() override { return 1; }
};

}  // namespace

KQ_REGISTER_CLASS(ZEBSquare)
KQ_REGISTER_CLASS(ZEBCircle)
KQ_REGISTER_CLASS(ZEBRing)

namespace {

TEST(KQClass, RegisteredClassesAreFoundAndCreatedByName) {
    const KQClass* square = KQClass::named("ZEBSquare");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square, ZEBSquare::kqClass());
    EXPECT_EQ(square->name(), "ZEBSquare");
    EXPECT_EQ(square->superclass(), ZEBShape::kqClass());
    EXPECT_TRUE(square->isSubclassOfClass(KQObject::kqClass()));
    // A class counts as a subclass of itself, so the check suits "this class or below".
    EXPECT_TRUE(square->isSubclassOfClass(square));
    EXPECT_FALSE(ZEBShape::kqClass()->isSubclassOfClass(square));

    auto made = square->create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->className(), "ZEBSquare");
    // Calls through the base type, so 4 shows that a real ZEBSquare was built, not a ZEBShape,
    // which would give 0.
    EXPECT_EQ(kq::as<ZEBShape>(made)->sides(), 4);

    // A class with init() is built through it.
    auto circle = kq::as<ZEBCircle>(KQClass::named("ZEBCircle")->create());
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(circle->fromInit);
    // One without its own init() is built by its constructor, not by its superclass's init().
    auto ring = KQClass::named("ZEBRing")->create();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->className(), "ZEBRing");
    EXPECT_FALSE(kq::as<ZEBCircle>(ring)->fromInit);
}

TEST(KQClass, UnknownOrUncreatableClassesGiveNull) {
    EXPECT_EQ(KQClass::named("ZEBNoSuchClass"), nullptr);
    const KQClass* cls = ZEBNeverRegistered::kqClass();
    EXPECT_EQ(KQClass::named("ZEBNeverRegistered"), cls);  // known once used
    // Being known by name does not make a class creatable. Without a registration there is no way
    // to build it, and create() answers null.
    EXPECT_FALSE(cls->canCreate());
    EXPECT_EQ(cls->create(), nullptr);
}

// isKindOfClass accepts any ancestor, isMemberOfClass just the exact class. A failed cast and a
// cast of a null pointer both give null, and casting a const pointer keeps the const.
TEST(KQObject, KindOfAndCheckedCasts) {
    std::shared_ptr<KQObject> obj = ZEBCircle::init();
    EXPECT_TRUE(kq::isKindOf<ZEBShape>(obj));
    EXPECT_FALSE(kq::isKindOf<ZEBSquare>(obj));
    EXPECT_EQ(kq::as<ZEBSquare>(obj), nullptr);
    EXPECT_TRUE(obj->isKindOfClass(ZEBShape::kqClass()));
    EXPECT_FALSE(obj->isMemberOfClass(ZEBShape::kqClass()));
    EXPECT_TRUE(obj->isMemberOfClass(ZEBCircle::kqClass()));
    std::shared_ptr<const KQObject> constant = obj;
    std::shared_ptr<const ZEBCircle> c = kq::as<ZEBCircle>(constant);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(kq::as<ZEBShape>(std::shared_ptr<KQObject>()), nullptr);
}

TEST(KQObject, BaseBehaviourIsIdentity) {
    auto a = ZEBCircle::init();
    // Both circles stay alive to the end of the test, so their addresses are sure to differ.
    auto b = ZEBCircle::init();
    EXPECT_TRUE(a->isEqual(*a));
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_NE(a->hash(), b->hash());
    EXPECT_EQ(a->description().rfind("<ZEBCircle: 0x", 0), 0u);
    // copy() on a class without its own copy trips an assertion, which has to throw here to be
    // observed. EXPECT_THROW records a failure without leaving the test, so the switch is turned
    // off again either way.
    kq::detail::setAssertionsThrow(true);
    EXPECT_THROW(a->copy(), KQAssertionFailure);
    kq::detail::setAssertionsThrow(false);
}

TEST(KQObject, WeakPointersPerProtocolShareTheOwner) {
    auto both = std::make_shared<ZEBBoth>();
    std::weak_ptr<Listener> listener = kq::weakAs<Listener>(both.get());
    std::weak_ptr<ZEBBoth> self = kq::weakSelf(both.get());
    ASSERT_FALSE(listener.expired());
    EXPECT_EQ(listener.lock()->heard(), 1);
    EXPECT_EQ(self.lock(), both);
    // Drops the sole owner. Both weak pointers share its control block, so they expire together,
    // whichever base they point to.
    both.reset();
    EXPECT_TRUE(listener.expired());
    EXPECT_TRUE(self.expired());

    // An object on the stack has no shared owner, so the result is an empty weak pointer, not an
    // error.
    ZEBBoth unowned;
    EXPECT_TRUE(kq::weakAs<Listener>(&unowned).expired());
}

}  // namespace

// ZEBSquare replaces the inherited answer 0 with 4. ZEBCircle registers nothing and falls back to
// ZEBShape.
KQ_REGISTER_CLASS_METHOD(ZEBShape, "cornerCount", [](const KQArray&) { return KQValue(int64_t(0)); })
KQ_REGISTER_CLASS_METHOD(ZEBSquare, "cornerCount", [](const KQArray&) { return KQValue(int64_t(4)); })
KQ_REGISTER_CLASS_METHOD(ZEBShape, "scaled:", [](const KQArray& args) { return KQValue(args.get(0).integerValue() * 2); })
KQ_REGISTER_CONFORMANCE(ZEBBoth, Listener)

namespace {

TEST(KQClassHooks, ClassMethodsAndProtocolsAreAnsweredWithoutAnInstanceAndInherited) {
    struct Case {
        const KQClass* cls;
        KQValue corners;
    };
    // A count of 0 is still an answer: the selector counts as unanswered when the result is nil,
    // as for ZEBBoth, which is no shape, and for a null class.
    for (const Case& c : {Case{ZEBShape::kqClass(), int64_t(0)}, Case{ZEBSquare::kqClass(), int64_t(4)},
                          Case{ZEBCircle::kqClass(), int64_t(0)}, Case{ZEBBoth::kqClass(), KQValue()},
                          Case{nullptr, KQValue()}}) {
        SCOPED_TRACE(c.cls ? c.cls->name() : "null");
        EXPECT_EQ(KQClassHooks::performClassSelector(c.cls, "cornerCount"), c.corners);
        EXPECT_EQ(KQClassHooks::classRespondsToSelector(c.cls, "cornerCount"), !c.corners.isNil());
    }
    // Found on ZEBShape through the superclass chain, with the argument passed along: 3 * 2 = 6.
    EXPECT_EQ(KQClassHooks::performClassSelector(ZEBCircle::kqClass(), "scaled:", {int64_t(3)}), KQValue(int64_t(6)));

    EXPECT_TRUE(KQClassHooks::conformsTo<Listener>(ZEBBoth::kqClass()));
    EXPECT_FALSE(KQClassHooks::conformsTo<Speaker>(ZEBBoth::kqClass())) << "only what was registered";
    EXPECT_FALSE(KQClassHooks::conformsTo<Listener>(ZEBShape::kqClass()));
    EXPECT_FALSE(KQClassHooks::conformsTo<Listener>(nullptr));
}

}  // namespace
