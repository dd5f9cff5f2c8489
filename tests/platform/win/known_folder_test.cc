/*
 * Tests the simulated shell folder calls, which return Windows paths on simulated drives and, when
 * asked to create, make the matching directory under the fixture's disk_root_, where the drive
 * letter becomes the first directory. Strings from SHGetKnownFolderPath are task memory, counted
 * by win_sim::OutstandingTaskMemory until CoTaskMemFree releases them. win_sim setters pick
 * another path or inject a failure, and win_host::ToHostPath is checked case by case.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/host_path.h"
#include "platform/win/windows.h"
#include "tests/support/win_sim_fixture.h"

namespace {

using KnownFolderTest = WinSimTest;

TEST_F(KnownFolderTest, LocalAppDataIsCreatedOnDemandUnderTheDiskRoot) {
  std::filesystem::path host = disk_root_ / "C" / "Users" / "student" / "AppData" / "Local";
  // The disk root starts empty, so a directory seen afterwards can only have come from
  // KF_FLAG_CREATE.
  ASSERT_FALSE(std::filesystem::exists(host));

  PWSTR path = nullptr;
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path), S_OK);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::wstring(path), L"C:\\Users\\student\\AppData\\Local");
  EXPECT_TRUE(std::filesystem::is_directory(host));
  // The returned string is the one open task-memory block; freeing it brings the count back to
  // zero.
  EXPECT_EQ(win_sim::OutstandingTaskMemory(), 1);
  CoTaskMemFree(path);
  EXPECT_EQ(win_sim::OutstandingTaskMemory(), 0);
}

TEST_F(KnownFolderTest, MissingFolderWithoutCreateFlagFails) {
  // Starts non-null so the check below proves that a failed call writes nullptr into the out
  // parameter.
  PWSTR path = reinterpret_cast<PWSTR>(this);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(path, nullptr);

  std::filesystem::create_directories(win_sim::HostPath(L"C:\\Users\\student\\AppData\\Local"));
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path), S_OK);
  CoTaskMemFree(path);
}

TEST_F(KnownFolderTest, ChosenPathAndInjectedFailure) {
  win_sim::SetLocalAppDataPath(L"D:\\Profiles\\Ana María\\Local");
  PWSTR path = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path), S_OK);
  EXPECT_EQ(std::wstring(path), L"D:\\Profiles\\Ana María\\Local");
  // The path's drive letter D becomes the first host directory, and the space and non-ASCII
  // characters are kept as they are.
  EXPECT_TRUE(std::filesystem::is_directory(disk_root_ / "D" / "Profiles" / "Ana María" / "Local"));
  CoTaskMemFree(path);

  win_sim::SetKnownFolderFailure(E_FAIL);
  // An injected failure wins even with KF_FLAG_CREATE, clears the out pointer and leaves no task
  // memory allocated.
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(win_sim::OutstandingTaskMemory(), 0);

  win_sim::Reset();
  // After Reset the disk root is set again, so the default path below maps under this fixture's
  // directory.
  win_sim::SetDiskRoot(disk_root_);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path), S_OK);
  EXPECT_EQ(std::wstring(path), L"C:\\Users\\student\\AppData\\Local");
  CoTaskMemFree(path);
}

TEST_F(KnownFolderTest, UnknownFolderIsRefused) {
  const KNOWNFOLDERID other = {0x12345678, 0x1, 0x2, {0, 1, 2, 3, 4, 5, 6, 7}};
  PWSTR path = nullptr;
  // A folder id the simulation does not handle gives E_INVALIDARG and leaves path null.
  EXPECT_EQ(SHGetKnownFolderPath(other, KF_FLAG_CREATE, nullptr, &path), E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
}

TEST_F(KnownFolderTest, FilesWrittenThroughTheHostPathAreWhereTheWindowsPathSays) {
  // The system joins the folder with either separator; both reach the same host file.
  std::string folder = "C:\\Users\\student\\AppData\\Local";
  std::filesystem::create_directories(win_host::ToHostPath(folder));
  { std::ofstream(win_host::ToHostPath(folder + "/oc.lock")) << "x"; }
  EXPECT_TRUE(std::filesystem::exists(win_host::ToHostPath(folder + "\\oc.lock")));
  EXPECT_TRUE(std::filesystem::exists(disk_root_ / "C/Users/student/AppData/Local/oc.lock"));
}

TEST_F(KnownFolderTest, FolderPathByCsidl) {
  WCHAR path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr,
                             SHGFP_TYPE_CURRENT, path),
            S_OK);
  EXPECT_EQ(std::wstring(path), L"C:\\Users\\student\\Documents");
  EXPECT_TRUE(std::filesystem::is_directory(disk_root_ / "C/Users/student/Documents"));
  // A CSIDL value that is not handled is refused with E_INVALIDARG rather than a not-found error.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x0026, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
}

// One ToHostPath case where exactly one of under_root and host is set: the expected result is
// disk_root_ joined with under_root, or else host as written.
struct HostPathCase {
  const char* windows;
  const char* under_root;  // nullptr: not on a simulated drive
  const char* host;
};

TEST_F(KnownFolderTest, HostPathMapping) {
  const HostPathCase cases[] = {
      {"C:\\Program Files\\Orvel\\OrvelCorvane.exe", "C/Program Files/Orvel/OrvelCorvane.exe",
       nullptr},
      {"c:/x/y", "C/x/y", nullptr},
      {"C:\\Users\\s\\AppData\\Local/oc.lock", "C/Users/s/AppData/Local/oc.lock", nullptr},
      {"\\\\?\\D:\\long\\path", "D/long/path", nullptr},
      {"\\\\server\\share\\f.txt", "UNC/server/share/f.txt", nullptr},
      {"C:", "C", nullptr},
      {"/tmp/a\\b", nullptr, "/tmp/a/b"},
      {"rel\\dir\\file", nullptr, "rel/dir/file"},
  };
  for (const auto& c : cases) {
    // For example, "c:/x/y" expects disk_root_/C/x/y, while "rel\dir\file" expects rel/dir/file
    // with its backslashes turned into slashes.
    std::string expected = c.under_root ? (disk_root_ / c.under_root).string() : c.host;
    EXPECT_EQ(win_host::ToHostPath(std::string(c.windows)), expected) << c.windows;
  }
  EXPECT_EQ(win_host::ToHostPath(std::wstring(L"C:\\Prüfung")), (disk_root_ / "C/Prüfung").string());
}

}  // namespace
