#pragma once
// Replaces a file's content without a moment in which the file is lost or
// half-written. The new content goes to a sibling file with the original's
// permissions, owner, access control list and extended attributes, unnamed
// until commit has made it durable, named and renamed over the original in
// one step, and then the directory durable too; a symbolic link stays a link
// and its target is replaced. Every step names the file in its directory as
// held open since the file was found, and the name must still stand for the
// file held just before it is replaced or first written over. Where that cannot be done (the
// directory refuses new files, the owner cannot be kept, the file has further hard links), the file
// is rewritten in place and its original bytes, kept in memory, are put back unless commit is
// reached. Destroying an uncommitted replacement leaves the original as it was, and an interrupt
// cannot leave a temporary file behind or the file half-written.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/ErrorPlace.h"
#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "textfile/HeldFile.h"

namespace droptune {

class FileReplacement {
 public:
  FileReplacement(FileSystem& files, Interrupts& interrupts)
      : files_(files), interrupts_(interrupts) {}
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Replaces the file `held` holds (found, locked and read by the run),
  // whose handles stay the holder's. Raises the file system's refusal (75
  // for a read-only file) before anything is changed.
  void begin(const HeldFile& held);
  // The same for the file `path` names now, held by the replacement itself;
  // a file that does not exist is created.
  void begin(const std::string& path);
  // Raises what begin would raise before it changes anything, and changes
  // nothing: for a look at what a run would meet.
  void checkWritable(const HeldFile& held);
  // Adds to the new content. Nothing of it reaches the file before commit:
  // the file shows no change until the whole content is there anyway. Only
  // a new file beside the original, which nobody sees before commit, takes
  // the content in steps of 64 KiB as it grows, so a large file is not held
  // twice; a failure there is reported by commit as one write would have.
  void add(std::string_view bytes);
  // add() of each line and then of `lineEnd`, with room made for all of
  // them at once.
  void addLines(std::span<const std::string> lines, std::string_view lineEnd);
  // Writes the new content in one request and puts it in the original's
  // place. Raises on failure (61 when the disk takes fewer bytes; 70 when
  // the name no longer stands for the file held), and the original then
  // stays.
  void commit();

 private:
  bool holdByName(const std::string& path);
  void refuseUnwritable();
  void requireSameFile();
  bool beginBeside();
  bool beginNamed();
  void nameTheNewFile();
  void rewriteInPlace();
  void beginVanished();
  void beginInPlace();
  void keepOriginal();
  void holdInterrupts();
  void allowInterrupts() noexcept;
  void abandon() noexcept;
  void closeHandle() noexcept;
  void writeAhead();
  void reserve(std::size_t bytes);
  char* extend(std::size_t bytes);
  std::string_view content() const { return {content_.data(), contentSize_}; }
  void putOriginalBack() noexcept;

  FileSystem& files_;
  Interrupts& interrupts_;
  HeldFile held_;          // the file replaced
  bool ownsHeld_ = false;  // its handles are this replacement's to close
  std::string temporary_;  // the new file's name in held_'s directory
  std::string original_;
  // Not yet written: the first contentSize_ bytes of content_, which is
  // grown ahead of them so that a line is one copy and no string append.
  std::string content_;
  std::size_t contentSize_ = 0;
  std::uint64_t writtenAhead_ = 0;
  int aheadError_ = 0;  // a failure of a step, for commit to report
  ErrorPlace aheadPlace_ = ErrorPlace::kReplaceWrite;
  FileStatus status_;
  FileHandle handle_ = -1;
  bool inPlace_ = false;
  bool created_ = false;
  bool unnamed_ = false;  // the new file has no name yet
  bool touched_ = false;  // an in-place file has been written over
  bool active_ = false;
  bool holding_ = false;  // interrupts wait
};

}  // namespace droptune
