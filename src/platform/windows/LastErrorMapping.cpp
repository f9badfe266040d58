#include "platform/windows/LastErrorMapping.h"

#include "base/ErrorNumber.h"

namespace droptune::windows {

// By meaning: the codes below 40 are the DOS error codes the numbers were
// made for; 112 is the disk-full code of newer calls.
int errorNumberFor(unsigned long code) {
  switch (code) {
    case 0:
      return 0;
    case 2:  // file not found
    case 18:
      return error::kFileNotFound;  // no more files
    case 3:
      return error::kPathNotFound;
    case 4:
      return error::kTooManyFiles;
    case 5:  // access denied
    case 1:  // invalid function
    case 16:
      return error::kAccessDenied;  // removing the current directory
    case 6:                         // invalid handle
    case 11:                        // bad format
    case 12:                        // invalid access code
    case 13:                        // invalid data
    case 22:                        // command not recognised by the device
    case 24:
      return error::kBadHandle;  // bad request length
    case 8:                      // not enough memory
    case 14:
      return error::kOutOfMemory;
    case 15:  // invalid drive
    case 20:
      return error::kDeviceUnavailable;  // unit not recognised
    case 17:
      return error::kAcrossDevices;
    case 19:  // write-protected medium
    case 32:  // sharing violation
    case 33:
      return error::kWriteProtected;  // lock violation
    case 21:
      return error::kDiskNotReady;
    case 23:  // CRC error
    case 25:  // seek error
    case 26:  // medium type not recognised
    case 27:  // sector not found
    case 29:  // write fault
    case 30:
      return error::kMediaError;  // read fault
    case 28:
      return error::kOutOfPaper;
    case 31:
      return error::kDeviceIo;  // general failure
    case 39:                    // disk full
    case 112:
      return error::kDiskFull;
    default:
      return error::kAccessDenied;
  }
}

}  // namespace droptune::windows
