#pragma once
// The copies droptune-door keeps of each run in a directory the sysop
// names, for whoever maintains the door or its emulator: per run STEM.bbs
// (the bytes the BBS wrote), STEM.door (the bytes the door was started on)
// and STEM.back (what the BBS got back), where STEM is the time, a count of
// the runs in that second and the node: "20261222T063000+0000-01-node3". Each copy is readable by
// its owner only (line 14 is the caller's password), and may have line 14 blanked. A copy that
// cannot be made never stops the run: it leaves a warning.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace droptune {

class FileSystem;

class SavedRuns {
 public:
  static constexpr int kDefaultKeep = 20;

  struct Settings {
    std::string directory;  // ends in the host's separator, or is ""
    int keep = kDefaultKeep;
    bool mask = false;
  };

  SavedRuns(FileSystem& files, Settings settings);

  // Names this run's copies after `time` (as "2026-12-22T06:30:00+0000")
  // and `node` (line 4 as the BBS wrote it; anything but letters and
  // digits left out).
  void begin(std::string_view time, std::string_view node);
  // Goes on with the run `stem` names (as stem() gave it), after the door.
  void resume(std::string stem) { stem_ = std::move(stem); }
  const std::string& stem() const { return stem_; }
  // Saves `bytes` as STEM.`extension`; never raises.
  void save(std::string_view extension, std::string_view bytes);
  // Removes every copy of the runs older than the last `keep`.
  void prune();

  // The copies made, in order, as paths.
  const std::vector<std::string>& saved() const { return saved_; }
  // Why a copy was not made or an old one not removed.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The bytes of a file, at most `limit`; the error number, 0 when read.
  static int readBytes(FileSystem& files, const std::string& path, std::string& bytes,
                       std::size_t limit = std::size_t{1} << 22);
  // `bytes` with line 14 emptied, its line end kept.
  static std::string withoutPassword(std::string_view bytes);

 private:
  int write(const std::string& path, std::string_view bytes);
  void warn(const std::string& what, int error);

  FileSystem& files_;
  Settings settings_;
  std::string stem_;
  std::vector<std::string> saved_;
  std::vector<std::string> warnings_;
};

}  // namespace droptune
