/*
 * Leads the user from the title through the warning to the data path. Enter leaves the title; at
 * the warning only Ctrl-P or Q counts, and Q returns before the path is asked for. A typed path is
 * then brought into a form that file names can be appended to, with DOS paths handled here and the
 * choice between DOS and host paths left to platform::NormaliseTypedPath.
 */
#include "torvel/opening.h"

#include "paf/letters.h"
#include "platform/data_path.h"

namespace torvel {
namespace {

// A DOS path: a drive letter gets its colon, and a longer text a backslash
// at its end and as its third character.
std::string NormaliseDosPath(std::string typed) {
  if (typed.size() == 1) typed += ":";
  if (typed.size() > 2 && typed.back() != '\\') typed += "\\";
  // Runs after the final backslash is added: "C:PAF" is "C:PAF\" by now and becomes "C:\PAF\". A
  // bare "C:" has only two characters and passes through unchanged, so it still means the drive's
  // current directory.
  if (typed.size() > 2 && typed[2] != '\\') typed = typed.substr(0, 2) + '\\' + typed.substr(2);
  return typed;
}

}  // namespace

std::string NormaliseDataPath(const std::string& typed) {
  return platform::NormaliseTypedPath(typed, NormaliseDosPath);
}

void AskDataPath(platform::Console& console, std::string& data_path, char& quit_answer) {
  // The screen is not cleared first: a "Data Files not found" line stays.
  platform::WriteLineAt(console, 36, 5, "TORVEL");
  platform::WriteLineAt(console, 31, 6, "Version 2.0, 14 Feb 1994");
  platform::WriteLineAt(console, 20, 10, "Removes unused names from PAF NAME2.DAT file");
  platform::WriteLineAt(console, 28, 14, "Press <ENTER> to continue");
  console.ReadLine(255);

  console.ClearScreen();
  platform::WriteLineAt(console, 27, 5, "*****  WARNING  *****");
  console.EndLine();
  console.Write("TORVEL may give unpredictable results on data that fails the VIREZ.");
  console.EndLine();
  console.EndLine();
  console.Write("TORVEL makes pointer modifications to the INDIV2.DAT and MARR2.dat");
  console.EndLine();
  console.Write("files.  The NAME2.DAT file is completely restructured.  Be sure you ");
  console.EndLine();
  console.Write("have a good current backup of your PAF data files before proceding.");
  console.EndLine();
  platform::WriteAt(console, 14, 14, "Press <^P>rocede to continue or <Q>uit to terminate");

  do {
    int key = console.ReadKey();
    // A special key becomes '\0', which matches neither answer, so the loop waits on. Folding lets
    // a small q count as Q.
    quit_answer = key >= platform::kSpecialKey ? '\0' : static_cast<char>(paf::FoldLetter(key));
  } while (quit_answer != 'Q' && quit_answer != kProceedKey);
  if (quit_answer == 'Q') return;

  std::string typed;
  do {
    console.ClearScreen();
    platform::WriteAt(console, 10, 5, "Enter drive:\\path\\  of PAF data files ");
    // An empty line asks again on a cleared screen, so the path handed on has at least one
    // character.
    typed = console.ReadLine(255);
  } while (typed.empty());
  data_path = NormaliseDataPath(typed);
}

}  // namespace torvel
