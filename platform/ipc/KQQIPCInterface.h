#pragma once

// Declarative connection interfaces. A protocol is a C++ abstract class whose
// operations end in their reply block (a std::function), or have none:
//
//   class VXRegistry {
//   public:
//       virtual ~VXRegistry() = default;
//       virtual void qipcSwitchIndex(std::function<void(uint32_t)> reply) = 0;
//       virtual void qipcRetrieveSecurePropertiesBlock(KQSet ids, std::function<void(KQDictionary)> reply) = 0;
//   };
//
// One table per protocol names each operation and its allowed classes; the
// argument and reply codecs come from the member function's type:
//
//   static auto iface = KQQIPCInterface::interfaceWithProtocol<VXRegistry, VXRegistryRemote>("VXRegistry", {
//       KQQIPCOperation("qipcSwitchIndex:", &VXRegistry::qipcSwitchIndex),
//       KQQIPCOperation("qipcRetrieveSecureProperties:block:", &VXRegistry::qipcRetrieveSecurePropertiesBlock)
//           .argumentClasses(0, {KQValueClasses::set(), VXSecureDevicePropertyID::kqClass()}),
//   });
//
// The client proxy overrides each operation in one line:
//
//   class VXRegistryRemote : public KQQIPCRemoteProxy<VXRegistry> {
//       void qipcSwitchIndex(std::function<void(uint32_t)> r) override { call("qipcSwitchIndex:", std::move(r)); }
//       ...
//   };
//
// Default allowed classes: an object pointer allows its own class; a value,
// array, dictionary or set allows the property-list classes; strings, data,
// dates and UUIDs their own kind. Numbers, bools and enums need none.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQError.h"
#include "platform/core/KQException.h"
#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQTypeTraits.h"

class KQQIPCConnection;
class KQQIPCProxyBase;

namespace kq::detail {

// ---- codecs: one C++ type <-> one coder key

template <class T>
struct IsStdFunction : std::false_type {};
template <class... R>
struct IsStdFunction<std::function<void(R...)>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T, class = void>
struct QIPCCodec;

template <class T>
struct QIPCCodec<T, std::enable_if_t<std::is_same_v<T, bool>>> {
    static KQClassSet defaultClasses() { return {}; }
    static void encode(KQCoder& c, std::string_view key, bool v) { c.encodeBoolForKey(v, key); }
    static bool decode(KQCoder& c, std::string_view key, const KQClassSet&) { return c.decodeBoolForKey(key); }
};

template <class T>
struct QIPCCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static KQClassSet defaultClasses() { return {}; }
    static void encode(KQCoder& c, std::string_view key, T v) {
        if constexpr (std::is_signed_v<T>) c.encodeInt64ForKey(v, key);
        else c.encodeUInt64ForKey(v, key);
    }
    static T decode(KQCoder& c, std::string_view key, const KQClassSet&) {
        if constexpr (std::is_signed_v<T>) return static_cast<T>(c.decodeInt64ForKey(key));
        else return static_cast<T>(c.decodeUInt64ForKey(key));
    }
};

template <class T>
struct QIPCCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static KQClassSet defaultClasses() { return {}; }
    static void encode(KQCoder& c, std::string_view key, T v) { QIPCCodec<U>::encode(c, key, static_cast<U>(v)); }
    static T decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return static_cast<T>(QIPCCodec<U>::decode(c, key, s));
    }
};

template <class T>
struct QIPCCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static KQClassSet defaultClasses() { return {}; }
    static void encode(KQCoder& c, std::string_view key, T v) { c.encodeDoubleForKey(v, key); }
    static T decode(KQCoder& c, std::string_view key, const KQClassSet&) {
        return static_cast<T>(c.decodeDoubleForKey(key));
    }
};

// Types carried as a KQValue of one kind.
template <class T>
struct QIPCValueCodec {
    static void encode(KQCoder& c, std::string_view key, const T& v) { c.encodeObjectForKey(KQValue(v), key); }
};

template <>
struct QIPCCodec<std::string> : QIPCValueCodec<std::string> {
    static KQClassSet defaultClasses() { return {KQValueClasses::string()}; }
    static std::string decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key).stringValue();
    }
};

template <>
struct QIPCCodec<KQData> : QIPCValueCodec<KQData> {
    static KQClassSet defaultClasses() { return {KQValueClasses::data()}; }
    static KQData decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key).dataValue();
    }
};

// Dates and UUIDs have no "none" of their own: use std::optional for that.
template <>
struct QIPCCodec<KQDate> : QIPCValueCodec<KQDate> {
    static KQClassSet defaultClasses() { return {KQValueClasses::date()}; }
    static KQDate decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key).dateValue();
    }
};

template <>
struct QIPCCodec<KQUUID> : QIPCValueCodec<KQUUID> {
    static KQClassSet defaultClasses() { return {KQValueClasses::uuid()}; }
    static KQUUID decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key).uuidValue();
    }
};

template <>
struct QIPCCodec<KQValue> {
    static KQClassSet defaultClasses() { return KQValueClasses::propertyListClasses(); }
    static void encode(KQCoder& c, std::string_view key, const KQValue& v) { c.encodeObjectForKey(v, key); }
    static KQValue decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key);
    }
};

template <>
struct QIPCCodec<KQArray> : QIPCValueCodec<KQArray> {
    static KQClassSet defaultClasses() { return KQValueClasses::propertyListClasses(); }
    static KQArray decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key).arrayValue();
    }
};

template <>
struct QIPCCodec<KQDictionary> : QIPCValueCodec<KQDictionary> {
    static KQClassSet defaultClasses() { return KQValueClasses::propertyListClasses(); }
    static KQDictionary decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key).dictionaryValue();
    }
};

template <>
struct QIPCCodec<KQSet> : QIPCValueCodec<KQSet> {
    static KQClassSet defaultClasses() { return KQValueClasses::propertyListClasses(); }
    static KQSet decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        return c.decodeObjectOfClassesForKey(s, key).setValue();
    }
};

// Objects (errors included); nullptr is nil.
template <class T>
struct QIPCCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<KQObject, T>>> {
    static KQClassSet defaultClasses() { return {std::remove_const_t<T>::kqClass()}; }
    static void encode(KQCoder& c, std::string_view key, const std::shared_ptr<T>& v) {
        c.encodeObjectForKey(KQValue(v), key);
    }
    static std::shared_ptr<T> decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        KQValue v = c.decodeObjectOfClassesForKey(s, key);
        if (v.isNil()) return nullptr;
        auto object = v.template objectAs<std::remove_const_t<T>>();
        if (!object)
            throw KQException(KQInvalidUnarchiveOperationException,
                              "value for key '" + std::string(key) + "' is not a " +
                                  std::remove_const_t<T>::kqClass()->name());
        return object;
    }
};

// Arrays of objects; the allowed classes are the array's and the element's.
template <class T>
struct QIPCCodec<std::vector<std::shared_ptr<T>>, std::enable_if_t<std::is_base_of_v<KQObject, T>>> {
    static KQClassSet defaultClasses() { return {KQValueClasses::array(), T::kqClass()}; }
    static void encode(KQCoder& c, std::string_view key, const std::vector<std::shared_ptr<T>>& v) {
        KQArray array;
        for (const auto& object : v)
            if (object) array.add(KQValue(object));
        c.encodeObjectForKey(array, key);
    }
    static std::vector<std::shared_ptr<T>> decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        std::vector<std::shared_ptr<T>> out;
        for (const KQValue& element : c.decodeObjectOfClassesForKey(s, key).arrayValue()) {
            auto object = element.template objectAs<T>();
            if (!object)
                throw KQException(KQInvalidUnarchiveOperationException,
                                  "an element for key '" + std::string(key) + "' is not a " + T::kqClass()->name());
            out.push_back(std::move(object));
        }
        return out;
    }
};

template <class T>
struct QIPCCodec<std::optional<T>> {
    static KQClassSet defaultClasses() { return QIPCCodec<T>::defaultClasses(); }
    static void encode(KQCoder& c, std::string_view key, const std::optional<T>& v) {
        if (v) QIPCCodec<T>::encode(c, key, *v);
    }
    static std::optional<T> decode(KQCoder& c, std::string_view key, const KQClassSet& s) {
        if (!c.containsValueForKey(key)) return std::nullopt;
        return QIPCCodec<T>::decode(c, key, s);
    }
};

template <class T>
using QIPCBare = std::remove_cvref_t<T>;

// The bare type of the last parameter, void for none.
template <class... A>
struct QIPCLastOf {
    using type = void;
};
template <class A0, class... A>
struct QIPCLastOf<A0, A...> {
    using type = QIPCBare<std::tuple_element_t<sizeof...(A), std::tuple<A0, A...>>>;
};
template <class... A>
using QIPCLast = typename QIPCLastOf<A...>::type;

// Argument i travels under the key "i".
std::string qipcArgumentKey(size_t index);

template <class... T>
std::vector<KQClassSet> qipcDefaultClasses() {
    return {QIPCCodec<QIPCBare<T>>::defaultClasses()...};
}

template <class Tuple, size_t... I>
void qipcEncodeAll(KQCoder& coder, const Tuple& values, std::index_sequence<I...>) {
    (QIPCCodec<QIPCBare<std::tuple_element_t<I, Tuple>>>::encode(coder, qipcArgumentKey(I), std::get<I>(values)),
     ...);
}

template <class... T, size_t... I>
std::tuple<QIPCBare<T>...> qipcDecodeAll(KQCoder& coder, const std::vector<KQClassSet>& classes,
                                        std::index_sequence<I...>) {
    // Braces keep the decode order left to right.
    return std::tuple<QIPCBare<T>...>{
        QIPCCodec<QIPCBare<T>>::decode(coder, qipcArgumentKey(I), I < classes.size() ? classes[I] : KQClassSet{})...};
}

// Encodes values into an argument archive; nullopt and `error` when one
// cannot be archived.
template <class... T>
std::optional<KQData> qipcEncodeArguments(KQErrorRef* error, const T&... values) {
    auto archiver = KQKeyedArchiver::initRequiringSecureCoding(true);
    qipcEncodeAll(*archiver, std::forward_as_tuple(values...), std::index_sequence_for<T...>{});
    return archiver->encodedData(error);
}

// Raises KQInvalidUnarchiveOperationException on malformed data.
std::shared_ptr<KQKeyedUnarchiver> qipcArgumentReader(const KQData& data);

// What the server's reply block does with its encoded arguments.
class QIPCReplySink {
public:
    virtual ~QIPCReplySink() = default;
    virtual void sendReply(std::optional<KQData> arguments, KQErrorRef encodeError) = 0;
    virtual void sendFailure(int64_t code, const std::string& reason) = 0;
};

// The exported object: a KQObject (cross-cast to the protocol) or a bare
// protocol object of exactly the interface's type.
struct QIPCExported {
    std::shared_ptr<KQObject> object;
    std::shared_ptr<void> raw;
    const std::type_info* rawType = nullptr;
    explicit operator bool() const { return object || raw; }
};

using QIPCInvoker = std::function<void(const QIPCExported& exported, const KQData& arguments,
                                       const std::vector<KQClassSet>& argumentClasses,
                                       std::shared_ptr<QIPCReplySink> sink, const std::string& selector)>;

void qipcLogRejectedCall(const std::string& selector, const std::string& reason);

template <class P, class... A, size_t... I>
void qipcInvoke(void (P::*fn)(A...), P* target, std::tuple<QIPCBare<A>...>& args, std::index_sequence<I...>) {
    (target->*fn)(std::move(std::get<I>(args))...);
}

template <class P>
P* qipcTarget(const QIPCExported& exported) {
    if (exported.object) return dynamic_cast<P*>(exported.object.get());
    if (exported.raw && exported.rawType && *exported.rawType == typeid(P)) return static_cast<P*>(exported.raw.get());
    return nullptr;
}

// Splits an operation's parameters into arguments and reply.
template <class P, class... A>
struct QIPCSignature {
    static constexpr size_t count = sizeof...(A);
    using Last = QIPCLast<A...>;
    static constexpr bool hasReply = IsStdFunction<Last>::value;
    static constexpr size_t argumentCount = hasReply ? count - 1 : count;
};

template <class F>
struct QIPCReplyTraits;
template <class... R>
struct QIPCReplyTraits<std::function<void(R...)>> {
    static std::vector<KQClassSet> defaultClasses() { return qipcDefaultClasses<R...>(); }
    // The reply block handed to the exported object: called once, it encodes
    // its arguments and sends them; a second call is caught.
    static std::function<void(R...)> make(std::shared_ptr<QIPCReplySink> sink, const std::string& selector) {
        KQOnceCallback<R...> once(
            [sink](R... values) {
                KQErrorRef error;
                auto data = qipcEncodeArguments<QIPCBare<R>...>(&error, values...);
                sink->sendReply(std::move(data), error);
            },
            "reply of " + selector);
        return std::function<void(R...)>(once);
    }
    // Decodes every reply argument first, then calls the reply.
    static void deliver(const std::function<void(R...)>& reply, const KQData& data,
                        const std::vector<KQClassSet>& classes) {
        auto reader = qipcArgumentReader(data);
        auto values = qipcDecodeAll<R...>(*reader, classes, std::index_sequence_for<R...>{});
        std::apply([&](auto&... v) { reply(std::move(v)...); }, values);
    }
};

template <class Tuple, size_t... I>
auto qipcTakeFront(Tuple&& t, std::index_sequence<I...>) {
    return std::forward_as_tuple(std::get<I>(std::forward<Tuple>(t))...);
}

}  // namespace kq::detail

// One row of an interface table.
class KQQIPCOperation {
public:
    template <class P, class... A>
    KQQIPCOperation(std::string selector, void (P::*fn)(A...))
        : selector_(std::move(selector)), protocol_(&typeid(P)) {
        using Sig = kq::detail::QIPCSignature<P, A...>;
        hasReply_ = Sig::hasReply;
        argumentClasses_ = argumentDefaults<A...>(std::make_index_sequence<Sig::argumentCount>{});
        if constexpr (Sig::hasReply) replyClasses_ = kq::detail::QIPCReplyTraits<typename Sig::Last>::defaultClasses();
        std::string sel = selector_;
        invoker_ = [fn](const kq::detail::QIPCExported& exported, const KQData& data,
                        const std::vector<KQClassSet>& classes, std::shared_ptr<kq::detail::QIPCReplySink> sink,
                        const std::string& selector) {
            P* target = kq::detail::qipcTarget<P>(exported);
            if (!target) {
                kq::detail::qipcLogRejectedCall(selector, "the exported object does not adopt the protocol");
                sink->sendFailure(KQCoderReadCorruptError, "no exported object answers " + selector);
                return;
            }
            constexpr size_t n = Sig::argumentCount;
            std::tuple<kq::detail::QIPCBare<A>...> args;
            try {
                auto reader = kq::detail::qipcArgumentReader(data);
                decodeInto<A...>(*reader, classes, args, std::make_index_sequence<n>{});
            } catch (const KQException& e) {
                if (e.name() != KQInvalidUnarchiveOperationException) throw;
                kq::detail::qipcLogRejectedCall(selector, e.reason());
                sink->sendFailure(KQCoderReadCorruptError, e.reason());
                return;
            }
            if constexpr (Sig::hasReply)
                std::get<n>(args) = kq::detail::QIPCReplyTraits<typename Sig::Last>::make(sink, selector);
            // The exported object runs outside the try: its own exceptions are its own.
            kq::detail::qipcInvoke(fn, target, args, std::index_sequence_for<A...>{});
        };
    }

    // Replaces the allowed classes of argument `index` (of the reply block
    // for replyClasses).
    KQQIPCOperation& argumentClasses(size_t index, KQClassSet classes);
    KQQIPCOperation& replyClasses(size_t index, KQClassSet classes);

    const std::string& selector() const { return selector_; }
    const std::type_info& protocol() const { return *protocol_; }
    bool hasReply() const { return hasReply_; }
    const std::vector<KQClassSet>& argumentClassSets() const { return argumentClasses_; }
    const std::vector<KQClassSet>& replyClassSets() const { return replyClasses_; }
    const kq::detail::QIPCInvoker& _invoker() const { return invoker_; }

private:
    friend class KQQIPCInterface;

    template <class... A, size_t... I>
    static std::vector<KQClassSet> argumentDefaults(std::index_sequence<I...>) {
        using T = std::tuple<A...>;
        return {kq::detail::QIPCCodec<kq::detail::QIPCBare<std::tuple_element_t<I, T>>>::defaultClasses()...};
    }

    template <class... A, class Tuple, size_t... I>
    static void decodeInto(KQCoder& coder, const std::vector<KQClassSet>& classes, Tuple& out,
                           std::index_sequence<I...>) {
        using T = std::tuple<A...>;
        ((std::get<I>(out) = kq::detail::QIPCCodec<kq::detail::QIPCBare<std::tuple_element_t<I, T>>>::decode(
              coder, kq::detail::qipcArgumentKey(I), I < classes.size() ? classes[I] : KQClassSet{})),
         ...);
    }

    std::string selector_;
    const std::type_info* protocol_;
    bool hasReply_ = false;
    std::vector<KQClassSet> argumentClasses_;
    std::vector<KQClassSet> replyClasses_;
    kq::detail::QIPCInvoker invoker_;
};

class KQQIPCInterface : public KQObject {
    KQ_CLASS(KQQIPCInterface, KQObject)

public:
    // `Proxy` (derived from KQQIPCRemoteProxy<P>) is what remoteObjectProxy
    // makes on a connection whose remote interface this is.
    template <class P, class Proxy = void>
    static std::shared_ptr<KQQIPCInterface> interfaceWithProtocol(std::string protocolName,
                                                                  std::vector<KQQIPCOperation> operations) {
        auto iface = std::shared_ptr<KQQIPCInterface>(new KQQIPCInterface(std::move(protocolName), typeid(P)));
        for (auto& op : operations) iface->add(std::move(op));
        if constexpr (!std::is_void_v<Proxy>) {
            static_assert(std::is_base_of_v<P, Proxy> && std::is_base_of_v<KQQIPCProxyBase, Proxy>,
                          "the proxy derives from KQQIPCRemoteProxy<P>");
            iface->proxyFactory_ = [] { return std::static_pointer_cast<KQQIPCProxyBase>(std::make_shared<Proxy>()); };
        }
        return iface;
    }

    // One exported interface made of the operations of several protocols,
    // for an endpoint that adopts them all (one service, several roles).
    // Selectors must be distinct. It has no client proxy: clients use the
    // part they speak. Its protocol type is the first part's.
    static std::shared_ptr<KQQIPCInterface> interfaceByJoining(std::string name,
                                                               const std::vector<std::shared_ptr<KQQIPCInterface>>& parts);

    const std::string& protocolName() const { return protocolName_; }
    const std::type_info& protocolType() const { return *protocolType_; }
    // nullptr when the interface has no such operation.
    const KQQIPCOperation* operation(std::string_view selector) const;
    std::vector<std::string> selectors() const;

    void setClassesForSelector(KQClassSet classes, std::string_view selector, size_t argumentIndex, bool ofReply);
    KQClassSet classesForSelector(std::string_view selector, size_t argumentIndex, bool ofReply) const;

    std::shared_ptr<KQQIPCProxyBase> _makeProxy() const { return proxyFactory_ ? proxyFactory_() : nullptr; }

    std::string description() const override;

private:
    KQQIPCInterface(std::string name, const std::type_info& type) : protocolName_(std::move(name)), protocolType_(&type) {}
    void add(KQQIPCOperation op);
    KQQIPCOperation* find(std::string_view selector);

    std::string protocolName_;
    const std::type_info* protocolType_;
    std::vector<KQQIPCOperation> operations_;
    std::function<std::shared_ptr<KQQIPCProxyBase>()> proxyFactory_;
    bool joined_ = false;
};

namespace kq::detail {
struct QIPCPendingReply;
}

// Base of every client proxy: `call` encodes the arguments, sends them and
// routes the reply (or the error handler) back.
class KQQIPCProxyBase {
public:
    virtual ~KQQIPCProxyBase();

    // A synchronous proxy waits at most `timeout` seconds when it is above 0.
    void _bind(std::shared_ptr<KQQIPCConnection> connection, std::function<void(KQErrorRef)> errorHandler,
               bool synchronous, double timeout = 0);
    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }

protected:
    template <class... A>
    void call(std::string_view selector, A&&... args) {
        constexpr size_t count = sizeof...(A);
        using Last = kq::detail::QIPCLast<A...>;
        constexpr bool hasReply = kq::detail::IsStdFunction<Last>::value;
        constexpr size_t argumentCount = hasReply ? count - 1 : count;
        auto all = std::forward_as_tuple(args...);
        auto front = kq::detail::qipcTakeFront(all, std::make_index_sequence<argumentCount>{});
        KQErrorRef encodeError;
        std::optional<KQData> data = std::apply(
            [&](const auto&... a) {
                return kq::detail::qipcEncodeArguments<kq::detail::QIPCBare<decltype(a)>...>(&encodeError, a...);
            },
            front);
        std::shared_ptr<kq::detail::QIPCPendingReply> pending;
        if constexpr (hasReply) {
            const Last& reply = std::get<count - 1>(all);
            if (reply) {
                std::vector<KQClassSet> classes = replyClassesFor(selector);
                pending = makePending([reply, classes](const KQData& replyData) {
                    kq::detail::QIPCReplyTraits<Last>::deliver(reply, replyData, classes);
                });
            }
        }
        send(selector, std::move(data), std::move(encodeError), std::move(pending));
    }

private:
    std::vector<KQClassSet> replyClassesFor(std::string_view selector) const;
    std::shared_ptr<kq::detail::QIPCPendingReply> makePending(std::function<void(const KQData&)> deliver) const;
    void send(std::string_view selector, std::optional<KQData> arguments, KQErrorRef encodeError,
              std::shared_ptr<kq::detail::QIPCPendingReply> pending);

    std::shared_ptr<KQQIPCConnection> connection_;
    std::function<void(KQErrorRef)> errorHandler_;
    bool synchronous_ = false;
    double timeout_ = 0;
};

template <class P>
class KQQIPCRemoteProxy : public P, public KQQIPCProxyBase {};
