// Requests and responses: plain records guarded by a lock, read-only once the engine froze them.
#include "platform/cef/sim/request_sim.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/cef/cef_logging.h"

namespace {

// Compares the UTF-8 bytes of two header names one by one through std::tolower, so "Content-Type"
// matches "content-type"; names of different byte lengths never match.
bool SameName(const CefString& a, const CefString& b) {
  const std::string& x = a.utf8();
  const std::string& y = b.utf8();
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char c, char d) {
           return std::tolower(static_cast<unsigned char>(c)) ==
                  std::tolower(static_cast<unsigned char>(d));
         });
}

using HeaderMap = std::multimap<CefString, CefString>;

// The multimap is ordered by exact spelling, so "Accept" and "accept" are separate keys; a linear
// scan with SameName finds either one. It returns the first match in map order, and an empty
// string when none matches, so a missing header and one with an empty value look the same.
CefString FindHeader(const HeaderMap& headers, const CefString& name) {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) return value;
  }
  return CefString();
}

// With overwrite false and the name present under any spelling, nothing changes. With overwrite
// true, every entry with that name is erased and one new entry is added. Example: {"X-A": "1",
// "x-a": "2"} with ("X-A", "3", true) becomes {"X-A": "3"}. When the name is absent, the pair is
// added whatever the flag.
void PutHeader(HeaderMap& headers, const CefString& name, const CefString& value, bool overwrite) {
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (!SameName(it->first, name)) continue;
    if (!overwrite) return;
    // erase hands back the next iterator, so the remaining matches are swept from here without
    // restarting the scan; the break then stops the outer loop before it steps past the end.
    it = headers.erase(it);
    while (it != headers.end()) {
      it = SameName(it->first, name) ? headers.erase(it) : std::next(it);
    }
    break;
  }
  headers.emplace(name, value);
}

// Mutable fields sit behind mutex_. Type, transition and identifier are const and set at
// construction, so their getters take no lock.
class RequestImpl : public CefRequest {
 public:
  RequestImpl(std::string url, std::string method, cef_resource_type_t type,
              cef_transition_type_t transition, uint64_t identifier)
      : url_(std::move(url)), method_(std::move(method)), type_(type), transition_(transition),
        identifier_(identifier) {}

  // Reads the atomic flag without the mutex; after Freeze this stays true.
  bool IsReadOnly() override { return read_only_; }
  CefString GetURL() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
  }
  void SetURL(const CefString& url) override {
    // A frozen request keeps its old value; the refused change only leaves a WARNING line.
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = url.ToString();
  }
  CefString GetMethod() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return method_;
  }
  void SetMethod(const CefString& method) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    method_ = method.ToString();
  }
  void GetHeaderMap(HeaderMap& header_map) override {
    std::lock_guard<std::mutex> lock(mutex_);
    header_map = headers_;
  }
  void SetHeaderMap(const HeaderMap& header_map) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    headers_ = header_map;
  }
  CefString GetHeaderByName(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindHeader(headers_, name);
  }
  void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    PutHeader(headers_, name, value, overwrite);
  }
  cef_resource_type_t GetResourceType() override { return type_; }
  cef_transition_type_t GetTransitionType() override { return transition_; }
  uint64_t GetIdentifier() override { return identifier_; }
  CefRefPtr<CefPostData> GetPostData() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return post_data_;
  }
  void SetPostData(CefRefPtr<CefPostData> post_data) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    post_data_ = post_data;
  }

  // One-way: no code here clears the flag, so a frozen request stays read-only.
  void Freeze() { read_only_ = true; }

 private:
  bool Writable() {
    if (!read_only_) return true;
    LOG(WARNING) << "A read-only request cannot be changed";
    return false;
  }

  std::mutex mutex_;
  std::atomic<bool> read_only_{false};
  std::string url_;
  std::string method_;
  HeaderMap headers_;
  CefRefPtr<CefPostData> post_data_;
  const cef_resource_type_t type_;
  const cef_transition_type_t transition_;
  const uint64_t identifier_;
  IMPLEMENT_REFCOUNTING(RequestImpl);
};

// Starts as ERR_NONE, status 0 and empty strings; the setters fill it in until SetReadOnly freezes
// it.
class ResponseImpl : public CefResponse {
 public:
  bool IsReadOnly() override { return read_only_; }
  cef_errorcode_t GetError() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  void SetError(cef_errorcode_t error) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
  }
  int GetStatus() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }
  void SetStatus(int status) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
  }
  CefString GetStatusText() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_text_;
  }
  void SetStatusText(const CefString& status_text) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    status_text_ = status_text.ToString();
  }
  CefString GetMimeType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return mime_type_;
  }
  void SetMimeType(const CefString& mime_type) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    mime_type_ = mime_type.ToString();
  }
  CefString GetHeaderByName(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindHeader(headers_, name);
  }
  void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) override {
    if (!Writable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    PutHeader(headers_, name, value, overwrite);
  }
  void GetHeaderMap(HeaderMap& header_map) override {
    std::lock_guard<std::mutex> lock(mutex_);
    header_map = headers_;
  }
  CefString GetURL() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
  }

  void Freeze() { read_only_ = true; }

 private:
  bool Writable() {
    if (!read_only_) return true;
    LOG(WARNING) << "A read-only response cannot be changed";
    return false;
  }

  std::mutex mutex_;
  std::atomic<bool> read_only_{false};
  cef_errorcode_t error_ = ERR_NONE;
  int status_ = 0;
  std::string status_text_;
  std::string mime_type_;
  std::string url_;
  HeaderMap headers_;
  IMPLEMENT_REFCOUNTING(ResponseImpl);
};

class PostDataElementImpl : public CefPostDataElement {
 public:
  bool IsReadOnly() override { return false; }
  // A null buffer stores an empty element whatever size is passed, since the size is forced to 0
  // before the copy.
  void SetToBytes(size_t size, const void* bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bytes) size = 0;
    bytes_.assign(static_cast<const char*>(bytes), size);
  }
  size_t GetBytesCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }
  // Copies at most `size` bytes and returns the count copied. Example: with 10 stored bytes,
  // GetBytes(4, buf) copies and returns 4, and GetBytes(16, buf) returns 10. A null buffer returns
  // 0 and copies nothing.
  size_t GetBytes(size_t size, void* bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = std::min(size, bytes_.size());
    if (bytes && count) std::memcpy(bytes, bytes_.data(), count);
    return bytes ? count : 0;
  }

 private:
  std::mutex mutex_;
  std::string bytes_;
  IMPLEMENT_REFCOUNTING(PostDataElementImpl);
};

class PostDataImpl : public CefPostData {
 public:
  bool IsReadOnly() override { return false; }
  size_t GetElementCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return elements_.size();
  }
  void GetElements(ElementVector& elements) override {
    std::lock_guard<std::mutex> lock(mutex_);
    elements = elements_;
  }
  // A null element is refused with false and the list is unchanged; elements can only be appended.
  bool AddElement(CefRefPtr<CefPostDataElement> element) override {
    if (!element) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    elements_.push_back(element);
    return true;
  }

 private:
  std::mutex mutex_;
  ElementVector elements_;
  IMPLEMENT_REFCOUNTING(PostDataImpl);
};

}  // namespace

CefRefPtr<CefPostDataElement> CefPostDataElement::Create() { return new PostDataElementImpl; }

CefRefPtr<CefPostData> CefPostData::Create() { return new PostDataImpl; }

CefRefPtr<CefRequest> CefRequest::Create() {
  // A default request: empty address, GET, sub-resource type, explicit transition and identifier
  // 0.
  return new RequestImpl("", "GET", RT_SUB_RESOURCE, TT_EXPLICIT, 0);
}

CefRefPtr<CefResponse> CefResponse::Create() { return new ResponseImpl; }

namespace cef_sim {

// The identifier comes from the caller, so requests made here are numbered only as the caller
// numbers them.
CefRefPtr<CefRequest> MakeRequest(const std::string& url, const std::string& method,
                                  cef_resource_type_t resource_type,
                                  cef_transition_type_t transition_type, uint64_t identifier) {
  return new RequestImpl(url, method, resource_type, transition_type, identifier);
}

void SetReadOnly(CefRefPtr<CefRequest> request) {
  // static_cast assumes the request came from CefRequest::Create or MakeRequest in this file; pass
  // only those. A null pointer does nothing.
  if (request) static_cast<RequestImpl*>(request.get())->Freeze();
}

void SetReadOnly(CefRefPtr<CefResponse> response) {
  if (response) static_cast<ResponseImpl*>(response.get())->Freeze();
}

}  // namespace cef_sim
