/*
 * Owns one directory path and removes the whole tree on destruction, unless Take gave it up or
 * Delete already removed it. Each of CreateUniqueTempDir, CreateUniqueTempDirUnderPath and Set
 * succeeds only while no path is held, so an object holds at most one directory; Delete and Take
 * clear the path again.
 */
#include "platform/cef/cef_scoped_temp_dir.h"

#include <boost/filesystem.hpp>

#include "platform/cef/cef_logging.h"

namespace fs = boost::filesystem;

namespace {

// Creates a new folder under `base`, named as the engine names them ("scoped_dir" and random
// characters); empty on failure.
std::string CreateUniqueUnder(const fs::path& base) {
  boost::system::error_code ec;
  // Up to 16 names are tried, each % becoming a random hex digit; create_directory returns false
  // without error when the name exists, which leads to another try, while any error ends the loop.
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path candidate = base / fs::unique_path("scoped_dir%%%%%%%%%%%%", ec);
    if (ec) break;
    if (fs::create_directory(candidate, ec)) return candidate.string();
    if (ec) break;
  }
  LOG(ERROR) << "CefScopedTempDir: cannot create a folder under " << base.string()
             << (ec ? ": " + ec.message() : std::string());
  return std::string();
}

}  // namespace

CefScopedTempDir::~CefScopedTempDir() {
  if (!path_.empty()) Delete();
}

bool CefScopedTempDir::CreateUniqueTempDir() {
  if (!path_.empty()) return false;
  boost::system::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    LOG(ERROR) << "CefScopedTempDir: no temporary folder: " << ec.message();
    return false;
  }
  path_ = CreateUniqueUnder(base);
  return !path_.empty();
}

bool CefScopedTempDir::CreateUniqueTempDirUnderPath(const CefString& base_path) {
  // Missing parents of base_path are created before the unique folder.
  if (!path_.empty() || base_path.empty()) return false;
  boost::system::error_code ec;
  fs::path base(base_path.ToString());
  fs::create_directories(base, ec);
  if (ec) {
    LOG(ERROR) << "CefScopedTempDir: cannot create " << base.string() << ": " << ec.message();
    return false;
  }
  path_ = CreateUniqueUnder(base);
  return !path_.empty();
}

bool CefScopedTempDir::Set(const CefString& path) {
  if (!path_.empty() || path.empty()) return false;
  boost::system::error_code ec;
  fs::path p(path.ToString());
  // An existing directory is adopted as is and is deleted with all its contents on destruction.
  if (!fs::is_directory(p, ec)) fs::create_directories(p, ec);
  if (ec || !fs::is_directory(p, ec)) {
    LOG(ERROR) << "CefScopedTempDir: cannot use " << p.string();
    return false;
  }
  path_ = p.string();
  return true;
}

bool CefScopedTempDir::Delete() {
  if (path_.empty()) return false;
  boost::system::error_code ec;
  fs::remove_all(fs::path(path_.ToString()), ec);
  if (ec) {
    LOG(ERROR) << "CefScopedTempDir: cannot delete " << path_ << ": " << ec.message();
    // On failure the path is kept, so the destructor tries again.
    return false;
  }
  path_.clear();
  return true;
}

// Ownership passes to the caller and the directory stays on disk.
CefString CefScopedTempDir::Take() {
  CefString path = path_;
  path_.clear();
  return path;
}

bool CefScopedTempDir::IsValid() const {
  boost::system::error_code ec;
  // Also false when the directory was removed from outside.
  return !path_.empty() && fs::is_directory(fs::path(path_.ToString()), ec);
}
