// Fixed-length numbers in PAF records are little-endian: low byte first.
#ifndef PAF_CODING_H_
#define PAF_CODING_H_

#include <cstdint>

namespace paf {

inline uint16_t DecodeFixed16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (static_cast<uint16_t>(bytes[1]) << 8));
}

inline uint64_t DecodeFixed64(const uint8_t* bytes) {
  // As one expression, which compilers turn into a single load.
  return static_cast<uint64_t>(bytes[0]) | static_cast<uint64_t>(bytes[1]) << 8 |
         static_cast<uint64_t>(bytes[2]) << 16 | static_cast<uint64_t>(bytes[3]) << 24 |
         static_cast<uint64_t>(bytes[4]) << 32 | static_cast<uint64_t>(bytes[5]) << 40 |
         static_cast<uint64_t>(bytes[6]) << 48 | static_cast<uint64_t>(bytes[7]) << 56;
}

inline void EncodeFixed16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace paf

#endif  // PAF_CODING_H_
