#pragma once
// Puts a new file in the place of an existing one so that the name always
// stands for one of the two: first the rename with POSIX semantics, which
// replaces a file open elsewhere (Windows 10 1709 and later, on NTFS);
// where the system or the file system refuses it, the run's own handles on
// the target are closed and one MoveFileExW with REPLACE_EXISTING and
// WRITE_THROUGH makes the replace. The old file is never moved aside, so
// there is no moment without a file under the name. Virus scanners,
// indexers and the BBS itself hold a file open for a moment, which blocks
// the move; it is tried again for up to a second before the refusal counts,
// and the old file then stays.
#include <string>

#include "platform/Interrupts.h"

namespace droptune::windows {

class ReplacingMove {
 public:
  static constexpr int kRetryMilliseconds = 1000;
  static constexpr unsigned long kRetryPauseMilliseconds = 50;

  // The calls the replace makes, so that their order can be tried on a fake.
  class Steps {
   public:
    virtual ~Steps() = default;
    virtual bool readOnly(const std::wstring& to) = 0;
    // The rename with POSIX semantics; the system error code.
    virtual unsigned long renameReplacing(const std::wstring& from, const std::wstring& to) = 0;
    // Closes every handle of this process on the file `to` names.
    virtual void closeOwnHandles(const std::wstring& to) = 0;
    // MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH); the system error code.
    virtual unsigned long moveReplacing(const std::wstring& from, const std::wstring& to) = 0;
    // Whether another handle is open on the file `to` names.
    virtual bool heldElsewhere(const std::wstring& to) = 0;
    virtual void pause(unsigned long milliseconds) = 0;
  };

  // `interrupts` waits while the replace is under way.
  ReplacingMove(Interrupts& interrupts, Steps& steps) : interrupts_(interrupts), steps_(steps) {}

  // `from` in the place of `to`; returns the system error code, 0 when done.
  // A read-only target is refused (access denied) and left as it is; a
  // target still held open elsewhere after the retries gives a sharing
  // violation.
  unsigned long replace(const std::wstring& from, const std::wstring& to);

  // The two replacing calls on the disk, for a Steps of the real host.
  static unsigned long renameOnDisk(const std::wstring& from, const std::wstring& to);
  static unsigned long moveOnDisk(const std::wstring& from, const std::wstring& to);
  static bool heldOnDisk(const std::wstring& to);
  // Whether a rename with POSIX semantics was refused as unknown to the
  // system or the file system, rather than failing.
  static bool refusedAsUnknown(unsigned long code);

 private:
  unsigned long retried(unsigned long (ReplacingMove::*attempt)(const std::wstring&,
                                                                const std::wstring&),
                        const std::wstring& from, const std::wstring& to,
                        bool (*blocked)(unsigned long));
  unsigned long renameOnce(const std::wstring& from, const std::wstring& to);
  unsigned long moveOnce(const std::wstring& from, const std::wstring& to);

  Interrupts& interrupts_;
  Steps& steps_;
};

}  // namespace droptune::windows
