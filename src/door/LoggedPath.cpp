/*
 * Makes a path absolute and tidies it as text alone, without asking the file system. Windows forms
 * leave early, joined at most; "/" paths are split at each slash and put together again from the
 * parts that count.
 */
#include "door/LoggedPath.h"

#include <vector>

namespace droptune {
namespace {

bool isAbsolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         (path.size() >= 2 && path[1] == ':');
}

}  // namespace

std::string loggedPath(const std::string& path, const std::string& current) {
  // Windows forms are left as they are: only "/" paths are tidied.
  if (!path.empty() && path[0] != '/' && isAbsolute(path)) return path;
  // A current directory that does not start with "/" is taken for a Windows form, so "C:\bbs" and
  // "node1" give "C:\bbs\node1".
  if (!isAbsolute(path) && !current.empty() && current[0] != '/') {
    if (path.empty() || path == ".") return current;
    return current + (current.back() == '\\' ? "" : "\\") + path;
  }
  const std::string whole = isAbsolute(path) ? path : current + "/" + path;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // above the root is the root
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string tidied;
  for (const std::string& part : parts) tidied += "/" + part;
  // No parts left means the root itself, as for "/bbs/..".
  return tidied.empty() ? "/" : tidied;
}

}  // namespace droptune
