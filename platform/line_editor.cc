/*
 * Turns each key into a change of the stored line and a matching change of the echo, so that both
 * keep the same characters.
 */
#include "platform/line_editor.h"

#include "platform/console.h"

namespace platform {

namespace {

constexpr int kCtrlU = 0x15;
constexpr int kCtrlW = 0x17;

}  // namespace

// The line must not be empty, since pop_back on an empty string is undefined; Take checks before
// each call.
void LineEditor::EraseLast() {
  line_.pop_back();
  echo_.EraseBack();
}

void LineEditor::Take(int key) {
  switch (key) {
    case kBackspaceKey:
    case 0x7F:
      if (!line_.empty()) EraseLast();
      return;
    case kCtrlU:
      while (!line_.empty()) EraseLast();
      return;
    case kCtrlW:
      while (!line_.empty() && line_.back() == ' ') EraseLast();
      while (!line_.empty() && line_.back() != ' ') EraseLast();
      return;
  }
  if (key < 0x20 || key >= kSpecialKey || line_.size() >= max_length_) return;
  line_.push_back(static_cast<char>(key));
  echo_.Echo(static_cast<unsigned char>(key));
}

}  // namespace platform
