// The printer LPT1.
#ifndef PLATFORM_PRINTER_H_
#define PLATFORM_PRINTER_H_

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends `bytes` to the printer unchanged, after everything sent before.
  virtual void Write(std::string_view bytes) = 0;
  // Hands everything sent so far on to the device.
  virtual void Flush() = 0;
  // The host file the printer appends to; "" for none.
  virtual std::string HostPath() const { return ""; }
};

// LPT1 on a host without one: every byte is appended to the file `path`
// (lpt1.prn in the current directory), which the first byte creates.
std::unique_ptr<Printer> NewFilePrinter(const std::string& path = "lpt1.prn");

}  // namespace platform

#endif  // PLATFORM_PRINTER_H_
