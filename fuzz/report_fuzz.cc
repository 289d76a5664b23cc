// The place report on arbitrary PAF files and answers: it runs through or
// fails with platform::Failure, and never changes a PAF file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/data_directory.h"
#include "fuzz/database_input.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "skelda/skelda.h"
#include "testsupport/helpers.h"

namespace fuzzing {
namespace {

constexpr const char* kDiskFile = "skelda.dat";
constexpr std::size_t kDiskLineSize = 81;

struct Answers {
  bool printer, fast, disk, wrong_path_first, abort, lower_case;
};

Answers DecodeAnswers(uint8_t bits) {
  return {(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
          (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
}

// The keys of a whole run: path (after a wrong one when asked), the output
// questions with a key that no prompt takes before each answer, and keys
// for every pause of the screen.
void ScriptKeys(const DatabaseInput& input, const Answers& answers,
                platform::ScreenModel& console) {
  auto key = [&](char upper) { console.PushKey(answers.lower_case ? upper - 'A' + 'a' : upper); };
  const std::string path = DataDirectory().DosPath();
  if (answers.wrong_path_first) {
    console.PushLine(path + "missing");
    console.PushKey('x');
    if (answers.abort) {
      key('A');
      return;
    }
    key('R');
  }
  console.PushLine(path);
  if (!input.has_individuals) {
    key('A');
    return;
  }
  console.PushKey('x');
  key(answers.printer ? 'Y' : 'N');
  if (answers.printer) {
    console.PushKey('x');
    key(answers.fast ? 'F' : 'S');
  }
  console.PushKey('x');
  key(answers.disk ? 'Y' : 'N');
  // One pause per 17 lines at most; a line per event and marriage.
  const std::size_t lines = 4 * input.individuals.size() / paf::kIndividualRecordSize +
                            input.marriages.size() / paf::kMarriageRecordSize;
  console.PushKeys(std::string(lines / 17 + 2, ' '));
}

}  // namespace
}  // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  const DatabaseInput input = DecodeDatabase(data, size);
  const Answers answers = DecodeAnswers(input.skelda_answers);
  const DirectoryFiles before = WriteDatabase(input);

  platform::ScreenModel console;
  ScriptKeys(input, answers, console);
  testsupport::RecordingPrinter printer;
  bool completed = false;
  try {
    skelda::RunSkelda(console, platform::HostFileSystem(), printer);
    completed = true;
  } catch (const platform::Failure&) {
    // A damaged database may stop the report; it must not change the files.
  }

  DirectoryFiles after = ReadDirectory();
  const bool reported = input.has_individuals && !(answers.wrong_path_first && answers.abort);
  if (after.count(kDiskFile)) {
    if (!answers.disk || !reported) Violation("skelda.dat written without being asked for");
    if (completed && after.at(kDiskFile).size() % kDiskLineSize != 0) {
      Violation("skelda.dat holds a cut-off line");
    }
    after.erase(kDiskFile);
  } else if (completed && answers.disk && reported) {
    Violation("skelda.dat missing");
  }
  if (after != before) Violation("the report changed the data directory");
  if (completed && !answers.printer && !printer.bytes.empty())
    Violation("printed without a printer");
  return 0;
}
