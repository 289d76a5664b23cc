// Fixed-length numbers in PAF records are little-endian: low byte first.
#ifndef PAF_CODING_H_
#define PAF_CODING_H_

#include <cstdint>

namespace paf {

inline uint16_t DecodeFixed16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (static_cast<uint16_t>(bytes[1]) << 8));
}

inline void EncodeFixed16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace paf

#endif  // PAF_CODING_H_
