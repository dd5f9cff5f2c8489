// The reference-counting base of the Windows Runtime C++ Template Library (<wrl/implements.h>):
// `RuntimeClass<RuntimeClassFlags<ClassicCom>, Interfaces...>` implements IUnknown for the listed
// interfaces (an entry may be `ChainInterfaces<Derived, Bases...>`), and `Make<T>(...)` creates
// such an object holding its first reference.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/win/unknwn.h"
#include "platform/win/winerror.h"
#include "platform/win/wrl/client.h"

namespace Microsoft::WRL {

enum RuntimeClassType { ClassicCom = 0x2 };

template <unsigned int flags>
struct RuntimeClassFlags {};

// An interface implemented together with the interfaces it derives from, which QueryInterface
// answers too.
template <typename Interface, typename... Bases>
struct ChainInterfaces : Interface {
 protected:
  ~ChainInterfaces() = default;
};

namespace Details {

template <typename Interface>
struct InterfaceTraits {
  using Base = Interface;
  static bool Answers(REFIID riid) {
    const IID* const id = InterfaceIdOf<Interface>();
    return id && riid == *id;
  }
};

template <typename Interface, typename... Bases>
struct InterfaceTraits<ChainInterfaces<Interface, Bases...>> {
  using Base = Interface;
  static bool Answers(REFIID riid) {
    return InterfaceTraits<Interface>::Answers(riid) ||
           (InterfaceTraits<Bases>::Answers(riid) || ...);
  }
};

}  // namespace Details

template <typename Flags, typename... Interfaces>
class RuntimeClass;

template <unsigned int flags, typename First, typename... Rest>
class RuntimeClass<RuntimeClassFlags<flags>, First, Rest...> : public First, public Rest... {
 public:
  RuntimeClass() = default;
  RuntimeClass(const RuntimeClass&) = delete;
  RuntimeClass& operator=(const RuntimeClass&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!Find<First, Rest...>(riid, object)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RuntimeClass() = default;

 private:
  template <typename Interface, typename... Others>
  bool Find(REFIID riid, void** object) {
    using Traits = Details::InterfaceTraits<Interface>;
    if (Traits::Answers(riid)) {
      *object = static_cast<typename Traits::Base*>(this);
      return true;
    }
    if constexpr (sizeof...(Others) > 0) {
      return Find<Others...>(riid, object);
    } else {
      return false;
    }
  }

  // An object starts with the reference that Make hands to its caller.
  std::atomic<ULONG> refs_{1};
};

// A new object holding its first reference; empty when memory runs out.
template <typename T, typename... Args>
ComPtr<T> Make(Args&&... args) {
  ComPtr<T> object;
  object.Attach(new (std::nothrow) T(std::forward<Args>(args)...));
  return object;
}

}  // namespace Microsoft::WRL
