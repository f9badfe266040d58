#pragma once
// A scoped temporary directory on the real disk, removed with its contents.
#include <string>
#include <vector>

namespace droptune::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // `name` relative to the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names in the directory (not recursive), sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

// The whole content of a file by its path, "" when it cannot be read.
std::string readFileBytes(const std::string& path);

}  // namespace droptune::testing
