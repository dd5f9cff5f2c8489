// One end of a stream socket between the browser process and a renderer process, carrying
// length-prefixed frames. Sending is thread-safe; one thread receives.
#pragma once

#include <mutex>
#include <string>

namespace cef_sim {

class IpcChannel {
 public:
  explicit IpcChannel(int fd) : fd_(fd) {}
  ~IpcChannel();
  IpcChannel(const IpcChannel&) = delete;
  IpcChannel& operator=(const IpcChannel&) = delete;

  // False when the peer is gone.
  bool Send(const std::string& frame);
  // Blocks for the next frame; false at the end of the stream or on a broken frame.
  bool Receive(std::string& frame);
  // Ends the stream in both directions; a blocked Receive returns false.
  void Shutdown();

 private:
  const int fd_;
  std::mutex send_mutex_;
};

}  // namespace cef_sim
