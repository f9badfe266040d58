#include "textfile/PathLookup.h"

#include <algorithm>
#include <vector>

namespace droptune {
namespace {

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

bool equalFolded(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return foldAscii(x) == foldAscii(y);
         });
}

// Iterative match with one remembered star: linear in practice, never
// exponential however many stars a typed pattern holds.
bool matchFrom(const std::string& p, const std::string& n) {
  std::size_t i = 0, j = 0, star = std::string::npos, resume = 0;
  while (j < n.size()) {
    if (i < p.size() && p[i] == '*') {
      star = i++;
      resume = j;
    } else if (i < p.size() && (p[i] == '?' || foldAscii(p[i]) == foldAscii(n[j]))) {
      ++i;
      ++j;
    } else if (star != std::string::npos) {
      i = star + 1;
      j = ++resume;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == '*') ++i;
  return i == p.size();
}

}  // namespace

// Splits "a/b/c" into the directory "a/b/" (with its slash) and "c".
std::pair<std::string, std::string> PathLookup::splitLast(const std::string& path) const {
  std::size_t cut = path.size();
  while (cut > 0 && !files_.endsDirectory(path[cut - 1])) --cut;
  return {path.substr(0, cut), path.substr(cut)};
}

bool PathLookup::matchesWildcard(const std::string& pattern, const std::string& name) {
  if (matchFrom(pattern, name)) return true;
  // DOS treats a name without an extension as ending in "." for "X.*".
  const bool endsInDotStar = pattern.size() >= 2 && pattern.ends_with(".*");
  return endsInDotStar && name.find('.') == std::string::npos &&
         matchFrom(pattern.substr(0, pattern.size() - 2), name);
}

std::string PathLookup::resolveComponent(const std::string& directory,
                                         const std::string& component) {
  if (component.empty() || component == "." || component == "..") return component;
  if (files_.status(directory + component).error == 0) return component;
  std::vector<DirectoryEntry> entries;
  if (files_.listDirectory(directory, entries) != 0) return component;
  std::vector<std::string> matches;
  for (const auto& entry : entries) {
    if (equalFolded(entry.name, component)) matches.push_back(entry.name);
  }
  if (matches.empty()) return component;
  return *std::min_element(matches.begin(), matches.end());
}

std::string PathLookup::resolve(const std::string& path) {
  if (!foundAsSpelled_.empty() && path == foundAsSpelled_) return path;
  std::string resolved;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string::npos ? path.size() : slash;
    resolved += resolveComponent(resolved, path.substr(start, end - start));
    if (slash == std::string::npos) break;
    resolved += '/';
    start = slash + 1;
  }
  return resolved;
}

bool PathLookup::findPlainFile(const std::string& pattern) {
  // Not a structured binding: clang before 16 cannot capture one in a lambda.
  const auto split = splitLast(pattern);
  const std::string last = split.second.empty() ? "*.*" : split.second;
  const FileSystem::Search search = files_.searchPlainFile(split.first + last);
  if (search != FileSystem::Search::kByListing) return search == FileSystem::Search::kFound;
  // The usual case, a plain file that exists as spelled: every pattern
  // matches its own text, so the directory need not be listed.
  if (!split.second.empty()) {
    const FileStatus exact = files_.status(pattern);
    if (exact.error == 0 && exact.kind == EntryKind::kFile) {
      foundAsSpelled_ = pattern;
      return true;
    }
  }
  const std::string dir = resolve(split.first);
  std::vector<DirectoryEntry> entries;
  if (files_.listDirectory(dir, entries) != 0) return false;
  return std::any_of(entries.begin(), entries.end(), [&](const DirectoryEntry& e) {
    return e.kind == EntryKind::kFile && matchesWildcard(last, e.name);
  });
}

}  // namespace droptune
