// The COM smart pointer of the Windows Runtime C++ Template Library (<wrl/client.h>): holds one
// reference and releases it when it goes.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/win/unknwn.h"
#include "platform/win/winerror.h"

namespace Microsoft::WRL {

template <typename T>
class ComPtr {
 public:
  using InterfaceType = T;

  ComPtr() = default;
  ComPtr(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): as the SDK's
  // Takes a reference of its own.
  template <typename U>
  ComPtr(U* other) : ptr_(other) {  // NOLINT(google-explicit-constructor): as the SDK's
    InternalAddRef();
  }
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) { InternalAddRef(); }
  template <typename U>
  ComPtr(const ComPtr<U>& other) : ptr_(other.Get()) {  // NOLINT(google-explicit-constructor)
    InternalAddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <typename U>
  ComPtr(ComPtr<U>&& other) noexcept : ptr_(other.Detach()) {}  // NOLINT
  ~ComPtr() { InternalRelease(); }

  ComPtr& operator=(std::nullptr_t) {
    InternalRelease();
    return *this;
  }
  ComPtr& operator=(ComPtr other) noexcept {
    Swap(other);
    return *this;
  }

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // For an out parameter that must be empty.
  T* const* GetAddressOf() const { return &ptr_; }
  T** GetAddressOf() { return &ptr_; }
  // For an out parameter: releases what is held first.
  T** ReleaseAndGetAddressOf() {
    InternalRelease();
    return &ptr_;
  }

  // Takes over a reference the caller owns.
  void Attach(T* other) {
    if (ptr_ != other) {
      InternalRelease();
      ptr_ = other;
    }
  }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(ptr_, nullptr); }
  // Releases the reference; the count left (0 when nothing was held).
  unsigned long Reset() { return InternalRelease(); }  // NOLINT(runtime/int): ULONG

  // Another interface of the same object, through QueryInterface (E_NOINTERFACE for an interface
  // that has no identifier here).
  template <typename U>
  HRESULT As(ComPtr<U>* other) const {
    void** const out = reinterpret_cast<void**>(other->ReleaseAndGetAddressOf());
    const IID* const id = InterfaceIdOf<U>();
    if (!id) return E_NOINTERFACE;
    return ptr_->QueryInterface(*id, out);
  }
  // A new reference for an out parameter.
  template <typename U>
  HRESULT CopyTo(U** other) const {
    InternalAddRef();
    *other = ptr_;
    return S_OK;
  }

  void Swap(ComPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

 private:
  void InternalAddRef() const {
    if (ptr_) ptr_->AddRef();
  }
  ULONG InternalRelease() {
    T* const held = std::exchange(ptr_, nullptr);
    return held ? held->Release() : 0;
  }

  T* ptr_ = nullptr;
};

template <typename T, typename U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) {
  return a.Get() == b.Get();
}
template <typename T>
bool operator==(const ComPtr<T>& a, std::nullptr_t) {
  return a.Get() == nullptr;
}
template <typename T>
bool operator!=(const ComPtr<T>& a, std::nullptr_t) {
  return a.Get() != nullptr;
}

}  // namespace Microsoft::WRL
