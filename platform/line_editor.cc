#include "platform/line_editor.h"

#include "platform/console.h"

namespace platform {

void LineEditor::Take(int key) {
  if (key == kBackspaceKey || key == 0x7F) {
    if (line_.empty()) return;
    line_.pop_back();
    echo_.EraseBack();
    return;
  }
  if (key >= kSpecialKey || line_.size() >= max_length_) return;
  line_.push_back(static_cast<char>(key));
  echo_.Echo(static_cast<unsigned char>(key));
}

}  // namespace platform
