/*
 * Provides in-memory process messages, each holding a name and either an argument list or a
 * read-only byte region. Messages from Create and from a SharedMessageBuilder are writable; the
 * cef_sim helpers produce the read-only form a receiver sees, either by Take, which moves the
 * content out of a sent message and leaves it invalid, or by wrapping given arguments or bytes.
 * Each message guards its two content pointers with its own mutex, while name and read-only flag
 * are fixed at construction.
 */
#include "platform/cef/cef_process_message.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/cef/cef_shared_process_message_builder.h"
#include "platform/cef/sim/process_message_sim.h"

namespace {

class MemoryRegion : public CefSharedMemoryRegion {
 public:
  // Owns its bytes and never changes them, so it is always valid and Memory stays stable for its
  // lifetime.
  explicit MemoryRegion(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  bool IsValid() override { return true; }
  size_t Size() override { return bytes_.size(); }
  const void* Memory() override { return bytes_.data(); }

 private:
  const std::vector<unsigned char> bytes_;
  IMPLEMENT_REFCOUNTING(MemoryRegion);
};

// A message carries an argument list or a memory region; after it was sent it carries nothing
// and is no longer valid.
class ProcessMessageImpl : public CefProcessMessage {
 public:
  ProcessMessageImpl(std::string name, CefRefPtr<CefListValue> arguments,
                     CefRefPtr<CefSharedMemoryRegion> region, bool read_only)
      : name_(std::move(name)), arguments_(std::move(arguments)), region_(std::move(region)),
        read_only_(read_only) {}

  bool IsValid() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return arguments_ || region_;
  }
  bool IsReadOnly() override { return read_only_; }
  CefRefPtr<CefProcessMessage> Copy() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy is writable even from a read-only message; the list goes through its own Copy, while
    // a region is shared by reference since it cannot change. An emptied message copies to null.
    if (arguments_) return new ProcessMessageImpl(name_, arguments_->Copy(), nullptr, false);
    if (region_) return new ProcessMessageImpl(name_, nullptr, region_, false);
    return nullptr;
  }
  // name_ is const, so no lock is needed.
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return arguments_;
  }
  CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return region_;
  }

  // Moves the content into a new read-only message; null when there is none.
  CefRefPtr<CefProcessMessage> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!arguments_ && !region_) return nullptr;
    CefRefPtr<CefProcessMessage> taken(
        new ProcessMessageImpl(name_, std::move(arguments_), std::move(region_), true));
    arguments_ = nullptr;
    region_ = nullptr;
    return taken;
  }

 private:
  std::mutex mutex_;
  const std::string name_;
  CefRefPtr<CefListValue> arguments_;
  CefRefPtr<CefSharedMemoryRegion> region_;
  const bool read_only_;
  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

class SharedMessageBuilder : public CefSharedProcessMessageBuilder {
 public:
  // The buffer is zero-filled to size bytes; the caller writes through Memory before calling
  // Build.
  SharedMessageBuilder(std::string name, size_t size) : name_(std::move(name)), bytes_(size, 0) {}

  bool IsValid() override { return !built_; }
  size_t Size() override { return built_ ? 0 : bytes_.size(); }
  void* Memory() override { return built_ ? nullptr : bytes_.data(); }
  CefRefPtr<CefProcessMessage> Build() override {
    if (built_) return nullptr;
    built_ = true;
    // The buffer moves into the region; afterwards Size is 0, Memory is null, IsValid is false and
    // another Build returns null.
    return new ProcessMessageImpl(name_, nullptr, new MemoryRegion(std::move(bytes_)), false);
  }

 private:
  const std::string name_;
  std::vector<unsigned char> bytes_;
  bool built_ = false;
  IMPLEMENT_REFCOUNTING(SharedMessageBuilder);
};

}  // namespace

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new ProcessMessageImpl(name.ToString(), CefListValue::Create(), nullptr, false);
}

CefRefPtr<CefSharedProcessMessageBuilder> CefSharedProcessMessageBuilder::Create(
    const CefString& name, size_t byte_size) {
  // A zero size gives no builder.
  if (byte_size == 0) return nullptr;
  return new SharedMessageBuilder(name.ToString(), byte_size);
}

namespace cef_sim {

CefRefPtr<CefProcessMessage> TakeProcessMessage(CefRefPtr<CefProcessMessage> message) {
  if (!message) return nullptr;
  // The cast is unchecked, so the message must be a ProcessMessageImpl created in this file.
  return static_cast<ProcessMessageImpl*>(message.get())->Take();
}

CefRefPtr<CefProcessMessage> MakeReceivedProcessMessage(const std::string& name,
                                                        CefRefPtr<CefListValue> arguments) {
  // A null argument list is replaced by an empty one, so receivers always get a list.
  return new ProcessMessageImpl(name, arguments ? arguments : CefListValue::Create(), nullptr,
                                true);
}

CefRefPtr<CefProcessMessage> MakeReceivedSharedMemoryMessage(const std::string& name,
                                                             const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The size bytes at data are copied, so the caller's buffer may be freed afterwards.
  return new ProcessMessageImpl(
      name, nullptr, new MemoryRegion(std::vector<unsigned char>(bytes, bytes + size)), true);
}

}  // namespace cef_sim
