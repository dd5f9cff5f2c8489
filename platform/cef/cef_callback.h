// Callbacks as the engine's wrapper offers them: base::OnceCallback (run once, by
// std::move(cb).Run(...)), base::RepeatingCallback, base::BindOnce and base::BindRepeating.
// Bound arguments are stored as copies (or moved in); member functions are bound to a pointer,
// a CefRefPtr or base::Unretained(pointer).
#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace base {

template <class Signature>
class OnceCallback;

// Owns its callable through a unique_ptr, so it can only be moved, never copied.
template <class R, class... Args>
class OnceCallback<R(Args...)> {
 public:
  OnceCallback() = default;
  OnceCallback(std::nullptr_t) {}
  // The constraint keeps this template from catching OnceCallback's own moves. It also admits only
  // callables whose result converts to R.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OnceCallback> &&
                                              std::is_invocable_r_v<R, F&, Args...>>>
  OnceCallback(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;

  bool is_null() const { return !impl_; }
  explicit operator bool() const { return impl_ != nullptr; }
  void Reset() { impl_.reset(); }

  // Only an rvalue can run it, as in std::move(cb).Run(...). The callback must hold a callable.
  R Run(Args... args) && {
    // Moving the callable out first leaves the callback null after Run, even if the callable
    // throws. The callable is destroyed when Run returns.
    auto impl = std::move(impl_);
    return impl->Run(std::forward<Args>(args)...);
  }

 private:
  struct ImplBase {
    virtual ~ImplBase() = default;
    virtual R Run(Args... args) = 0;
  };
  template <class F>
  struct Impl : ImplBase {
    explicit Impl(F f) : f_(std::move(f)) {}
    R Run(Args... args) override { return std::invoke(f_, std::forward<Args>(args)...); }
    F f_;
  };
  std::unique_ptr<ImplBase> impl_;
};

template <class Signature>
class RepeatingCallback;

// Copies share one std::function through a shared_ptr. State that the callable changes (a mutable
// lambda) is therefore shared by every copy.
template <class R, class... Args>
class RepeatingCallback<R(Args...)> {
 public:
  RepeatingCallback() = default;
  RepeatingCallback(std::nullptr_t) {}
  template <class F,
            class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RepeatingCallback> &&
                                     std::is_invocable_r_v<R, F&, Args...>>>
  RepeatingCallback(F&& f) : f_(std::make_shared<std::function<R(Args...)>>(std::forward<F>(f))) {}

  bool is_null() const { return !f_; }
  explicit operator bool() const { return f_ != nullptr; }
  void Reset() { f_.reset(); }

  R Run(Args... args) const { return (*f_)(std::forward<Args>(args)...); }
  // The OnceCallback holds its own copy of the shared pointer, so the callable stays alive even if
  // this callback is Reset.
  operator OnceCallback<R(Args...)>() const& {
    auto f = f_;
    return OnceCallback<R(Args...)>(
        [f](Args... args) -> R { return (*f)(std::forward<Args>(args)...); });
  }

 private:
  std::shared_ptr<std::function<R(Args...)>> f_;
};

using OnceClosure = OnceCallback<void()>;
using RepeatingClosure = RepeatingCallback<void()>;

// Marks a raw pointer bound without keeping the object alive.
template <class T>
T* Unretained(T* p) {
  // Only marks the pointer. Nothing keeps the object alive, so it must outlive every run of the
  // callback.
  return p;
}

namespace internal {

// make_tuple stores decayed copies of the bound arguments. Each call passes them as lvalues, so
// repeated runs see the same stored values.
template <class F, class... Bound>
auto MakeBound(F&& f, Bound&&... bound) {
  return [f = std::forward<F>(f),
          bound = std::make_tuple(std::forward<Bound>(bound)...)](auto&&... args) mutable {
    return std::apply(
        [&](auto&... b) {
          return std::invoke(f, b..., std::forward<decltype(args)>(args)...);
        },
        bound);
  };
}

// Moves the function and the bound values into the call, so a second run would see moved-from
// values. It is used only for OnceCallback.
template <class F, class... Bound>
auto MakeBoundOnce(F&& f, Bound&&... bound) {
  return [f = std::forward<F>(f),
          bound = std::make_tuple(std::forward<Bound>(bound)...)](auto&&... args) mutable {
    return std::apply(
        [&](auto&... b) {
          return std::invoke(std::move(f), std::move(b)...,
                             std::forward<decltype(args)>(args)...);
        },
        bound);
  };
}

// For lambdas and functors, reads the signature of operator(). A generic lambda or an overloaded
// operator() has no single such signature and does not fit here.
template <class T>
struct FunctionTraits : FunctionTraits<decltype(&T::operator())> {};
template <class R, class... A>
struct FunctionTraits<R (*)(A...)> {
  using Signature = R(A...);
};
template <class R, class... A>
struct FunctionTraits<R(A...)> {
  using Signature = R(A...);
};
// The class is dropped from a member function's signature: the object comes as the first bound
// argument.
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> {
  using Signature = R(A...);
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> {
  using Signature = R(A...);
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> {
  using Signature = R(A...);
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> {
  using Signature = R(A...);
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> {
  using Signature = R(A...);
};
template <class R, class... A>
struct FunctionTraits<OnceCallback<R(A...)>> {
  using Signature = R(A...);
};
template <class R, class... A>
struct FunctionTraits<RepeatingCallback<R(A...)>> {
  using Signature = R(A...);
};

// Drops the first N parameters of a signature (those that are bound).
template <size_t N, class R, class... A>
struct Drop {
  using Signature = R(A...);
};
// Drop<2, void, int, double, char> recurses to Drop<1, void, double, char>, then Drop<0, void,
// char>, giving void(char).
template <size_t N, class R, class A0, class... A>
  requires(N > 0)
struct Drop<N, R, A0, A...> {
  using Signature = typename Drop<N - 1, R, A...>::Signature;
};
template <size_t N, class Signature>
struct DropParams;
template <size_t N, class R, class... A>
struct DropParams<N, R(A...)> {
  using Signature = typename Drop<N, R, A...>::Signature;
};

template <class F>
constexpr bool kIsMember = std::is_member_function_pointer_v<std::decay_t<F>>;

// The object bound to a member function is not a parameter, so one fewer is dropped. With Bar(int,
// bool), BindOnce(&Foo::Bar, this, 5) has NBound 2, drops 1 and gives void(bool).
template <class F, size_t NBound>
using UnboundSignature = typename DropParams<
    kIsMember<F> ? (NBound > 0 ? NBound - 1 : 0) : NBound,
    typename FunctionTraits<std::decay_t<F>>::Signature>::Signature;

}  // namespace internal

template <class F, class... Bound>
auto BindOnce(F&& f, Bound&&... bound) {
  using Sig = internal::UnboundSignature<F, sizeof...(Bound)>;
  // With a free function f(int, std::string) and one bound int, the result is
  // OnceCallback<void(std::string)>.
  return OnceCallback<Sig>(
      internal::MakeBoundOnce(std::forward<F>(f), std::forward<Bound>(bound)...));
}

template <class F, class... Bound>
auto BindRepeating(F&& f, Bound&&... bound) {
  using Sig = internal::UnboundSignature<F, sizeof...(Bound)>;
  // Calls copy nothing: the stored bound values are reused on every run.
  return RepeatingCallback<Sig>(
      internal::MakeBound(std::forward<F>(f), std::forward<Bound>(bound)...));
}

}  // namespace base
