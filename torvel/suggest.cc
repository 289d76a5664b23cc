/*
 * Turns the place texts of a database into a list of proposed replacements. RunSuggest drives the
 * work: ReadPlaceTexts counts, under a shared lock, how many live slots hold each text in each
 * group of places, and SuggestChanges gathers the texts whose VariantKey is equal and picks one of
 * them as the form for the rest. The steps share no state but the values they hand on, and
 * DatabaseTexts carries either the counts or the reason why there are none. That reason has to be
 * looked at before the counts, since an unread database and one without places both give empty
 * maps.
 */
#include "torvel/suggest.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "paf/commit.h"
#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

// The states, districts and territories of the United States and the
// provinces and territories of Canada, each by its postal code and its
// other forms, as their letters stand without blanks and punctuation: the
// name (also as a name record cuts it to 16 characters) and the common
// abbreviations. No form is a county's name as well ("Kent" is no Kentucky).
struct StateForms {
  // StateCode matches this as a form in its own right, so `forms` need not repeat it.
  const char* code;
  // In capitals without punctuation, because VariantKey folds a text that way before it is looked
  // up here; a form written otherwise would not match.
  const char* forms;  // split by blanks
};
constexpr StateForms kStateForms[] = {
    {"AL", "ALABAMA ALA"},
    {"AK", "ALASKA ALAS"},
    {"AZ", "ARIZONA ARIZ"},
    {"AR", "ARKANSAS ARK"},
    {"CA", "CALIFORNIA CALIF CAL"},
    {"CZ", "CANALZONE"},
    {"CO", "COLORADO COLO"},
    {"CT", "CONNECTICUT CONN"},
    {"DE", "DELAWARE DEL"},
    {"DC", "DISTRICTOFCOLUMBIA DISTRICTOFCOLU"},
    {"FL", "FLORIDA FLA"},
    {"GA", "GEORGIA"},
    {"GU", "GUAM"},
    {"HI", "HAWAII"},
    {"ID", "IDAHO IDA"},
    {"IL", "ILLINOIS ILL"},
    {"IN", "INDIANA IND"},
    {"IA", "IOWA"},
    {"KS", "KANSAS KANS KAN"},
    {"KY", "KENTUCKY"},
    {"LA", "LOUISIANA"},
    {"ME", "MAINE"},
    {"MD", "MARYLAND"},
    {"MA", "MASSACHUSETTS MASS"},
    {"MI", "MICHIGAN MICH"},
    {"MN", "MINNESOTA MINN"},
    {"MS", "MISSISSIPPI MISS"},
    {"MO", "MISSOURI"},
    {"MT", "MONTANA MONT"},
    {"NE", "NEBRASKA NEBR NEB"},
    {"NV", "NEVADA NEV"},
    {"NH", "NEWHAMPSHIRE"},
    {"NJ", "NEWJERSEY"},
    {"NM", "NEWMEXICO NMEX"},
    {"NY", "NEWYORK"},
    {"NC", "NORTHCAROLINA"},
    {"ND", "NORTHDAKOTA NDAK"},
    {"OH", "OHIO"},
    {"OK", "OKLAHOMA OKLA"},
    {"OR", "OREGON OREG ORE"},
    {"PA", "PENNSYLVANIA PENN PENNA"},
    {"PR", "PUERTORICO"},
    {"RI", "RHODEISLAND"},
    {"SC", "SOUTHCAROLINA"},
    {"SD", "SOUTHDAKOTA SDAK"},
    {"TN", "TENNESSEE TENN"},
    {"TX", "TEXAS TEX"},
    {"UT", "UTAH"},
    {"VT", "VERMONT"},
    {"VA", "VIRGINIA"},
    {"VI", "VIRGINISLANDS"},
    {"WA", "WASHINGTON WASH"},
    {"WV", "WESTVIRGINIA WVA"},
    {"WI", "WISCONSIN WISC WIS"},
    {"WY", "WYOMING WYO"},
    {"AB", "ALBERTA ALTA"},
    {"BC", "BRITISHCOLUMBIA"},
    {"MB", "MANITOBA MAN"},
    {"NB", "NEWBRUNSWICK"},
    {"NF", "NEWFOUNDLAND NFLD NL"},
    {"NS", "NOVASCOTIA"},
    {"NT", "NORTHWESTTERRITORIES NORTHWESTTERRIT NWT"},
    {"ON", "ONTARIO ONT"},
    {"PE", "PRINCEEDWARDISLAND PRINCEEDWARDIS PEI"},
    {"PQ", "QUEBEC QUE QC"},
    {"SK", "SASKATCHEWAN SASK"},
    {"YT", "YUKON YUKONTERRITORY"},
};

// The letters of code page 437 in capitals: a to z, and the accented
// small letters that have a capital of their own.
unsigned char Capital(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case 0x87:
      return 0x80;  // ç
    case 0x81:
      return 0x9A;  // ü
    case 0x82:
      return 0x90;  // é
    case 0x84:
      return 0x8E;  // ä
    case 0x86:
      return 0x8F;  // å
    case 0x91:
      return 0x92;  // æ
    case 0x94:
      return 0x99;  // ö
    case 0xA4:
      return 0xA5;  // ñ
    // Capitals, digits and small letters without a capital in the code page stay as they are.
    default:
      return c;
  }
}

// Letters and digits; blanks, punctuation, symbols and control codes are not.
bool IsLetterOrDigit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c >= 0x80 && c <= 0xA5) || c == 0xE1;  // accented letters, ß
}

// The code of the state whose form `letters` is, or nothing.
const char* StateCode(std::string_view letters) {
  // Whole forms are compared, not beginnings or endings, so "ARKANSAS" does not meet "KANSAS". The
  // first entry that matches wins, so a form must not stand under two codes.
  for (const StateForms& state : kStateForms) {
    if (letters == state.code) return state.code;
    std::string_view forms = state.forms;
    while (!forms.empty()) {
      // With "ALABAMA ALA" the blank is at 7, so 8 bytes go and "ALA" is left. At the last form
      // find gives npos: substr then takes the whole rest, and removing forms.size() bytes ends
      // the loop.
      const std::size_t blank = forms.find(' ');
      if (forms.substr(0, blank) == letters) return state.code;
      forms.remove_prefix(blank == std::string_view::npos ? forms.size() : blank + 1);
    }
  }
  return nullptr;
}

// Whether `text` has capitals and small letters both, as a name is written.
bool MixedCase(std::string_view text) {
  // Plain a to z and A to Z decide alone; accented letters count for neither side. "Ohio" is
  // mixed, "OHIO" and "12" are not.
  const bool capitals =
      std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  const bool small =
      std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return capitals && small;
}

bool SameButForCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes of `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Capital(static_cast<unsigned char>(x)) == Capital(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string VariantKey(std::string_view text, bool state_level) {
  // The words are kept apart until the end because the county rule needs to know where the last
  // one begins. The list starts with one empty word so that back() is valid from the first byte.
  std::vector<std::string> words(1);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsLetterOrDigit(byte)) {
      words.back().push_back(static_cast<char>(Capital(byte)));
    } else if (!words.back().empty()) {
      // A run of separators opens one new word, not several: "St. Louis" gives ST and LOUIS.
      words.emplace_back();
    }
  }
  // Closing punctuation leaves an empty word, as in "Essex Co.", which would hide the county term.
  // A text without letters or digits loses its sole word here and leaves through the empty return
  // below.
  if (words.back().empty()) words.pop_back();
  std::string letters;
  for (const std::string& word : words) letters += word;
  if (letters.empty()) return letters;
  // States come before the county terms, so "Co." alone at this level is Colorado. "Washington
  // Co." joins to WASHINGTONCO, which is no state, and goes on to the county rule.
  if (state_level) {
    // A byte that no letter is keeps the states apart from other texts.
    if (const char* code = StateCode(letters)) return std::string("\x01") + code;
  }
  // A term counts only after another word; alone it is the whole name. "Lake Como" ends in COMO,
  // so it keeps its letters.
  if (words.size() >= 2) {
    const std::string& last = words.back();
    const char* term = last == "CO" || last == "COUNTY"    ? "CO"
                       : last == "PAR" || last == "PARISH" ? "PAR"
                                                           : nullptr;
    // "Essex County" has the letters ESSEXCOUNTY: 11 less 6 leaves ESSEX, and the key becomes
    // ESSEXCO, the same as for "Essex Co.".
    if (term != nullptr) return letters.substr(0, letters.size() - last.size()) + term;
  }
  return letters;
}

std::vector<ListedChange> SuggestChanges(const GroupTexts& texts) {
  std::vector<ListedChange> changes;
  for (int group = 0; group < kPlaceGroups; ++group) {
    const bool state_level = PlaceGroupLevel(group) >= 3;
    // The texts of each key, and the form that they go to.
    std::map<std::string, std::vector<const TextCounts::value_type*>> variants;
    // The pointers stay good because `texts` is not changed while they are in use. The map is
    // walked in ascending order, which puts the members of each key in that order too.
    for (const auto& entry : texts[group]) {
      std::string key = VariantKey(entry.first, state_level);
      // Without this test "?" and "--" would meet under the empty key and be taken for one place.
      if (!key.empty()) variants[std::move(key)].push_back(&entry);
    }
    for (const auto& [key, members] : variants) {
      if (members.size() < 2) continue;
      // The count decides before the mixed case, and a later member must be strictly greater to
      // win. With OH, OHIO and Ohio at 3 each, OH is taken first, OHIO does not beat it, and Ohio
      // does by its mixed case.
      const TextCounts::value_type* form = nullptr;
      for (const TextCounts::value_type* member : members) {
        // A new text is one that a name record holds.
        if (member->first.size() > paf::kStoredTextSize) continue;
        // The members come in code page order, so the first of a tie stays.
        if (form == nullptr || std::make_tuple(member->second, MixedCase(member->first)) >
                                   std::make_tuple(form->second, MixedCase(form->first))) {
          form = member;
        }
      }
      // Every variant was too long for a name record, so there is no form to send them to. A long
      // text beside a shorter one still gets a line as an old text.
      if (form == nullptr) continue;
      for (const TextCounts::value_type* member : members) {
        // With Salem 4, Salem. 2 and SALEM 1, the form is Salem; "Salem." gets a line and "SALEM"
        // none.
        if (member == form || SameButForCase(member->first, form->first)) continue;
        changes.push_back({member->second, false, group, "", member->first, form->first});
      }
    }
  }
  // The sort looks at the count alone and must be stable: lines with equal counts keep the
  // ascending group order in which they were added.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ListedChange& a, const ListedChange& b) { return a.count > b.count; });
  return changes;
}

DatabaseTexts ReadPlaceTexts(platform::FileSystem& files, const std::string& data_path) {
  DatabaseTexts read;
  // Held until the function returns, so the state check and both passes over the files see the
  // directory under one lock.
  std::unique_ptr<platform::DirectoryLock> lock =
      files.LockDirectory(data_path + "indiv2.dat", platform::LockMode::kShared);
  if (!lock) {
    read.in_use = true;
    return read;
  }
  // Looked at under the lock and before a data file is opened, since a rebuild cut short while
  // replacing files can leave old and new ones side by side, with pointers that do not belong to
  // the name file.
  const paf::UnfinishedState unfinished = paf::FindUnfinishedRebuild(files, data_path);
  if (unfinished.kind == paf::UnfinishedRebuild::kForeign) {
    read.foreign = paf::ForeignStateWords(unfinished, data_path);
    return read;
  }
  if (unfinished.kind == paf::UnfinishedRebuild::kCommitBegun) {
    read.interrupted = true;
    return read;
  }
  std::unique_ptr<platform::RecordFile> names =
      files.Open(data_path + "name2.dat", paf::kNameRecordSize, platform::OpenMode::kRead);
  const uint64_t name_records = names->SizeInRecords();
  std::string name_bytes(name_records * paf::kNameRecordSize, '\0');
  names->ReadRecords(0, name_records, reinterpret_cast<uint8_t*>(name_bytes.data()));
  names->Close();
  // Slots are counted by record first, and each text worked out once.
  std::vector<std::vector<uint64_t>> counts(kPlaceGroups, std::vector<uint64_t>(name_records));
  // Both kinds add to the same table, indexed by group and then by name record.
  for (const paf::RecordKind kind : {paf::kIndividual, paf::kMarriage}) {
    const bool individuals = kind == paf::kIndividual;
    std::unique_ptr<platform::RecordFile> file =
        files.Open(data_path + (individuals ? "indiv2.dat" : "marr2.dat"), paf::RecordSize(kind),
                   platform::OpenMode::kRead);
    // Record 0 is no record; a piece of a record at the end is none either.
    const uint64_t records = file->SizeInRecords();
    std::string bytes(records * paf::RecordSize(kind), '\0');
    file->ReadRecords(0, records, reinterpret_cast<uint8_t*>(bytes.data()));
    file->Close();
    // An empty file gives no records, and starting at 1 then skips the loop.
    for (uint64_t n = 1; n < records; ++n) {
      const auto* record =
          reinterpret_cast<const uint8_t*>(bytes.data()) + n * paf::RecordSize(kind);
      if (paf::IsDeletedRecord(kind, record)) continue;
      for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
        const int group = PlaceGroupOf(kind, slot);
        // Must come before the count, where the group serves as an index.
        if (group == kNameSlots) continue;
        const paf::NamePointer pointer = paf::GetSlotPointer(kind, record, slot).pointer;
        // The upper bound keeps a damaged pointer, such as 900 in a small name file, from writing
        // beyond the vector.
        if (pointer != 0 && pointer < name_records) ++counts[group][pointer];
      }
    }
  }
  std::vector<std::string> texts(name_records);
  for (uint64_t pointer = 1; pointer < name_records; ++pointer) {
    paf::NameRecord record;
    std::copy_n(name_bytes.data() + pointer * paf::kNameRecordSize, paf::kNameRecordSize,
                record.begin());
    const paf::PlaceText text = paf::PlaceTextOf(record);
    // Without a 0 byte, find gives npos and the whole text is kept.
    texts[pointer] = text.substr(0, text.find('\0'));
  }
  for (int group = 0; group < kPlaceGroups; ++group) {
    for (uint64_t pointer = 1; pointer < name_records; ++pointer) {
      if (counts[group][pointer] != 0 && !texts[pointer].empty()) {
        // Added, not assigned, because several name records may hold the same text: two records of
        // "Salem" with 3 and 2 slots make one entry of 5. Records that no counted slot points to
        // stay out.
        read.texts[group][texts[pointer]] += counts[group][pointer];
      }
    }
  }
  return read;
}

int RunSuggest(platform::FileSystem& files, const std::string& list_file,
               const std::string& data_path, std::ostream& out, std::ostream& err) {
  try {
    if (!files.Exists(data_path + "indiv2.dat")) {
      err << "torvel: there are no PAF data files in " << data_path << "\n";
      return 2;
    }
    // Done before the database is read or the list written, so that a list path naming a database
    // file is refused while that file is still whole.
    CheckListFile(list_file, data_path, "--suggest");
    const DatabaseTexts read = ReadPlaceTexts(files, data_path);
    // ReadPlaceTexts returns at the first obstacle, so at most one of these three reasons is set.
    // Each leaves before the list is written.
    if (read.in_use) {
      err << "torvel: another program is using the data files in " << data_path << "\n";
      return kUnchangedExitStatus;
    }
    if (!read.foreign.empty()) {
      err << "torvel: " << read.foreign << "\n";
      return kUnchangedExitStatus;
    }
    if (read.interrupted) {
      err << "torvel: a rebuild was interrupted in " << data_path
          << ": start TORVEL without --suggest to complete it\n";
      return kUnchangedExitStatus;
    }
    const std::vector<ListedChange> changes = SuggestChanges(read.texts);
    // Written even when there are no changes, which gives a list with its header alone and still
    // status 0. The report follows the write, so a failed write is not announced as a success.
    platform::WriteTextFile(list_file, ChangeListText(changes));
    uint64_t slots = 0;
    // Sums the slots of the old texts; those that already hold the chosen form are not in it.
    for (const ListedChange& change : changes) slots += change.count;
    if (changes.empty()) {
      out << "No place texts look like one place written in several ways: " << list_file
          << " holds only its header.\n";
    } else {
      out << "Suggested " << changes.size() << (changes.size() == 1 ? " change" : " changes")
          << " of " << slots << (slots == 1 ? " place" : " places") << " in " << list_file
          << ".\nLook at them, delete the lines you do not want, and then:\n"
          << "  torvel --apply " << list_file << "\n";
    }
    return 0;
  } catch (const platform::Failure& failure) {
    // Failures of the platform layer end here as status 2; other exceptions pass on to the caller.
    err << "torvel: " << failure.what() << "\n";
    return 2;
  }
}

}  // namespace torvel
