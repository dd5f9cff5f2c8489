// Streams the engine writes into: a writer over a handler the client implements.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cef/cef_base.h"

// Called on whatever thread writes (MayBlock tells the engine whether that may block).
class CefWriteHandler : public virtual CefBaseRefCounted {
 public:
  // Writes `n` items of `size` bytes; the number of items written.
  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  // `whence`: 0 from the start, 1 from the current position, 2 from the end. 0 on success.
  virtual int Seek(int64_t offset, int whence) = 0;
  virtual int64_t Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

class CefStreamWriter : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefStreamWriter> CreateForHandler(CefRefPtr<CefWriteHandler> handler);

  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64_t offset, int whence) = 0;
  virtual int64_t Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};
