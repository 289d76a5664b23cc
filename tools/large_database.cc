// Large databases for load and tree-shape tests, deterministic by seed.
//
// The name texts are drawn from word lists (given names, surnames, towns,
// counties in their many forms, states and provinces as names, codes and
// abbreviations, countries), combined and numbered where the lists run
// out. Their record numbers follow a fixed order (shuffled, or sorted as the
// tree compares), and the walk of the records meets the texts in use in
// exactly that order, so the tree built by inserting the records in
// record-number order is the tree PAF would have built while the texts were
// typed: bushy for the random order, a chain for the sorted one.
#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/generated_fields.h"
#include "tools/paf_builder.h"
#include "tools/word_lists.h"

namespace tools {
namespace {

// SplitMix64: small, fast and the same on every platform (the standard
// distributions are not).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1 (0 when n is 0).
  uint32_t Below(uint64_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }

 private:
  uint64_t state_;
};

enum Category { kGiven, kSurname, kTown, kCounty, kState, kCountry, kCategories };

// Candidate texts of a category, in a fixed order: the word lists and
// their combinations, then (except for the fixed lists of states and
// countries) the same again with a number behind the name, as in
// "Ashford 2" or "Cook 3 Co.".
class Candidates {
 public:
  explicit Candidates(Category category) {
    switch (category) {
      case kGiven:
        Add(kGivenNames);
        for (const auto& a : kGivenNames) {
          for (const auto& b : kGivenNames) {
            if (a != b) Add(a + " " + b);
          }
        }
        break;
      case kSurname:
        Add(kSurnames);
        AddSyllables(kSurnameEndings, "");
        for (const auto& a : kSurnames) {
          for (const auto& b : kSurnames) {
            if (a != b) Add(a + "-" + b);
          }
        }
        break;
      case kTown: {
        Add(kTowns);
        std::vector<std::string> made;
        for (const auto& p : kTownPrefixes) {
          for (const auto& s : kTownSuffixes) made.push_back(p + s);
        }
        Add(made);
        AddSyllables(kTownSuffixes, "");
        for (const auto& w : kTownWords) {
          for (const auto& m : made) Add(w + m);
        }
        break;
      }
      case kCounty:
        for (const auto& form : kCountyForms) {
          for (const auto& name : kCountyNames) Add(name, form);
        }
        for (const auto& form : kParishForms) {
          for (const auto& name : kParishNames) Add(name, form);
        }
        for (const auto& form : kCountyForms) {
          for (const auto& name : kSurnames) Add(name, form);
          for (const auto& name : kGivenNames) Add(name, form);
        }
        for (const auto& form : kCountyForms) AddSyllables(kTownSuffixes, form);
        break;
      case kState:
        Add(kStates);
        endless_ = false;
        break;
      case kCountry:
        Add(kCountries);
        endless_ = false;
        break;
      case kCategories:
        break;
    }
  }

  // The next candidate of at most 16 characters, or false when a fixed
  // list is used up.
  bool Next(std::string& text) {
    for (;;) {
      if (next_ >= stems_.size()) {
        if (!endless_ || stems_.empty()) return false;
        next_ = 0;
        ++round_;
      }
      const Stem& stem = stems_[next_++];
      text = round_ == 0 ? stem.name + stem.form
                         : stem.name + " " + std::to_string(round_ + 1) + stem.form;
      if (text.size() <= paf::kStoredTextSize) return true;
    }
  }

 private:
  struct Stem {
    std::string name, form;
  };
  void Add(const std::string& name, const std::string& form = "") {
    stems_.push_back({name, form});
  }
  void Add(const std::vector<std::string>& names) {
    for (const auto& name : names) Add(name);
  }
  void AddSyllables(const std::vector<std::string>& endings, const std::string& form) {
    for (const auto& end : endings) {
      for (const auto& middle : kSyllableMiddles) {
        for (const auto& start : kSyllableStarts) Add(start + middle + end, form);
      }
    }
  }

  std::vector<Stem> stems_;
  std::size_t next_ = 0;
  uint32_t round_ = 0;
  bool endless_ = true;
};

struct Text {
  std::string text;
  Category category;
  bool used = false;
};

// `total` distinct texts, shared out over the categories.
std::vector<Text> MakeTexts(uint32_t total) {
  std::array<uint32_t, kCategories> want{};
  want[kState] = std::min<uint32_t>(static_cast<uint32_t>(kStates.size()), total / 8);
  want[kCountry] = std::min<uint32_t>(static_cast<uint32_t>(kCountries.size()), total / 25);
  uint32_t rest = total - want[kState] - want[kCountry];
  want[kGiven] = rest * 15 / 100;
  want[kSurname] = rest * 30 / 100;
  want[kCounty] = rest * 15 / 100;
  want[kTown] = rest - want[kGiven] - want[kSurname] - want[kCounty];

  std::set<paf::NameKey, NameKeyLess> seen = {StoredNameKey("NAME")};
  std::vector<Text> texts;
  texts.reserve(total);
  // The fixed lists first, so that towns can make up for their shortfall.
  for (Category c : {kState, kCountry, kGiven, kSurname, kCounty, kTown}) {
    Candidates candidates(c);
    std::string text;
    for (uint32_t got = 0; got < want[c];) {
      if (!candidates.Next(text)) {
        want[kTown] += want[c] - got;  // a short fixed list: towns make up the rest
        break;
      }
      if (!seen.insert(StoredNameKey(text)).second) continue;
      texts.push_back({text, c});
      ++got;
    }
  }
  return texts;
}

template <typename T>
void Shuffle(std::vector<T>& items, Random& random) {
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.Below(i)]);
}

// Which texts a slot takes: mostly `primary`, at times `secondary`.
struct SlotKind {
  Category primary;
  Category secondary;
  double secondary_share;
};

constexpr SlotKind kLevelKinds[4] = {
    {kTown, kTown, 0.0},
    {kCounty, kTown, 0.1},
    {kState, kCounty, 0.1},
    {kCountry, kState, 0.08},
};

// Fills the slots of the records while it walks them as a rebuild does,
// meeting the texts in use in their record-number order.
class Walk {
 public:
  // The texts in use are spread over the `live_individuals`: marriages
  // have no slots for names, so every name must be met among individuals.
  Walk(const std::vector<Text>& texts, uint32_t live_individuals, Random& random)
      : texts_(texts), live_individuals_(live_individuals), random_(random) {
    for (uint32_t i = 0; i < texts.size(); ++i) {
      (texts[i].used ? in_use_ : dead_[texts[i].category]).push_back(i);
      if (texts[i].text == "USA") usa_ = i;
    }
  }

  uint32_t introduced() const { return next_new_; }
  uint32_t in_use() const { return static_cast<uint32_t>(in_use_.size()); }

  void StartRecord(bool deleted, paf::RecordKind kind) {
    deleted_ = deleted;
    if (deleted) return;
    if (kind == paf::kIndividual) {
      ++live_done_;
      target_ = static_cast<uint64_t>(in_use_.size()) * live_done_ / live_individuals_ + 2;
    } else {
      target_ = in_use_.size();  // whatever is left goes into the first places that fit
    }
  }

  // The record number for a slot of this kind (0 to leave it empty).
  paf::NamePointer Pick(const SlotKind& kind) {
    int32_t index = deleted_ ? PickDead(kind) : PickLive(kind);
    return index < 0 ? 0 : static_cast<paf::NamePointer>(index + 2);
  }

 private:
  bool NextNewFits(const SlotKind& kind) const {
    if (next_new_ >= in_use_.size()) return false;
    Category c = texts_[in_use_[next_new_]].category;
    return c == kind.primary || c == kind.secondary;
  }

  int32_t PickLive(const SlotKind& kind) {
    if (NextNewFits(kind) && (next_new_ < target_ || random_.Chance(0.05))) return Introduce();
    Category c = random_.Chance(kind.secondary_share) ? kind.secondary : kind.primary;
    if (met_[c].empty()) return NextNewFits(kind) ? Introduce() : -1;
    if (c == kCountry && usa_ >= 0 && usa_met_ && random_.Chance(0.6)) return usa_;
    // Earlier texts come up more often, as common names and places do.
    double u = random_.Unit();
    return static_cast<int32_t>(met_[c][static_cast<std::size_t>(u * u * met_[c].size())]);
  }

  int32_t Introduce() {
    uint32_t index = in_use_[next_new_++];
    met_[texts_[index].category].push_back(index);
    if (static_cast<int32_t>(index) == usa_) usa_met_ = true;
    return static_cast<int32_t>(index);
  }

  // Deleted records point mostly to texts that only they use.
  int32_t PickDead(const SlotKind& kind) {
    const std::vector<uint32_t>& dead = dead_[kind.primary];
    if (!dead.empty() && random_.Chance(0.9)) {
      // The first part of each list only: the rest is used by no record at all.
      return static_cast<int32_t>(dead[random_.Below((dead.size() + 1) / 2)]);
    }
    const std::vector<uint32_t>& met = met_[kind.primary];
    return met.empty() ? -1 : static_cast<int32_t>(met[random_.Below(met.size())]);
  }

  const std::vector<Text>& texts_;
  uint32_t live_individuals_;
  Random& random_;
  std::vector<uint32_t> in_use_;  // indices of the texts in use, in record order
  std::array<std::vector<uint32_t>, kCategories> dead_;
  std::array<std::vector<uint32_t>, kCategories> met_;
  uint32_t next_new_ = 0;
  uint32_t live_done_ = 0;
  uint64_t target_ = 0;
  bool deleted_ = false;
  int32_t usa_ = -1;
  bool usa_met_ = false;
};

constexpr double kDeletedShare = 0.02;

// A date within 60 years from `from_year`.
void SetDate(uint8_t* at, Random& random, int from_year) {
  const int year = from_year + static_cast<int>(random.Below(60));
  const int month = 1 + static_cast<int>(random.Below(12));
  const int day = 1 + static_cast<int>(random.Below(28));
  PutDate(at, year, month, day);
}

void FillPlace(Walk& walk, uint8_t* record, paf::RecordKind kind, int first_slot, Random& random) {
  constexpr double kLevelFill[4] = {0.9, 0.7, 0.9, 0.6};
  for (int level = 1; level <= 4; ++level) {
    if (!random.Chance(kLevelFill[level - 1])) continue;
    int slot = first_slot + level - 1;
    paf::SetSlotPointer(record, walk.Pick(kLevelKinds[level - 1]),
                        paf::GetSlotPointer(kind, record, slot).offsets);
  }
}

}  // namespace

PafDatabase MakeLargeDatabase(const LargeOptions& options) {
  if (options.names < 1 || options.names > paf::kMaxNameRecord) {
    throw std::invalid_argument("--names must be 1 to 65535");
  }
  const uint32_t pool = options.names - 1;  // records 2 and on; record 1 is "NAME"
  const uint32_t used = options.used
                            ? *options.used
                            : std::min(pool, static_cast<uint32_t>(options.names * 7ull / 10));
  if (used > pool) throw std::invalid_argument("--used must be below --names");

  Random random(options.seed);
  std::vector<Text> texts = MakeTexts(pool);
  if (options.order == TextOrder::kSorted) {
    std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
      return paf::CompareNames(StoredNameKey(a.text), StoredNameKey(b.text)) < 0;
    });
  } else {
    Shuffle(texts, random);
  }
  std::vector<uint32_t> order(texts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  Shuffle(order, random);
  for (uint32_t i = 0; i < used; ++i) texts[order[i]].used = true;
  // "USA" is always in use, as in every database with United States places.
  auto usa =
      std::find_if(texts.begin(), texts.end(), [](const Text& t) { return t.text == "USA"; });
  if (usa != texts.end() && !usa->used && used > 0) {
    auto other = std::find_if(texts.begin(), texts.end(), [](const Text& t) { return t.used; });
    other->used = false;
    usa->used = true;
  }

  PafDatabase db;
  for (const Text& text : texts) db.AddName(text.text);
  for (std::size_t i = 0; i < paf::kIndividualRecordSize; ++i) {
    db.individual_zero()[i] = static_cast<uint8_t>(0xC0 + i % 32);
  }
  for (std::size_t i = 0; i < paf::kMarriageRecordSize; ++i) {
    db.marriage_zero()[i] = static_cast<uint8_t>(0xE0 + i % 16);
  }

  const uint32_t record_count = options.individuals + options.marriages;
  std::vector<bool> deleted(record_count);
  uint32_t live_individuals = 0;
  for (uint32_t i = 0; i < record_count; ++i) {
    deleted[i] = random.Chance(kDeletedShare);
    if (!deleted[i] && i < options.individuals) ++live_individuals;
  }
  Walk walk(texts, std::max<uint32_t>(live_individuals, 1), random);

  constexpr SlotKind kGivenSlot = {kGiven, kGiven, 0.0};
  constexpr SlotKind kSurnameSlot = {kSurname, kSurname, 0.0};
  constexpr double kEventShare[4] = {0.9, 0.35, 0.6, 0.4};
  for (uint32_t rin = 1; rin <= options.individuals; ++rin) {
    paf::IndividualRecord record{};
    walk.StartRecord(deleted[rin - 1], paf::kIndividual);
    const auto put = [&](int slot, const SlotKind& kind, double share) {
      if (!random.Chance(share)) return;
      paf::SetSlotPointer(record.data(), walk.Pick(kind),
                          paf::GetSlotPointer(paf::kIndividual, record.data(), slot).offsets);
    };
    put(1, kSurnameSlot, 0.98);
    put(2, kGivenSlot, 0.95);
    put(3, kGivenSlot, 0.55);
    put(4, kGivenSlot, 0.08);
    put(5, kGivenSlot, 0.04);
    for (int event = paf::kBirth; event <= paf::kBurial; ++event) {
      if (!random.Chance(kEventShare[event - 1])) continue;
      FillPlace(walk, record.data(), paf::kIndividual, paf::IndividualPlaceSlot(event, 1), random);
      SetDate(record.data() + IndividualDateOffset(event), random, 1780 + 20 * event);
    }
    put(22, kGivenSlot, 0.05);
    put(23, kSurnameSlot, 0.05);
    put(24, kGivenSlot, 0.03);
    if (deleted[rin - 1]) record[paf::kIndividualDeletedOffset] = paf::kDeletedMark;
    record[kSexOffset] = random.Chance(0.5) ? 'M' : 'F';
    PutNumber(record.data(), kFirstMarriageOffset, random.Below(options.marriages + 1));
    PutNumber(record.data(), kParentsOffset, random.Below(options.marriages + 1));
    PutNumber(record.data(), kRinOffset, rin);
    db.AddIndividual(record);
  }
  for (uint32_t mrin = 1; mrin <= options.marriages; ++mrin) {
    paf::MarriageRecord record{};
    walk.StartRecord(deleted[options.individuals + mrin - 1], paf::kMarriage);
    PutNumber(record.data(), kHusbandOffset, 1 + random.Below(options.individuals));
    PutNumber(record.data(), kWifeOffset, 1 + random.Below(options.individuals));
    SetDate(record.data() + kMarriageDateOffset, random, 1800);
    if (random.Chance(0.7)) FillPlace(walk, record.data(), paf::kMarriage, 1, random);
    if (random.Chance(0.03)) {
      paf::SetSlotPointer(record.data(), walk.Pick(kSurnameSlot),
                          paf::GetSlotPointer(paf::kMarriage, record.data(), 5).offsets);
    }
    PutNumber(record.data(), kMrinOffset, mrin);
    if (deleted[options.individuals + mrin - 1]) {
      record[paf::kMarriageDeletedOffset] = paf::kDeletedMark;
    }
    db.AddMarriage(record);
  }
  if (walk.introduced() < walk.in_use()) {
    throw std::invalid_argument("the records can hold only " + std::to_string(walk.introduced()) +
                                " of the " + std::to_string(walk.in_use()) +
                                " texts in use: give more records or a smaller --used");
  }
  db.LinkNameTree();
  return db;
}

}  // namespace tools
