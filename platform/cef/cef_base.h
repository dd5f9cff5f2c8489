// Reference counting in the engine's way: objects handed to the engine derive from
// CefBaseRefCounted, implement it with IMPLEMENT_REFCOUNTING and are held by CefRefPtr.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

// Every object handed to the engine implements this interface, and its lifetime ends inside
// Release when the last reference goes; HasOneRef lets a holder tell that it is the only owner.
class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  virtual bool Release() const = 0;  // true when the object was deleted
  virtual bool HasOneRef() const = 0;
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  // The destructor is protected so that code outside the class cannot delete the object directly;
  // deletion happens only through Release.
  virtual ~CefBaseRefCounted() = default;
};

// Starts at 0, so the first CefRefPtr taking a new object brings it to 1.
class CefRefCount {
 public:
  // Incrementing needs no ordering, because a new reference is always copied from one the caller
  // already holds.
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // fetch_sub returns the old value, so 1 means the count is now 0. acq_rel makes every other
  // holder's writes visible before the object is deleted.
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return count_.load(std::memory_order_acquire) >= 1; }

 private:
  mutable std::atomic<int> count_{0};
};

// Put inside the class body. It ends in a private section, so members written after it are private
// unless another access label follows.
#define IMPLEMENT_REFCOUNTING(ClassName)                                    \
 public:                                                                    \
  void AddRef() const override { ref_count_.AddRef(); }                    \
  bool Release() const override {                                          \
    if (ref_count_.Release()) {                                            \
      delete static_cast<const ClassName*>(this);                          \
      return true;                                                         \
    }                                                                      \
    return false;                                                          \
  }                                                                        \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); }       \
  bool HasAtLeastOneRef() const override {                                 \
    return ref_count_.HasAtLeastOneRef();                                  \
  }                                                                        \
                                                                           \
 private:                                                                  \
  CefRefCount ref_count_

#define DISALLOW_COPY_AND_ASSIGN(TypeName) \
  TypeName(const TypeName&) = delete;      \
  TypeName& operator=(const TypeName&) = delete

template <class T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  // Adopting a raw pointer adds a reference: for `CefRefPtr<T> p = new T`, the count goes from 0
  // to 1.
  CefRefPtr(T* p) : ptr_(p) {
    if (ptr_) ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr& r) : CefRefPtr(r.ptr_) {}
  template <class U>
  CefRefPtr(const CefRefPtr<U>& r) : CefRefPtr(r.get()) {}
  // A move takes the reference over without touching the count and leaves `r` null.
  CefRefPtr(CefRefPtr&& r) noexcept : ptr_(std::exchange(r.ptr_, nullptr)) {}
  template <class U>
  CefRefPtr(CefRefPtr<U>&& r) noexcept : ptr_(r.release()) {}
  ~CefRefPtr() {
    if (ptr_) ptr_->Release();
  }

  // Takes its argument by value, as copy-and-swap: the old pointer ends up in `r` and is released
  // when `r` is destroyed. Self-assignment therefore still works.
  CefRefPtr& operator=(CefRefPtr r) noexcept {
    std::swap(ptr_, r.ptr_);
    return *this;
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  // The implicit conversion lets a CefRefPtr be passed where a raw T* is expected and be compared
  // with nullptr.
  operator T*() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // Gives up the reference without releasing it.
  T* release() { return std::exchange(ptr_, nullptr); }

 private:
  T* ptr_ = nullptr;
};
