#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace rtl {

template<class Signature> class TCallable;

// A reference-counted callable: copies share one closure, which lives until the last copy goes.
// Calling it costs one indirect call, so it suits callbacks made once per token of a long input.
// An empty TCallable tests false; calling one is a programming error the owner must rule out.
template<class R, class... Args> class TCallable<R(Args...)> {
public:
    TCallable() = default;

    template<class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TCallable> && std::is_invocable_r_v<R, F&, Args...>)
        TCallable(F&& closure)
        : FClosure(std::make_shared<std::remove_cvref_t<F>>(std::forward<F>(closure)))
        , FInvoke(&Invoke<std::remove_cvref_t<F>>)
    { }

    R operator()(Args... args) const { return FInvoke(FClosure.get(), std::forward<Args>(args)...); }

    explicit operator bool() const noexcept { return FClosure != nullptr; }
    long UseCount() const noexcept { return FClosure.use_count(); }

private:
    template<class F> static R Invoke(void* closure, Args... args)
    {
        return (*static_cast<F*>(closure))(std::forward<Args>(args)...);
    }

    std::shared_ptr<void> FClosure;
    R (*FInvoke)(void*, Args...) { nullptr };
};

} // namespace rtl
