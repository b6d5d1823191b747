/*
 * Turns member functions of ordinary C++ classes into methods that can be called by name with wire
 * values. Of ties a TDSClass to one type, and Publish deduces the parameter and result types and
 * stores an invoker through Add. A call then goes from FindMethod to the method's invoke, which
 * unpacks each argument with TDSParam, runs the member function on an instance from CreateInstance
 * and packs the result with TDSResult. The templates without a definition are what stops an
 * unsupported type at compile time.
 */
#pragma once

#include "platform/remoting/TDSValue.h"
#include "platform/rtl/Exception.h"

#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace remoting {

// How one C++ parameter type travels: its wire kind and how it is taken from a TDSValue.
template<class A> struct TDSParam;

template<> struct TDSParam<std::u16string_view> {
    static constexpr auto kind = protocol::TValueKind::String;
    // The view points into the argument, so it is valid only while the TDSValue lives and its
    // string is unchanged.
    static std::u16string_view Get(TDSValue& v) { return v.string; }
};
template<> struct TDSParam<const std::u16string&> : TDSParam<std::u16string_view> { };
template<> struct TDSParam<std::u16string> {
    static constexpr auto kind = protocol::TValueKind::String;
    // Moves the text out instead of copying it, so the argument's string must not be relied on
    // after the call.
    static std::u16string Get(TDSValue& v) { return std::move(v.string); }
};
template<> struct TDSParam<const boost::json::value&> {
    static constexpr auto kind = protocol::TValueKind::JSON;
    static const boost::json::value& Get(TDSValue& v) { return v.json; }
};
template<> struct TDSParam<const boost::json::object&> {
    static constexpr auto kind = protocol::TValueKind::JSON;
    // The wire kind says only JSON, so whether the value is an object is checked here at call
    // time; an array or a number is refused before the method runs.
    static const boost::json::object& Get(TDSValue& v)
    {
        if (!v.json.is_object())
            throw rtl::EArgumentException("Argument must be a JSON object");
        return v.json.get_object();
    }
};
template<> struct TDSParam<rtl::TStream*> {
    static constexpr auto kind = protocol::TValueKind::Stream;
    // The TDSValue keeps its hold on the stream: the method gets a plain pointer and must not
    // delete it.
    static rtl::TStream* Get(TDSValue& v) { return v.stream.get(); }
};
template<> struct TDSParam<TDBXCallback*> {
    static constexpr auto kind = protocol::TValueKind::Callback;
    static TDBXCallback* Get(TDSValue& v) { return v.callback; }
};

// How one C++ result type travels.
template<class R> struct TDSResult;

template<> struct TDSResult<std::u16string> {
    static constexpr auto kind = protocol::TValueKind::String;
    static TDSValue Make(std::u16string r) { return TDSValue::String(std::move(r)); }
};
template<> struct TDSResult<boost::json::value> {
    static constexpr auto kind = protocol::TValueKind::JSON;
    static TDSValue Make(boost::json::value r) { return TDSValue::JSON(std::move(r)); }
};
template<> struct TDSResult<boost::json::object> {
    static constexpr auto kind = protocol::TValueKind::JSON;
    static TDSValue Make(boost::json::object r) { return TDSValue::JSON(std::move(r)); }
};
// Covers a result declared as a pointer to any class derived from TStream, so a method need not
// return the base type.
template<class S>
requires std::is_base_of_v<rtl::TStream, S>
struct TDSResult<std::unique_ptr<S>> {
    static constexpr auto kind = protocol::TValueKind::Stream;
    static TDSValue Make(std::unique_ptr<S> r) { return TDSValue::Stream(std::move(r)); }
};

// One published method: its name, the kinds of its parameters by ordinal (the result takes the
// ordinal after the last parameter) and a type-erased invoker.
struct TDSMethod {
    std::string name;
    std::vector<protocol::TValueKind> params;
    protocol::TValueKind result;
    // The instance must be of the type the class was made for, and args must hold at least one
    // value per entry in params: neither is checked here.
    std::function<TDSValue(void* instance, std::span<TDSValue> args)> invoke;
};

// A class published to the server: a name, a way to make an instance and its methods, found by
// name. The invokers are typed at compile time from the member-function pointers, so publishing a
// method with an unsupported parameter type does not compile.
class TDSClass {
public:
    template<class T> static TDSClass Of(std::string name)
    {
        TDSClass c;
        c.FName = std::move(name);
        c.FType = typeid(T);
        // T needs a default constructor. The shared_ptr<void> still remembers how to destroy a T,
        // so the caller can drop the instance without knowing its type.
        c.FCreate = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
        return c;
    }

    // T comes from the pointer itself: for a method inherited from a base class it is deduced as
    // the base, which Add then refuses. The const overload below exists because a const member
    // function has a different pointer type.
    template<class T, class R, class... A> TDSClass& Publish(std::string name, R (T::*method)(A...))
    {
        return Add<T, R, A...>(std::move(name),
            [method](T& self, auto&&... a) { return (self.*method)(std::forward<decltype(a)>(a)...); });
    }
    template<class T, class R, class... A> TDSClass& Publish(std::string name, R (T::*method)(A...) const)
    {
        return Add<T, R, A...>(std::move(name),
            [method](T& self, auto&&... a) { return (self.*method)(std::forward<decltype(a)>(a)...); });
    }

    const std::string& Name() const { return FName; }
    const TDSMethod* FindMethod(std::string_view name) const;
    std::shared_ptr<void> CreateInstance() const { return FCreate(); }

private:
    template<class T, class R, class... A, class F> TDSClass& Add(std::string name, F call)
    {
        // The invoker casts a void pointer to T unchecked, so a method of another class has to be
        // stopped here, when it is published.
        if (FType != typeid(T))
            throw rtl::EInvalidOperation("Method " + name + " does not belong to class " + FName);
        // The kinds follow the order of the C++ parameters: a method that takes a std::u16string
        // and a TStream pointer and returns a JSON value gets params String, Stream and result
        // JSON.
        FMethods.push_back({ std::move(name), { TDSParam<A>::kind... }, TDSResult<R>::kind,
            [call](void* instance, std::span<TDSValue> args) {
                return [&]<std::size_t... I>(std::index_sequence<I...>)
                {
                    return TDSResult<R>::Make(call(*static_cast<T*>(instance), TDSParam<A>::Get(args[I])...));
                }
                (std::index_sequence_for<A...> {});
            } });
        return *this;
    }

    std::string FName;
    // Until Of sets the real type this matches no class, so Add refuses every method.
    std::type_index FType { typeid(void) };
    std::function<std::shared_ptr<void>()> FCreate;
    std::vector<TDSMethod> FMethods;
};

// Searches in the order of publishing with an exact, case-sensitive match, so the first of two
// methods with the same name is found, and an unknown name gives null. The pointer leads into
// FMethods, and a later Publish may move its elements, so publish everything before keeping one.
inline const TDSMethod* TDSClass::FindMethod(std::string_view name) const
{
    for (const auto& method : FMethods)
        if (method.name == name)
            return &method;
    return nullptr;
}

} // namespace remoting
