/*
 * Simulates what the engine does with a navigation response that is saved rather than shown, and
 * with a server's request for a client certificate. IsDownload decides from the
 * Content-Disposition header and CanShow's list of types. RunDownload asks the client's download
 * handler whether to allow the download and where to save it, through a BeforeDownloadCallback. It
 * then reports progress with a SimDownloadItem whose public flags it updates between handler
 * calls, and records each outcome with RecordDownload. SelectClientCertificate wraps the
 * response's certificate subjects as SimCertificates and gives the request handler a
 * SelectCallback, which records the answer and resumes the navigation through `go_on`.
 */
#include "platform/cef/sim/download_sim.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/url.hpp>

#include "platform/cef/cef_download_handler.h"
#include "platform/cef/cef_request_handler.h"
#include "platform/cef/cef_ssl_info.h"
#include "platform/cef/sim/network_log.h"

namespace cef_sim {

namespace {

// The state flags and path are public because RunDownload sets them directly between handler
// calls; handlers see them through the getters.
class SimDownloadItem : public CefDownloadItem {
 public:
  SimDownloadItem(std::string url, std::string name) : url_(std::move(url)), name_(std::move(name)) {}
  bool IsValid() override { return true; }
  bool IsInProgress() override { return in_progress; }
  bool IsComplete() override { return complete; }
  bool IsCanceled() override { return canceled; }
  CefString GetFullPath() override { return full_path; }
  CefString GetURL() override { return url_; }
  CefString GetSuggestedFileName() override { return name_; }

  bool in_progress = false;
  bool complete = false;
  bool canceled = false;
  std::string full_path;

 private:
  const std::string url_;
  const std::string name_;
  IMPLEMENT_REFCOUNTING(SimDownloadItem);
};

class BeforeDownloadCallback : public CefBeforeDownloadCallback {
 public:
  void Continue(const CefString& download_path, bool /*show_dialog*/) override {
    // The exchange makes only the first Continue count, so a repeated call cannot change the path.
    if (continued.exchange(true)) return;
    path = download_path.ToString();
  }
  std::atomic<bool> continued{false};
  std::string path;

 private:
  IMPLEMENT_REFCOUNTING(BeforeDownloadCallback);
};

class DownloadItemCallback : public CefDownloadItemCallback {
 public:
  // Pause and Resume do nothing. A Cancel only has an effect when RunDownload checks the flag,
  // right after the first progress update.
  void Cancel() override { canceled = true; }
  void Pause() override {}
  void Resume() override {}
  std::atomic<bool> canceled{false};

 private:
  IMPLEMENT_REFCOUNTING(DownloadItemCallback);
};

// Header names match case-insensitively and the first match wins. A missing header gives an empty
// string.
std::string HeaderOf(const SiteResponse& response, const std::string& name) {
  for (const auto& [header, value] : response.headers)
    if (boost::algorithm::iequals(header, name)) return value;
  return std::string();
}

std::string SuggestedName(const std::string& url, const SiteResponse& response) {
  const std::string disposition = HeaderOf(response, "Content-Disposition");
  const size_t at = disposition.find("filename=");
  if (at != std::string::npos) {
    std::string name = disposition.substr(at + 9);
    name.erase(0, name.find_first_not_of('"'));
    name = name.substr(0, name.find_first_of("\";"));
    if (!name.empty()) return std::filesystem::path(name).filename().string();
  }
  if (auto parsed = boost::urls::parse_uri(url)) {
    std::string path(parsed->path());
    std::string last = path.substr(path.find_last_of('/') + 1);
    if (!last.empty()) return last;
  }
  return "download";
}

class CertificatePrincipal : public CefX509CertPrincipal {
 public:
  explicit CertificatePrincipal(std::string name) : name_(std::move(name)) {}
  CefString GetDisplayName() override { return name_; }

 private:
  const std::string name_;
  IMPLEMENT_REFCOUNTING(CertificatePrincipal);
};

class SimCertificate : public CefX509Certificate {
 public:
  // Only the subject exists; every other getter below returns null or empty.
  explicit SimCertificate(std::string subject) : subject_(new CertificatePrincipal(subject)) {}
  CefRefPtr<CefX509CertPrincipal> GetSubject() override { return subject_; }
  // A client certificate is offered by its subject; nothing else of it is read.
  CefRefPtr<CefX509CertPrincipal> GetIssuer() override { return nullptr; }
  CefRefPtr<CefBinaryValue> GetSerialNumber() override { return nullptr; }
  CefBaseTime GetValidStart() override { return CefBaseTime(); }
  CefBaseTime GetValidExpiry() override { return CefBaseTime(); }
  CefRefPtr<CefBinaryValue> GetDEREncoded() override { return nullptr; }
  CefRefPtr<CefBinaryValue> GetPEMEncoded() override { return nullptr; }
  void GetDEREncodedIssuerChain(IssuerChainBinaryList& chain) override { chain.clear(); }
  void GetPEMEncodedIssuerChain(IssuerChainBinaryList& chain) override { chain.clear(); }

 private:
  CefRefPtr<CefX509CertPrincipal> subject_;
  IMPLEMENT_REFCOUNTING(SimCertificate);
};

class SelectCallback : public CefSelectClientCertificateCallback {
 public:
  SelectCallback(std::string url, std::function<void()> go_on)
      : url_(std::move(url)), go_on_(std::move(go_on)) {}
  // A callback released without an answer leaves its connection waiting; it is recorded so.
  ~SelectCallback() override {
    if (!answered_) RecordClientCertificateRequest({url_, false, std::string()});
  }
  void Select(CefRefPtr<CefX509Certificate> cert) override {
    // Only the first Select counts. Setting `answered_` also stops the destructor from recording
    // the request as unanswered.
    if (answered_.exchange(true)) return;
    std::string subject;
    // A null certificate is recorded as answered with an empty subject, and the navigation still
    // goes on.
    if (cert && cert->GetSubject()) subject = cert->GetSubject()->GetDisplayName().ToString();
    RecordClientCertificateRequest({url_, true, subject});
    if (go_on_) go_on_();
  }

 private:
  const std::string url_;
  std::function<void()> go_on_;
  std::atomic<bool> answered_{false};
  IMPLEMENT_REFCOUNTING(SelectCallback);
};

}  // namespace

// Types the engine shows in a tab (its own viewers for PDF, pictures and media included); an
// empty type is sniffed and shown.
bool CanShow(const std::string& mime_type) {
  // Parameters after ';' are dropped, then the type is trimmed and lowercased, so "Text/HTML;
  // charset=utf-8" becomes "text/html".
  std::string type = mime_type.substr(0, mime_type.find(';'));
  boost::algorithm::trim(type);
  boost::algorithm::to_lower(type);
  if (type.empty()) return true;
  for (const char* prefix : {"text/", "image/", "audio/", "video/"}) {
    if (boost::algorithm::starts_with(type, prefix)) return true;
  }
  for (const char* shown : {"application/xhtml+xml", "application/xml", "application/json",
                            "application/javascript", "application/pdf"}) {
    if (type == shown) return true;
  }
  return false;
}

bool IsDownload(const SiteResponse& response) {
  // The prefix match ignores case, so "Attachment; filename=x" also counts as a download.
  if (boost::algorithm::istarts_with(HeaderOf(response, "Content-Disposition"), "attachment")) {
    return true;
  }
  // A successful answer of a type it cannot show is saved, whatever its disposition.
  return response.status >= 200 && response.status < 300 && !CanShow(response.mime_type);
}

void RunDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, bool chrome_style,
                 const std::string& url, const SiteResponse& response) {
  const std::string name = SuggestedName(url, response);
  CefRefPtr<CefDownloadHandler> handler = client ? client->GetDownloadHandler() : nullptr;
  // A refused download is recorded as canceled with no path, and no other handler method is
  // called.
  if (handler && !handler->CanDownload(browser, url, "GET")) {
    RecordDownload({url, name, std::string(), false, true});
    return;
  }
  CefRefPtr<SimDownloadItem> item = new SimDownloadItem(url, name);
  CefRefPtr<BeforeDownloadCallback> before = new BeforeDownloadCallback();
  // `handled` is true only when a handler exists and OnBeforeDownload returns true; `before` may
  // have been continued either way.
  const bool handled = handler && handler->OnBeforeDownload(browser, item.get(), name, before.get());
  const std::string folder = DownloadFolder();
  std::string path;
  // A Continue with an empty path falls back to the download folder plus the suggested name. If
  // that folder is empty too, the path stays empty and the download is canceled below.
  if (before->continued) {
    path = before->path.empty() && !folder.empty()
               ? (std::filesystem::path(folder) / name).string()
               : before->path;
  } else if (!handled && chrome_style && !folder.empty()) {
    path = (std::filesystem::path(folder) / name).string();  // the default handling saves it
  }
  if (path.empty()) {
    item->canceled = true;
    RecordDownload({url, name, std::string(), false, true});
    return;
  }
  item->full_path = path;
  item->in_progress = true;
  CefRefPtr<DownloadItemCallback> updates = new DownloadItemCallback();
  // The handler sees the item in progress once before anything is written. A Cancel during this
  // call ends the download with no file created.
  if (handler) handler->OnDownloadUpdated(browser, item.get(), updates.get());
  if (updates->canceled) {
    item->in_progress = false;
    item->canceled = true;
    RecordDownload({url, name, path, false, true});
    return;
  }
  // The whole body is written in one step, replacing any file already at that path.
  std::ofstream(path, std::ios::binary) << response.body;
  item->in_progress = false;
  item->complete = true;
  // The second update reports the item complete; the same callback object is passed both times.
  if (handler) handler->OnDownloadUpdated(browser, item.get(), updates.get());
  RecordDownload({url, name, path, true, false});
}

void SelectClientCertificate(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                             const std::string& url, const SiteResponse& response,
                             std::function<void()> go_on) {
  CefX509CertificateList certificates;
  for (const std::string& subject : response.client_certificates)
    certificates.push_back(new SimCertificate(subject));
  std::string host;
  // Port 443 is the default when the URL names none. The host stays empty if the URL does not
  // parse.
  int port = 443;
  if (auto parsed = boost::urls::parse_uri(url)) {
    host = parsed->host();
    if (parsed->has_port()) port = parsed->port_number();
  }
  CefRefPtr<SelectCallback> callback = new SelectCallback(url, go_on);
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  // The second argument says the request is not from a proxy. A true return leaves the answer to
  // the handler's use of `callback`.
  if (handler &&
      handler->OnSelectClientCertificate(browser, false, host, port, certificates, callback.get())) {
    return;  // the callback answers, now or later (or never)
  }
  // The default selection takes the first certificate offered.
  callback->Select(certificates.empty() ? nullptr : certificates.front());
}

}  // namespace cef_sim
