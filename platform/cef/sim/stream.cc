// Stream writers over client handlers.
#include "platform/cef/cef_stream.h"

namespace {

// Adapts a client CefWriteHandler to CefStreamWriter by forwarding each call unchanged, so
// results, seeking and blocking behaviour are entirely the handler's.
class HandlerWriter : public CefStreamWriter {
 public:
  explicit HandlerWriter(CefRefPtr<CefWriteHandler> handler) : handler_(handler) {}
  size_t Write(const void* ptr, size_t size, size_t n) override {
    return handler_->Write(ptr, size, n);
  }
  int Seek(int64_t offset, int whence) override { return handler_->Seek(offset, whence); }
  int64_t Tell() override { return handler_->Tell(); }
  int Flush() override { return handler_->Flush(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  CefRefPtr<CefWriteHandler> handler_;
  IMPLEMENT_REFCOUNTING(HandlerWriter);
};

}  // namespace

// A null handler gives a null writer instead of one that would dereference null on its first call.
CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(CefRefPtr<CefWriteHandler> handler) {
  if (!handler) return nullptr;
  return new HandlerWriter(handler);
}
