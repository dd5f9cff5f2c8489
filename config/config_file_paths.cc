/*
 * Builds the configuration file and lock file paths in the user's local application-data folder.
 * When the shell cannot give that folder, they fall back to the executable's folder.
 */
#include "config/config_file_paths.h"

#include <fstream>

#include <boost/locale/encoding_utf.hpp>

#include "common/executable_path.h"
#include "platform/win/host_path.h"
#include "platform/win/windows.h"

std::string GetLocalAppDataPath() {
  PWSTR wide_path = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &wide_path);
  std::string path;
  if (SUCCEEDED(result) && wide_path) {
    path = boost::locale::conv::utf_to_utf<char>(std::wstring(wide_path));
  }
  // Freed whether or not the call succeeded, because the shell may return a buffer even on
  // failure.
  CoTaskMemFree(wide_path);
  if (FAILED(result)) return GetExecutableDirectory();
  return path;
}

std::string GetConfigurationFilePath(bool must_exist) {
  const std::string local_path = GetLocalAppDataPath() + "\\" + kConfigurationFileName;
  if (!must_exist) return local_path;
  // Opening the file for reading serves as the existence test. The file beside the executable is
  // returned without being checked.
  std::ifstream local(win_host::ToHostPath(local_path));
  if (local.is_open()) return local_path;
  return GetExecutableDirectory() + "\\" + kConfigurationFileName;
}

std::string GetLockFilePath() { return GetLocalAppDataPath() + "\\" + kLockFileName; }
