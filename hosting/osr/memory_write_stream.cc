/*
 * Grows a heap buffer as bytes are written at a position that Seek can move, with one mutex
 * guarding every call. The buffer keeps one zeroed byte past its size, and GetDataSize reports the
 * current position, not the buffer size.
 */
#include "hosting/osr/memory_write_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace client {

// A negative step counts as zero. When the allocation fails the size stays 0, and the first Write
// allocates through realloc.
MemoryWriteStream::MemoryWriteStream(int64_t grow_step) : grow_step_(std::max<int64_t>(grow_step, 0)) {
  // Zero-filled: a seek past the written bytes never shows what the memory held before.
  data_ = static_cast<char*>(std::calloc(static_cast<size_t>(grow_step_) + 1, 1));
  data_size_ = data_ ? grow_step_ : 0;
}

MemoryWriteStream::~MemoryWriteStream() { std::free(data_); }

size_t MemoryWriteStream::Write(const void* ptr, size_t size, size_t n) {
  std::lock_guard<std::mutex> guard(lock_);
  // Rejects counts whose product would wrap size_t, and counts above half of int64's range,
  // returning 0 items written.
  if (size != 0 && n > std::numeric_limits<size_t>::max() / size) return 0;
  const size_t bytes = size * n;
  if (bytes > static_cast<size_t>(std::numeric_limits<int64_t>::max() / 2)) return 0;
  const auto wanted = static_cast<int64_t>(bytes);
  // The buffer also grows when a write ends exactly at the size. With a step of 10, size 10 and
  // position 5, writing 5 bytes grows it to 20.
  if (offset_ + wanted >= data_size_) {
    const int64_t new_size = data_size_ + std::max(grow_step_, wanted);
    char* grown = static_cast<char*>(std::realloc(data_, static_cast<size_t>(new_size) + 1));
    if (!grown) return 0;
    std::memset(grown + data_size_, 0, static_cast<size_t>(new_size - data_size_) + 1);
    data_ = grown;
    data_size_ = new_size;
  }
  if (bytes) std::memcpy(data_ + offset_, ptr, bytes);
  offset_ += wanted;
  return n;
}

int MemoryWriteStream::Seek(int64_t offset, int whence) {
  std::lock_guard<std::mutex> guard(lock_);
  int64_t position;
  switch (whence) {
    case 0:  // from the start
      position = offset;
      break;
    case 1:  // from the current position
      position = offset_ + offset;
      break;
    // Seeking from the end ignores the sign, so with size 20 an offset of -5 or 5 both land at 15.
    case 2: {  // from the end, by the offset's magnitude
      if (offset == std::numeric_limits<int64_t>::min()) return -1;
      const int64_t magnitude = offset < 0 ? -offset : offset;
      if (magnitude > data_size_) return -1;
      offset_ = data_size_ - magnitude;
      return 0;
    }
    default:
      return -1;
  }
  // Positions from 0 up to the size, inclusive, are accepted.
  if (position < 0 || position > data_size_) return -1;
  offset_ = position;
  return 0;
}

int64_t MemoryWriteStream::Tell() {
  std::lock_guard<std::mutex> guard(lock_);
  return offset_;
}

const void* MemoryWriteStream::GetData() {
  std::lock_guard<std::mutex> guard(lock_);
  return data_;
}

int64_t MemoryWriteStream::GetDataSize() {
  std::lock_guard<std::mutex> guard(lock_);
  return offset_;
}

}  // namespace client
