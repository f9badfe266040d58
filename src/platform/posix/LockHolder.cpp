#include "platform/posix/LockHolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace droptune::posix {
namespace {

// Read with plain calls: the C++ streams would bring their locale machinery
// into every run's image (some 700 KB, and a third of a run's memory).
std::string contentsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// A whole field as a number in `base`; false for anything else.
template <typename Number>
bool numberOf(std::string_view field, Number& value, int base = 10) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  return error == std::errc() && end == field.data() + field.size();
}

// "08:01:131073": the device's numbers in hexadecimal, the inode in decimal.
bool sameFile(std::string_view field, unsigned major, unsigned minor, std::uint64_t inode) {
  const auto first = field.find(':');
  const auto second = first == std::string_view::npos ? first : field.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned fileMajor = 0;
  unsigned fileMinor = 0;
  std::uint64_t fileInode = 0;
  return numberOf(field.substr(0, first), fileMajor, 16) &&
         numberOf(field.substr(first + 1, second - first - 1), fileMinor, 16) &&
         numberOf(field.substr(second + 1), fileInode) && fileMajor == major &&
         fileMinor == minor && fileInode == inode;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const auto start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const auto end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

std::string lockHolderIn(const std::string& procLocks, unsigned major, unsigned minor,
                         std::uint64_t inode, long ownPid,
                         const std::function<std::string(long)>& nameOf) {
  const std::string_view all(procLocks);
  for (std::size_t at = 0; at < all.size();) {
    const auto end = std::min(all.find('\n', at), all.size());
    const std::vector<std::string_view> fields = wordsOf(all.substr(at, end - at));
    at = end + 1;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:131073 0 EOF"; a waiter has "->".
    if (fields.size() < 6 || fields[1] == "->") continue;
    if (!sameFile(fields[5], major, minor, inode)) continue;
    long pid = 0;
    if (!numberOf(fields[4], pid) || pid <= 0 || pid == ownPid) continue;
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
