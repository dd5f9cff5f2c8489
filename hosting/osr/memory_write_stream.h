// An in-memory write handler for the contents of a file dragged out of the page.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/cef/cef_stream.h"

namespace client {

class MemoryWriteStream : public CefWriteHandler {
 public:
  // The buffer starts with `grow_step` bytes and grows by at least that much.
  explicit MemoryWriteStream(int64_t grow_step);
  ~MemoryWriteStream() override;

  // CefWriteHandler
  size_t Write(const void* ptr, size_t size, size_t n) override;
  int Seek(int64_t offset, int whence) override;
  int64_t Tell() override;
  int Flush() override { return 0; }
  bool MayBlock() override { return false; }

  // The bytes written so far (up to the current position). Valid until the next write.
  const void* GetData();
  int64_t GetDataSize();

 private:
  std::mutex lock_;
  const int64_t grow_step_;
  char* data_ = nullptr;
  int64_t data_size_ = 0;  // capacity of `data_`
  int64_t offset_ = 0;     // the current position

  IMPLEMENT_REFCOUNTING(MemoryWriteStream);
};

}  // namespace client
