/*
 * Turns UTF-8 path text into file-system paths, takes the text after a path's last dot, and reads
 * a whole file in 64 KiB chunks with an optional size cap. The reader refuses to run on the
 * engine's UI and IO threads.
 */
#include "shell/file_util.h"

#include <algorithm>
#include <boost/filesystem/fstream.hpp>
#include <boost/locale/encoding_utf.hpp>
#include <vector>

#include "platform/cef/cef_task.h"
#include "platform/win/host_path.h"

namespace client {

boost::filesystem::path PathFromUtf8(const std::string& utf8) {
#if defined(_WIN32)
  // On Windows the UTF-8 text becomes wide characters, so non-ASCII folder names survive.
  return boost::filesystem::path(boost::locale::conv::utf_to_utf<wchar_t>(utf8));
#else
  // Windows paths map onto the host's folders; host paths are UTF-8 bytes already.
  return boost::filesystem::path(win_host::ToHostPath(utf8));
#endif
}

std::string FileExtensionOf(const std::string& path) {
  // The last dot anywhere in the string counts, so "dir.v2/file" gives "v2/file".
  const auto dot = path.rfind('.');
  if (dot == std::string::npos)
    return std::string();
  return path.substr(dot + 1);
}

bool ReadWholeFile(const std::string& path, std::string* contents, size_t max_size) {
  if (CefCurrentlyOn(TID_UI) || CefCurrentlyOn(TID_IO))
    return false;
  if (contents)
    contents->clear();

  boost::filesystem::ifstream file(PathFromUtf8(path), std::ios::in | std::ios::binary);
  if (!file.is_open())
    return false;

  constexpr size_t kChunkSize = 1 << 16;
  std::vector<char> buffer(kChunkSize);
  size_t total = 0;
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto read = static_cast<size_t>(file.gcount());
    if (read == 0)
      break;
    // room is how many bytes still fit under max_size. For example, max_size 100 and a first chunk
    // of 65536 bytes append 100 bytes; total then passes 100 and the read returns false.
    const size_t room = max_size - std::min(total, max_size);
    if (contents)
      contents->append(buffer.data(), std::min(read, room));
    total += read;
    if (total > max_size)
      return false;
  }
  // Reaching end of file sets the eof and fail flags but not bad, so a complete read returns true.
  return !file.bad();
}

}  // namespace client
