#pragma once
// Name lookup above the file-system primitives, so it behaves the same on
// the disk and on the in-memory fake. "/" separates directories. A component
// that does not exist as spelled matches a directory entry that differs only
// in the case of a-z/A-Z; the first such entry in byte order is used.
#include <string>
#include <utility>

#include "platform/FileSystem.h"

namespace droptune {

class PathLookup {
 public:
  explicit PathLookup(FileSystem& files) : files_(files) {}

  // The path as it exists on the file system, or as spelled where no
  // component matches. A path this lookup's findPlainFile found as spelled
  // is taken as it stands.
  std::string resolve(const std::string& path);
  // Whether a plain file matches `pattern`, whose last component may hold
  // "*" and "?". A pattern ending in "/" asks for "*.*" in that directory.
  // A failing search finds nothing. A host with a search of its own answers
  // with its own wildcards.
  bool findPlainFile(const std::string& pattern);

  // DOS-style match, case folded: "*" any run, "?" one byte, and a final
  // ".*" also matches a name without a dot (so "*.*" matches every name).
  static bool matchesWildcard(const std::string& pattern, const std::string& name);

 private:
  std::string resolveComponent(const std::string& directory, const std::string& component);
  std::pair<std::string, std::string> splitLast(const std::string& path) const;

  FileSystem& files_;
  std::string foundAsSpelled_;  // the last plain file findPlainFile found so
};

}  // namespace droptune
