#include "platform/console.h"

namespace platform {

void WriteRightAligned(Console& console, std::string_view text, int width) {
  if (static_cast<int>(text.size()) < width) {
    console.Write(std::string(width - text.size(), ' '));
  }
  console.Write(text);
}

}  // namespace platform
