#include "app/simulated_disk.h"

#include <boost/locale/encoding_utf.hpp>

#include <cstdlib>
#include <system_error>

#include "app/run_timeline.h"
#include "platform/win/sim/win_sim.h"

namespace bootstrap {

namespace {

constexpr wchar_t kInstallFolder[] = L"C:\\Program Files\\Orvel";

}  // namespace

std::filesystem::path SetUpDisk(const std::string& executable, const std::string& library) {
  std::filesystem::path disk;
  if (const char* root = Env("ORVEL_DISK_ROOT")) {
    disk = root;
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-run-XXXXXX").string();
    if (mkdtemp(pattern.data())) disk = pattern;
    setenv("ORVEL_DISK_ROOT", disk.c_str(), 1);  // the renderers share it
  }
  std::error_code ignored;
  std::filesystem::create_directories(disk, ignored);
  win_sim::SetDiskRoot(disk);

  // The installation folder on the simulated disk holds what lies beside this executable: the
  // engine library, the application library and the bundled configuration.
  // ORVEL_INSTALL_FOLDER (a Windows path in UTF-8) installs the program elsewhere.
  std::wstring install_folder = kInstallFolder;
  if (const char* folder = Env("ORVEL_INSTALL_FOLDER"))
    install_folder = boost::locale::conv::utf_to_utf<wchar_t>(std::string(folder));
  win_sim::SetExecutablePath(install_folder + L"\\OrvelCorvane.exe");
  const std::filesystem::path installed = win_sim::HostPath(install_folder);
  std::filesystem::create_directories(installed, ignored);
  const std::filesystem::path here = std::filesystem::path(executable).parent_path();
  for (const char* name : {"libcef.dll", "OrvelConfiguration.json"}) {
    std::filesystem::remove(installed / name, ignored);
    if (std::filesystem::exists(here / name)) {
      std::filesystem::create_symlink(here / name, installed / name, ignored);
    }
  }
  std::filesystem::remove(installed / "OrvelCorvane.dll", ignored);
  std::filesystem::create_symlink(library, installed / "OrvelCorvane.dll", ignored);
  return disk;
}

}  // namespace bootstrap
