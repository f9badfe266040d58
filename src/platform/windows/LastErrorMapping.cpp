#include "platform/windows/LastErrorMapping.h"

#include "base/ErrorNumber.h"

namespace droptune::windows {

// By meaning: the codes below 40 are the DOS error codes the numbers were
// made for; the newer codes listed mean one of them (112 and 1295: a full
// disk or quota).
int errorNumberFor(unsigned long code) {
  switch (code) {
    case 0:
      return 0;
    case 2:  // file not found
    case 18:
      return error::kFileNotFound;  // no more files
    case 3:                         // path not found
    case 53:                        // network path not found
    case 67:                        // network name (share) not found
    case 161:                       // bad path name
      return error::kPathNotFound;
    case 4:  // too many open files
    case 36:
      return error::kTooManyFiles;  // sharing buffer exceeded
    case 5:                         // access denied
    case 1:                         // invalid function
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
    case 20:  // unit not recognised
    case 55:
      return error::kDeviceUnavailable;  // network device no longer there
    case 17:
      return error::kAcrossDevices;
    case 19:   // write-protected medium
    case 32:   // sharing violation
    case 33:   // lock violation
    case 108:  // drive locked
    case 167:
      return error::kWriteProtected;  // region cannot be locked
    case 21:
      return error::kDiskNotReady;
    case 23:  // CRC error
    case 25:  // seek error
    case 26:  // medium type not recognised
    case 27:  // sector not found
    case 29:  // write fault
    case 30:  // read fault
    case 1785:
      return error::kMediaError;  // medium not recognised
    case 28:
      return error::kOutOfPaper;
    case 31:  // general failure
    case 1117:
      return error::kDeviceIo;  // device input/output error
    case 39:                    // handle disk full
    case 112:                   // disk full
    case 1295:
      return error::kDiskFull;  // disk quota exceeded
    default:
      return error::kAccessDenied;
  }
}

}  // namespace droptune::windows
