// Writes the seed inputs of the fuzzers into <dir>/edits and <dir>/database:
//
//   seed_generator fuzz/corpus
//
// The database seeds are tiny valid PAF databases in the input format of
// database_input.h, with the choices and answers that reach every edit.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/database_input.h"
#include "paf/records.h"
#include "platform/testing.h"
#include "testsupport/database.h"

namespace fuzzing {
namespace {

using testsupport::Individual;
using testsupport::Marriage;

void WriteSeed(const std::filesystem::path& dir, const std::string& name,
               const std::string& bytes) {
  // This runs before each seed; it makes missing parents too and accepts a directory that is
  // already there, so the target need not exist.
  std::filesystem::create_directories(dir);
  platform::WriteHostFile((dir / name).string(), bytes);
}

// An edits input: the answer or mode, the length selector, the text.
std::string EditsSeed(char answer, const std::string& text) {
  // The selector counts from 17, and the floor keeps a shorter text from wrapping the subtraction.
  // Nothing is padded here, so the callers fill short texts up to 17 bytes themselves. "District
  // of Columbia" has 20 characters and gets selector 3.
  const std::size_t length = text.size() < 17 ? 17 : text.size();
  return std::string(1, answer) + static_cast<char>(length - 17) + text;
}

// Each field defaults to 0, so a seed names only the choices it turns on. Designated initializers
// must keep the order of these fields.
struct Control {
  uint8_t county = 0, state = 0, usa = 0, skelda = 0, flags = 0, fail_at = 0;
};

std::string DatabaseSeed(const Control& control, const std::vector<std::string>& individuals,
                         const std::vector<std::string>& marriages,
                         const std::vector<std::string>& texts) {
  const std::string indiv = testsupport::IndividualFile(individuals);
  const std::string marr = testsupport::MarriageFile(marriages);
  // The braces make a string of exactly nine bytes, zeros included. Each count byte is one more
  // than its vector's size: four individuals give 5, and an empty list gives 1, not 0. A count
  // must fit one byte.
  std::string seed = {
      static_cast<char>(control.county),       static_cast<char>(control.state),
      static_cast<char>(control.usa),          static_cast<char>(control.skelda),
      static_cast<char>(control.flags),        static_cast<char>(individuals.size() + 1),
      static_cast<char>(marriages.size() + 1), 0,
      static_cast<char>(control.fail_at)};
  // The files follow the nine bytes with no separator, so the count bytes have to agree with the
  // records the helpers write.
  return seed + indiv + marr + testsupport::NameFile(texts, testsupport::Padding::kBlanks);
}

// Name records 1 to 14: names, counties, states and countries in the forms
// the edits look for.
const std::vector<std::string> kTexts = {
    "SMITH", "John",    "Adams County",     "Iowa",         "USA",      "Orleans Par", "Louisiana",
    "DC",    "Alabama", "East Baton Rouge", "Lake Como Co", "New York", "smith",       "England",
};

// Birth slots 6 to 9, christening 10 to 13, death 14 to 17, burial 18 to 21.
std::vector<std::string> Individuals() {
  // Each pair is a slot and the name record it points to, counted from 1 in kTexts: {6, 3} puts
  // "Adams County" into slot 6. Inserting a text in the middle of kTexts would shift these
  // numbers. The third record is deleted but still carries pointers.
  return {
      Individual({{1, 1}, {2, 2}, {6, 3}, {7, 3}, {8, 4}, {9, 5}, {14, 6}, {15, 7}, {16, 5}}),
      Individual({{1, 13}, {10, 10}, {11, 7}, {12, 5}, {18, 11}, {19, 12}, {20, 8}}),
      Individual({{1, 14}, {6, 3}}, /*deleted=*/true),
      Individual({{3, 2}, {22, 1}, {8, 9}, {9, 14}, {16, 12}, {17, 5}}),
  };
}

// The pairs work as in Individuals(), so {1, 11} points slot 1 to "Lake Como Co". The middle
// record is deleted with its pointers in place, and the last one skips slot 3 and has "USA" in
// slot 4.
std::vector<std::string> Marriages() {
  return {
      Marriage({{1, 3}, {2, 4}, {3, 5}, {5, 1}}),
      Marriage({{2, 6}, {3, 7}}, /*deleted=*/true),
      Marriage({{1, 11}, {2, 12}, {4, 5}}),
  };
}

void WriteSeeds(const std::filesystem::path& root) {
  const std::filesystem::path edits = root / "edits";
  const struct {
    const char* name;
    char answer;
    std::string text;
  } texts[] = {
      {"county_seat", 'S', "Adams County Seat"},
      {"par_y", 'P', std::string("X PAR. Y") + std::string(9, '\0')},
      {"long_co", 'S', "ABCDEFGHIJKLM Co."},
      {"baton_rouge", 'P', std::string("East Baton Rouge") + '\0'},
      {"dc", 'C', std::string("DC") + std::string(15, '\0')},
      {"louisiana_usa", 'C', std::string("Louisiana, USA") + std::string(3, '\0')},
      {"full_field", ' ', "ABCDEFGHIJKLMNOPQ"},
      {"cox_co", 'S', std::string("Adams Cox Co.") + std::string(4, '\0')},
      {"district", 'C', "District of Columbia"},
      {"territories", 'x', "Northwest Territories"},
  };
  for (const auto& t : texts) WriteSeed(edits, t.name, EditsSeed(t.answer, t.text));

  const std::filesystem::path database = root / "database";
  // County levels: birth and death 3, the rest 2; state levels 4, 4, 3.
  WriteSeed(database, "plain", DatabaseSeed({}, Individuals(), Marriages(), kTexts));
  WriteSeed(database, "add_codes_usa",
            DatabaseSeed({.county = 1 | 4, .state = 1 | 4 | 16, .usa = 1, .skelda = 1 | 4},
                         Individuals(), Marriages(), kTexts));
  WriteSeed(database, "remove_names_no_usa",
            DatabaseSeed({.county = 2, .state = 2 | 4 | 16 | 64, .usa = 2, .skelda = 1 | 2 | 32},
                         Individuals(), Marriages(), kTexts));
  WriteSeed(
      database, "wrong_path_folded",
      DatabaseSeed({.county = 1 | 16, .skelda = 8 | 4, .flags = 1}, Individuals(), {}, kTexts));
  WriteSeed(
      database, "fault_in_write_back",
      DatabaseSeed({.county = 1, .state = 1, .fail_at = 120}, Individuals(), Marriages(), kTexts));
  WriteSeed(database, "empty", DatabaseSeed({.usa = 1}, {}, {}, {}));

  // Crafted directories (bit 5 of byte 4): the description in the last
  // kCraftBytes bytes, its lines padded with the end (7).
  auto crafted = [](std::string craft) {
    craft.resize(kCraftBytes, 7);
    return DatabaseSeed({.flags = 32}, Individuals(), Marriages(), kTexts) + craft;
  };
  // An undo's marker of the whole set with the records of the PAF files.
  WriteSeed(database, "crafted_undo", crafted({2, 0, 0, 1, 0, 35, 43, 51}));
  // A rebuild's marker of copies of the PAF files, its set without its text.
  WriteSeed(database, "crafted_rebuild",
            crafted({2, 21, 0, 2, 1, 2, 10, 18, 6, 'T', 'O', 'R', 'V', 'E', 'L', '\n'}));
  // Links in the place of the marker, name2.tmp and the set.
  WriteSeed(database, "crafted_links", crafted({3, 3, 0, 3}));
  // A marker that renames a file outside the data directory.
  WriteSeed(database, "crafted_outside", crafted({2, 0, 0, 4, 5}));
}

}  // namespace
}  // namespace fuzzing

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  fuzzing::WriteSeeds(argv[1]);
  return 0;
}
