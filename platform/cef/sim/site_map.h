// The simulated network: what each address answers. Tests put pages in it, or serve a folder under
// an address prefix; everything else does not resolve. Every request that leaves reads its answer from
// here, on the IO thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_types.h"

namespace cef_sim {

struct SiteResponse {
  // A network error instead of a response (ERR_NONE: a response).
  cef_errorcode_t error = ERR_NONE;
  int status = 200;
  std::string mime_type = "text/html";
  std::string body;
  std::multimap<std::string, std::string> headers;
  // The page's renderer crashes while it loads the page (before its scripts finish).
  bool crashes_renderer = false;
  // The address the site redirects to (status 302 unless set otherwise), resolved against the
  // request's address; empty: no redirect.
  std::string redirect;
  // The site's certificate fails the engine's check with this error (ERR_NONE: a valid one).
  cef_errorcode_t certificate_error = ERR_NONE;
  // With status 401: the realm of the site's Basic authentication challenge.
  std::string auth_realm;
  // The site asks for a client certificate; the subject display names of the certificates the
  // system's store offers.
  bool requests_client_certificate = false;
  std::vector<std::string> client_certificates;
};

// Answers `url` (compared without its fragment) with `response`, replacing an earlier answer.
void SetSiteResponse(const std::string& url, const SiteResponse& response);
// Answers `url` with an HTML page.
void SetSitePage(const std::string& url, const std::string& html);
// Serves the files of `folder` under `url_prefix` (e.g. "https://app.example/"): the rest of the
// address (without query and fragment) is the file's path; a folder's address (empty or ending in
// "/") answers with its "index.html". Missing files answer 404.
void ServeSiteFolder(const std::string& url_prefix, const std::string& folder);
// Forgets every page and folder.
void ClearSiteMap();

// The answer for `url`: a "data:" address decoded, else the site map's page, else a served file;
// an address nothing answers fails with ERR_NAME_NOT_RESOLVED, a malformed "data:" address with
// ERR_INVALID_URL.
SiteResponse FetchSite(const std::string& url);

// "data:" addresses: the MIME type (default "text/plain") and the decoded content, percent-decoded
// and then, with ";base64", Base64-decoded. Nothing for a malformed one.
struct DataUrl {
  std::string mime_type;
  std::string content;
};
std::optional<DataUrl> DecodeDataUrl(const std::string& url);

// The engine's text for a network error, e.g. "net::ERR_NAME_NOT_RESOLVED".
std::string NetErrorText(cef_errorcode_t error);

}  // namespace cef_sim
