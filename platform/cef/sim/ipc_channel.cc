/*
 * Frames travel as a four-byte size in host byte order followed by that many bytes. Send holds a
 * lock so concurrent senders never interleave a header with another frame's body. Receive reads a
 * header, then exactly that many bytes.
 */
#include "platform/cef/sim/ipc_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/cef/cef_logging.h"

namespace cef_sim {

namespace {

// 64 MiB; Receive treats a larger size as a broken frame.
constexpr uint32_t kMaxFrame = 64u << 20;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed the stream; EINTR alone retries.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The channel owns the descriptor and closes it.
IpcChannel::~IpcChannel() { ::close(fd_); }

bool IpcChannel::Send(const std::string& frame) {
  if (frame.size() > kMaxFrame) {
    LOG(ERROR) << "Process message of " << frame.size() << " bytes is too large to send";
    return false;
  }
  uint32_t size = static_cast<uint32_t>(frame.size());
  char header[4];
  std::memcpy(header, &size, 4);
  std::lock_guard<std::mutex> lock(send_mutex_);
  return WriteAll(fd_, header, 4) && WriteAll(fd_, frame.data(), frame.size());
}

bool IpcChannel::Receive(std::string& frame) {
  char header[4];
  if (!ReadAll(fd_, header, 4)) return false;
  uint32_t size;
  std::memcpy(&size, header, 4);
  if (size > kMaxFrame) {
    LOG(ERROR) << "Broken frame of " << size << " bytes on the renderer channel";
    return false;
  }
  frame.resize(size);
  // An empty frame needs no second read.
  return size == 0 || ReadAll(fd_, frame.data(), size);
}

void IpcChannel::Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace cef_sim
