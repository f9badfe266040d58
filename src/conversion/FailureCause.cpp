#include "conversion/FailureCause.h"

#include "base/ErrorNumber.h"
#include "textfile/FileLock.h"

namespace droptune {
namespace {

// The groups of places: the reader's run from 10 to 29, the screen's from 80
// to 89.
bool inRange(ErrorPlace place, int first, int last) {
  const int number = static_cast<int>(place);
  return number >= first && number <= last;
}

bool isScreenPlace(ErrorPlace place) { return inRange(place, 80, 89); }

bool isReadingPlace(ErrorPlace place) { return inRange(place, 10, 29); }

// The line-number text as the sysop typed it, without the blanks before it.
std::string lineNumberOf(const RunError& failure) {
  const Line& text = failure.ruleLineNumber();
  const auto first = text.find_first_not_of(" \t\n");
  return first == Line::npos ? text : text.substr(first);
}

std::string accessDenied(ErrorPlace place) {
  if (place == ErrorPlace::kReplaceReadOnly) return "the file is read-only";
  if (isReadingPlace(place)) return "permission denied, or not a plain file";
  return "permission denied: the file or its directory cannot be written";
}

// A lock is no write protection: the sysop needs to know it is one, and
// whose, to find the program that keeps the file.
std::string lockedElsewhere(const RunError& failure) {
  std::string text = "locked by another program for more than " +
                     std::to_string(FileLock::kWaitSeconds) + " seconds";
  if (!failure.detail().empty()) text += " (held by " + failure.detail() + ")";
  return text;
}

std::string whatWentWrong(const RunError& failure) {
  const ErrorPlace place = failure.place();
  switch (failure.number()) {
    case error::kBadArgument:
      return isScreenPlace(place) ? "the terminal is smaller than 36 columns by 19 rows"
                                  : "a value out of range";
    case error::kOverflow:
      return "line number " + lineNumberOf(failure) + " is out of range for a line number";
    case error::kBadIndex:
      return "line number " + lineNumberOf(failure) +
             " is not a line of the drop file (0 to 52 are allowed)";
    case error::kOutOfMemory:
    case error::kOutOfStringSpace:
      return "out of memory";
    case error::kLineTooLong:
      return "a line is longer than 32,750 bytes";
    case error::kOutOfPaper:
      return "the printer is out of paper";
    case error::kBadHandle:
      return "the file system refused the request as invalid";
    case error::kNotOpen:
      return "a file was used while not open (a fault in droptune)";
    case error::kFileNotFound:
      return "no such file";
    case error::kBadFileMode:
      return "names the console device, which cannot be read";
    case error::kDeviceIo:
      return "the device failed";
    case error::kFileExists:
      return "the name stands for another file, which is not overwritten";
    case error::kDiskFull:
      return "the disk is full (or a quota or file size limit was reached)";
    case error::kInputPastEnd:
      if (place == ErrorPlace::kTableNoAnchor) {
        return "fewer than 25 lines and no date on lines 23 to 27";
      }
      return "read past the end of the file";
    case error::kBadFileName:
      if (place == ErrorPlace::kRunTailNotCp437) {
        return "the path holds a character outside code page 437, which droptune cannot name";
      }
      return "a file name may not hold \"*\" or \"?\"";
    case error::kTooManyFiles:
      return "too many open files";
    case error::kDeviceUnavailable:
      return "no such device";
    case error::kWriteProtected:
      if (place == ErrorPlace::kLockWait) return lockedElsewhere(failure);
      if (place == ErrorPlace::kReaderChanged) {
        return "the file changed at every reading (another program writes it without the lock); "
               "nothing was written";
      }
      if (place == ErrorPlace::kReplaceNameChanged) {
        return "the name was given to another file (or removed) while droptune ran; nothing was "
               "written";
      }
      return "the file or its file system is write-protected or locked";
    case error::kDiskNotReady:
      return "the drive is not ready";
    case error::kMediaError:
      return "an input/output error on the device";
    case error::kAcrossDevices:
      return "the new file could not be moved onto another device";
    case error::kAccessDenied:
      return accessDenied(place);
    case error::kPathNotFound:
      return "a directory on the path does not exist";
    default:
      return "error " + std::to_string(failure.number());
  }
}

}  // namespace

std::string failureCause(const RunError& failure) {
  std::string cause;
  if (!failure.file().empty() && !isScreenPlace(failure.place())) cause = failure.file() + ": ";
  if (failure.rule() > 0) cause += "rule " + std::to_string(failure.rule()) + ": ";
  return cause + whatWentWrong(failure);
}

}  // namespace droptune
