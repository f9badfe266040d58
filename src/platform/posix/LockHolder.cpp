#include "platform/posix/LockHolder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace droptune::posix {
namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string();
}

// "08:01:131073": the device's numbers in hexadecimal, the inode in decimal.
bool sameFile(const std::string& field, unsigned major, unsigned minor, std::uint64_t inode) {
  unsigned fileMajor = 0;
  unsigned fileMinor = 0;
  unsigned long long fileInode = 0;
  char rest = 0;
  if (std::sscanf(field.c_str(), "%x:%x:%llu%c", &fileMajor, &fileMinor, &fileInode, &rest) != 3) {
    return false;
  }
  return fileMajor == major && fileMinor == minor && fileInode == inode;
}

}  // namespace

std::string lockHolderIn(const std::string& procLocks, unsigned major, unsigned minor,
                         std::uint64_t inode, long ownPid,
                         const std::function<std::string(long)>& nameOf) {
  std::istringstream lines(procLocks);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:131073 0 EOF"; a waiter has "->".
    if (fields.size() < 6 || fields[1] == "->") continue;
    if (!sameFile(fields[5], major, minor, inode)) continue;
    char* end = nullptr;
    const long pid = std::strtol(fields[4].c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || pid <= 0 || pid == ownPid) continue;
    const std::string name = nameOf(pid);
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
  }
  return {};
}

std::string lockHolderOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  const std::string locks = contentsOf("/proc/locks");
  if (locks.empty()) return {};
  return lockHolderIn(locks, ::major(st.st_dev), ::minor(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino), static_cast<long>(::getpid()),
                      [](long pid) {
                        std::string name = contentsOf("/proc/" + std::to_string(pid) + "/comm");
                        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
                          name.pop_back();
                        }
                        return name;
                      });
}

}  // namespace droptune::posix
