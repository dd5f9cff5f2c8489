// Weak pointers as the engine's base library offers them: a WeakPtrFactory member hands out
// WeakPtr values that become null when the factory (and so its owner) is destroyed. For one
// thread: the owner and every holder live on the same sequence.
#pragma once

#include <memory>

namespace base {

template <class T>
class WeakPtrFactory;

template <class T>
class WeakPtr {
 public:
  WeakPtr() = default;

  T* get() const { return alive_ && *alive_ ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  friend class WeakPtrFactory<T>;
  WeakPtr(T* ptr, std::shared_ptr<bool> alive) : ptr_(ptr), alive_(std::move(alive)) {}

  T* ptr_ = nullptr;
  std::shared_ptr<bool> alive_;
};

template <class T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr), alive_(std::make_shared<bool>(true)) {}
  ~WeakPtrFactory() { *alive_ = false; }
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(ptr_, alive_); }

 private:
  T* const ptr_;
  std::shared_ptr<bool> alive_;
};

}  // namespace base
