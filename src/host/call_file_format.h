// The call file: a parsed host call script written down for a host that
// has no parser of its own, such as the DOS host program
// (examples/doshost), which replays it against the real-mode image under
// DOS. `ncr640 run --dos-calls FILE` writes it (host/call_file.h).
//
// This header only names the format, with nothing but <stdint.h>, so that
// the freestanding DOS program includes the same definitions.
//
// All numbers are little-endian.
//
//   header   8 bytes  kCallFileMagic
//            u16      kCallFileVersion
//            u16      linkMagic to pass to LinkEntry
//            u32      number of calls
//   call     u32      script line (for messages)
//            u8       slot
//            u8       argument bytes the operation removes
//            u8       result kind (CallResultCode)
//            u8       length of the operation's name, then the name (no zero)
//            u8       number of declared parameters, then each of them:
//              u8     kind (CallParamCode); then by kind:
//                     word:          u16 value
//                     literal kinds: u16 length, then the bytes as the host
//                                    places them (length byte, terminating
//                                    zero or dot-list entries included)
//                     output cells:  nothing; the host supplies the cell,
//                                    zeroes it before the call and reads it
//                                    for the result line
//
// The parameters are the operation's declared ones in push order; output
// cells of one call are numbered in order (the first OutWord is
// scratchSegmentOut or maxXOut, the second maxYOut). No operation takes
// more than one literal.
#pragma once

#include <stdint.h>

namespace ncr::callfile {

inline constexpr char kCallFileMagic[8] = {'N', 'C', 'R', 'C', 'A', 'L', 'L', 'S'};
inline constexpr uint16_t kCallFileVersion = 1;
inline constexpr uint16_t kHeaderBytes = 16;

enum CallParamCode : uint8_t {
    kParamWord = 0,
    kParamCountedString = 1,
    kParamText = 2,
    kParamDotList = 3,
    kParamBytes = 4,
    kParamOutWord = 5,    // a 16-bit cell
    kParamOutByte = 6,    // the status byte
    kParamOutRecord = 7,  // the 6-byte ReadRowsRecord
};

enum CallResultCode : uint8_t {
    kResultNone = 0,          // no line
    kResultAx = 1,            // NAME -> AX=0xHHHH
    kResultAl = 2,            // NAME -> AL=0xHH
    kResultFarPointer = 3,    // NAME -> DX:AX=0xHHHH:0xHHHH
    kResultBuffers = 4,       // NAME -> AX=0xHHHH status=N scratchSegment=0xHHHH or -
    kResultScreenExtent = 5,  // NAME -> maxX=N maxY=N (signed)
    kResultReadRows = 6,      // NAME -> data=0xSSSS:0xOOOO bytesPerRow=N
};

inline constexpr bool isLiteralCode(uint8_t kind) { return kind >= kParamCountedString && kind <= kParamBytes; }
inline constexpr bool isOutputCode(uint8_t kind) { return kind >= kParamOutWord && kind <= kParamOutRecord; }

}  // namespace ncr::callfile
