#include "services/datafiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "services/files.h"

namespace tk {

namespace {

// The installed copy of name when the folder holds one as a plain file, else empty.
std::string InstalledCopy(std::string_view name, const std::string& installedFolder) {
  if (installedFolder.empty()) return {};
  std::string installed = installedFolder + "/" + std::string(name);
  struct stat st;
  if (::stat(installed.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return installed;
  return {};
}

}  // namespace

std::string DataFilePath(std::string_view name, const std::string& installedFolder) {
  if (FileExists(name)) return std::string(name);
  std::string installed = InstalledCopy(name, installedFolder);
  return installed.empty() ? std::string(name) : installed;
}

// The installed folder is only looked for when the current folder has no copy of its own.
std::string DataFilePath(std::string_view name) {
  if (FileExists(name)) return std::string(name);
  std::string installed = InstalledCopy(name, InstalledDataFolder());
  return installed.empty() ? std::string(name) : installed;
}

bool DataFileFound(std::string_view name) {
  return FileExists(name) || !InstalledCopy(name, InstalledDataFolder()).empty();
}

InFile OpenDataFile(std::string_view name, int location) {
  const Resolution here = ResolveFile(name);
  if (FileExists(here)) return InFile(name, here, location);
  const std::string installed = InstalledCopy(name, InstalledDataFolder());
  if (!installed.empty()) return InFile(installed, location);
  return InFile(name, here, location);
}

namespace {
bool& BuildTreeData() {
  static bool allowed = false;
  return allowed;
}
}  // namespace

void AllowBuildTreeData() { BuildTreeData() = true; }

const std::string& ProgramFolder() {
  // /proc/self/exe names the program itself, links followed.
  static const std::string folder = [] {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return std::string();
    return exe.substr(0, slash);
  }();
  return folder;
}

const std::string& InstalledDataFolder() {
  // Found from the executable rather than fixed at build time: the Debian package, a
  // `cmake --install --prefix` anywhere and an unpacked copy all keep bin/ and share/ side by
  // side.
  static const std::string folder = [] {
    const std::string& exeFolder = ProgramFolder();
    if (exeFolder.empty()) return std::string();
    // A program in its build tree (CMake's cache beside it) reads the data files built there,
    // so build/tesserak works in a bulletin folder before anything is installed.
    struct stat st;
    if (BuildTreeData() && ::stat((exeFolder + "/CMakeCache.txt").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::stat((exeFolder + "/data").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return exeFolder + "/data";
    return exeFolder + "/../share/tesserak";
  }();
  return folder;
}

}  // namespace tk
