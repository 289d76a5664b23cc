/*
 * Holds the vocabulary for made-up databases: ready names and places, and pieces to be joined into
 * further surnames, towns and counties. The vectors are built at program start in the order of
 * definition, and the joined lists copy from lists above them, so a source list must stay above
 * its user. Lists in the unnamed namespaces reach other files only through kTowns and kStates.
 * Each single entry fits the 16 characters of a name record, but joined pieces may not.
 */
#include "tools/word_lists.h"

#include <initializer_list>

namespace tools {
namespace {

// Copies the strings in the order of the arguments and keeps repeats. The pointers must lead to
// vectors that are already constructed: with kTowns moved above kTownsAbroad, this would read a
// vector that does not exist yet.
std::vector<std::string> Joined(std::initializer_list<const std::vector<std::string>*> lists) {
  std::vector<std::string> joined;
  for (const std::vector<std::string>* list : lists)
    joined.insert(joined.end(), list->begin(), list->end());
  return joined;
}

}  // namespace

// An octal escape is one byte, the letter's code in DOS code page 437: \202 in Andr\202 is an e
// with an acute accent. The text is not UTF-8, and Andr\202 takes 5 characters of a name record.
// Octal ends after three digits; in a hex escape, the f and e of Sch\204fer would be read as part
// of the number.
const std::vector<std::string> kGivenNames = {
    "John",          "William",      "James",     "George",    "Charles",  "Thomas",
    "Joseph",        "Henry",        "Robert",    "Edward",    "Samuel",   "David",
    "Frank",         "Peter",        "Richard",   "Daniel",    "Andrew",   "Walter",
    "Harry",         "Albert",       "Frederick", "Arthur",    "Francis",  "Benjamin",
    "Isaac",         "Jacob",        "Patrick",   "Michael",   "Hans",     "Johann",
    "Heinrich",      "Karl",         "Friedrich", "Wilhelm",   "Ole",      "Lars",
    "Nils",          "Knut",         "Anders",    "Pierre",    "Jean",     "Louis",
    "Jean-Baptiste", "Andr\202",     "Ren\202",   "J\201rgen", "Mary",     "Elizabeth",
    "Sarah",         "Margaret",     "Anna",      "Catherine", "Jane",     "Ellen",
    "Martha",        "Emma",         "Alice",     "Susan",     "Hannah",   "Eliza",
    "Ann",           "Frances",      "Clara",     "Rose",      "Julia",    "Harriet",
    "Louisa",        "Lucy",         "Rebecca",   "Rachel",    "Bridget",  "Johanna",
    "Maria",         "Wilhelmina",   "Ingrid",    "Sigrid",    "Karen",    "Marie",
    "Marguerite",    "Jos\202phine", "Helen",     "Ruth",      "Edith",    "Florence",
    "Ethel",         "Mabel",        "Bertha",    "Ida",       "Minnie",   "Laura",
    "Grace",         "Nancy",        "Polly",     "Abigail",   "Mercy",    "Prudence",
    "Temperance",    "Hezekiah",     "Ezekiel",   "Nathaniel", "Jedediah", "Obadiah",
    "Silas",         "Amos",         "Levi",
};

// Thomas is both a given name and a surname. A name record holds a text whatever its use, so
// AddName refuses the second one, while Intern returns the number of the first.
const std::vector<std::string> kSurnames = {
    "Smith",         "Johnson",     "Williams",   "Brown",       "Jones",    "Miller",
    "Davis",         "Wilson",      "Anderson",   "Taylor",      "Thomas",   "Moore",
    "Martin",        "Jackson",     "Thompson",   "White",       "Harris",   "Clark",
    "Lewis",         "Robinson",    "Walker",     "Young",       "Allen",    "King",
    "Wright",        "Scott",       "Green",      "Baker",       "Adams",    "Nelson",
    "Hill",          "Campbell",    "Mitchell",   "Roberts",     "Carter",   "Phillips",
    "Evans",         "Turner",      "Parker",     "Collins",     "Edwards",  "Stewart",
    "Morris",        "Murphy",      "Cook",       "Rogers",      "Morgan",   "Cooper",
    "Peterson",      "Reed",        "Bailey",     "Bell",        "Kelly",    "Howard",
    "Ward",          "Cox",         "Richardson", "Wood",        "Watson",   "Brooks",
    "Bennett",       "Gray",        "Hughes",     "Price",       "Sanders",  "Myers",
    "Long",          "Ross",        "Foster",     "Powell",      "O'Brien",  "O'Connor",
    "McDonald",      "MacLeod",     "Sullivan",   "Fitzgerald",  "Schmidt",  "Schneider",
    "Fischer",       "Weber",       "Meyer",      "Wagner",      "Becker",   "Hoffmann",
    "Sch\204fer",    "Koch",        "Bauer",      "Richter",     "Klein",    "Wolf",
    "M\201ller",     "Schr\224der", "Olsen",      "Hansen",      "Johansen", "Larsen",
    "Andersen",      "Pedersen",    "Nilsen",     "Kristiansen", "Jensen",   "Tremblay",
    "Gagnon",        "Roy",         "C\223t\202", "Bouchard",    "Gauthier", "Morin",
    "Lavoie",        "Fortin",      "Gagn\202",   "Boudreaux",   "Fontenot", "Thibodeaux",
    "Broussard",     "Landry",      "Hebert",     "LeBlanc",     "Guidry",   "Garcia",
    "Martinez",      "Rodriguez",   "Hernandez",  "Lopez",       "Kowalski", "Nowak",
    "Wi\202niewski", "Novak",       "Horvath",    "Nagy",        "Rossi",    "Russo",
    "Bianchi",
};

namespace {

// Madison stands here twice and keeps both places in kTowns, so the size of a list is not its
// number of distinct texts. Saint Petersburg has exactly 16 characters, the most that AddName
// takes.
const std::vector<std::string> kUnitedStatesTowns = {
    "Springfield",      "Franklin",    "Greenville", "Clinton",    "Salem",       "Fairview",
    "Madison",          "Georgetown",  "Arlington",  "Ashland",    "Dover",       "Oxford",
    "Jackson",          "Milton",      "Newport",    "Auburn",     "Bristol",     "Chester",
    "Cleveland",        "Columbus",    "Dayton",     "Toledo",     "Akron",       "Cincinnati",
    "Boston",           "Worcester",   "Lowell",     "Brooklyn",   "Albany",      "Buffalo",
    "Rochester",        "Syracuse",    "Pittsburgh", "Lancaster",  "Reading",     "Erie",
    "Chicago",          "Peoria",      "Detroit",    "Lansing",    "Milwaukee",   "Madison",
    "St. Louis",        "Kansas City", "Omaha",      "Houston",    "Dallas",      "Austin",
    "New Orleans",      "Baton Rouge", "Lafayette",  "Shreveport", "Los Angeles", "Sacramento",
    "San Francisco",    "Portland",    "Seattle",    "Provo",      "Ogden",       "Salt Lake City",
    "Saint Petersburg", "Tulsa",       "Denver",
};

const std::vector<std::string> kCanadianTowns = {
    "Toronto",           "Kingston", "Hamilton", "Montr\202al", "Quebec",
    "Trois-Rivi\212res", "Victoria", "Winnipeg", "Halifax",
};

const std::vector<std::string> kTownsAbroad = {
    "London",    "Leeds",     "York",          "Manchester",  "M\201nchen", "K\224ln",
    "Hamburg",   "Bremen",    "D\201sseldorf", "N\201rnberg", "Oslo",       "Bergen",
    "Stavanger", "Trondheim", "\217lesund",    "Wien",        "Z\201rich",  "Krak\242w",
};

}  // namespace

// The groups stay in one piece: 63 towns of the United States at 0 to 62, 9 of Canada at 63 to 71
// and 18 others at 72 to 89. A longer first list moves the rest.
const std::vector<std::string> kTowns =
    Joined({&kUnitedStatesTowns, &kCanadianTowns, &kTownsAbroad});

// The 30 prefixes and 20 suffixes make 600 pairs. Some are in kTowns already, such as Spring with
// field or Ash with land, so a joined town is not always a new text.
const std::vector<std::string> kTownPrefixes = {
    "Ash",   "Oak",   "Elm",    "Cedar",  "Maple", "Pine",  "Spring", "Green", "Fair", "Rock",
    "Clear", "Brook", "Mill",   "Wood",   "Red",   "White", "Black",  "Stone", "Glen", "Lake",
    "River", "Hill",  "Bridge", "Silver", "Gold",  "Mount", "Bell",   "Marsh", "Clay", "Sand",
};
const std::vector<std::string> kTownSuffixes = {
    "field", "ville", "ton",   "burg", "dale", "wood",  "ford", "port", "land", "view",
    "haven", "mont",  "crest", "wick", "bury", "stead", "ley",  "more", "side", "creek",
};
// The blank at the end is part of the entry, so a town can follow directly. Length needs watching:
// "North " before Springfield makes 17 characters, one more than a name record holds, while "New "
// makes 15.
const std::vector<std::string> kTownWords = {"New ",  "North ", "South ", "East ", "West ",
                                             "Port ", "Fort ",  "Lake ",  "Mount "};

// Some starts, such as Bl or Str, have no vowel and need a middle to supply one. A start, a middle
// and an ending make at most 3 + 2 + 5 = 10 characters.
const std::vector<std::string> kSyllableStarts = {
    "Ab",  "Ack", "Al",  "Am",  "An",  "Ar",  "Ash", "Bal", "Bar", "Bel", "Ben", "Ber", "Bl", "Br",
    "Bur", "Cal", "Car", "Ch",  "Cl",  "Cr",  "Dal", "Dar", "Del", "Dr",  "Ed",  "El",  "Em", "Far",
    "Fel", "Fr",  "Gal", "Gar", "Gr",  "Hal", "Har", "Hel", "Her", "Hol", "Kel", "Ker", "Kr", "Lam",
    "Lan", "Lar", "Mar", "Mer", "Mor", "Nor", "Pen", "Pr",  "Ral", "Ros", "Sal", "Sch", "Sh", "St",
    "Str", "Tal", "Th",  "Tr",  "Wal", "War", "Wel", "Wh",  "Wil", "Win",
};
// Each middle begins with a vowel, so it can follow any start. 66 starts, 13 middles and 20
// endings give at most 17160 texts, fewer than the 65535 name records a large database has by
// default.
const std::vector<std::string> kSyllableMiddles = {"a",  "e",  "i",  "o",  "u",  "en", "er",
                                                   "in", "on", "an", "el", "il", "ol"};
const std::vector<std::string> kSurnameEndings = {
    "ton",  "son", "man",   "ley", "field", "ford", "well", "wood", "berg", "stein",
    "mann", "sen", "strom", "ski", "ard",   "ett",  "ick",  "ing",  "dale", "by",
};

// Washington is also a state, and Hamilton and York are also towns, so a bare county name may be a
// text that the name file holds already.
const std::vector<std::string> kCountyNames = {
    "Cuyahoga",   "Summit",     "Montgomery", "Hamilton",  "Franklin", "Lucas",       "Stark",
    "Butler",     "Sangamon",   "Cook",       "Suffolk",   "Essex",    "Middlesex",   "Worcester",
    "Kings",      "Queens",     "Albany",     "Erie",      "Monroe",   "Onondaga",    "Allegheny",
    "Lancaster",  "Berks",      "Chester",    "Bucks",     "Wayne",    "Oakland",     "Kent",
    "Harris",     "Dallas",     "Travis",     "Bexar",     "Tarrant",  "Los Angeles", "Orange",
    "San Diego",  "Sacramento", "Alameda",    "Multnomah", "King",     "Utah",        "Salt Lake",
    "Weber",      "Davis",      "Cache",      "Pinellas",  "Dade",     "Jackson",     "Jefferson",
    "Washington", "Lincoln",    "Madison",    "Clark",     "Marion",   "Greene",      "Union",
    "Warren",     "Clinton",    "Fayette",    "Johnson",   "Lake",     "Polk",        "Douglas",
    "Henry",      "Shelby",     "Hennepin",   "Ramsey",    "Tulsa",    "Frontenac",   "York",
    "Wentworth",  "Carleton",   "Simcoe",
};
// The leading blank belongs to the form: Cook and " Co." make "Cook Co.". The tree folds small
// letters to capitals, so " Co." and " CO." lead to one key and share a record. " County" adds 7
// characters, which makes Montgomery County 17, too long for a record.
const std::vector<std::string> kCountyForms = {" Co.", " County", "", " Co", " CO,", " CO."};

const std::vector<std::string> kParishNames = {
    "Orleans",    "Jefferson",  "Lafayette",  "Caddo",     "Calcasieu",   "Ouachita",
    "Rapides",    "Terrebonne", "Acadia",     "Iberia",    "Vermilion",   "St. Landry",
    "St. Martin", "Lafourche",  "Assumption", "Avoyelles", "Plaquemines", "East Baton Rouge",
};
// Plaquemines Par. has exactly 16 characters, but Plaquemines Parish has 18.
const std::vector<std::string> kParishForms = {" Parish", " Par.", ""};

namespace {

const std::vector<std::string> kStateNames = {
    "Alabama",       "Alaska",      "Arizona",        "Arkansas",      "California",
    "Colorado",      "Connecticut", "Delaware",       "Florida",       "Georgia",
    "Hawaii",        "Idaho",       "Illinois",       "Indiana",       "Iowa",
    "Kansas",        "Kentucky",    "Louisiana",      "Maine",         "Maryland",
    "Massachusetts", "Michigan",    "Minnesota",      "Mississippi",   "Missouri",
    "Montana",       "Nebraska",    "Nevada",         "New Hampshire", "New Jersey",
    "New Mexico",    "New York",    "North Carolina", "North Dakota",  "Ohio",
    "Oklahoma",      "Oregon",      "Pennsylvania",   "Rhode Island",  "South Carolina",
    "South Dakota",  "Tennessee",   "Texas",          "Utah",          "Vermont",
    "Virginia",      "Washington",  "West Virginia",  "Wisconsin",     "Wyoming",
};

// Not parallel to kStateNames: DC has no entry there, so Florida is at index 8 and FL at 9.
const std::vector<std::string> kStateCodes = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID",
    "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO",
    "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA",
    "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY",
};

// Not one entry for each state: Alaska has none, while Pennsylvania has Penn, Penna. and Pa. Each
// spelling is a text of its own.
const std::vector<std::string> kStateAbbreviations = {
    "Ala.",  "Ariz.", "Ark.",  "Calif", "Calif.", "Colo.", "Conn.", "Del.",  "D.C.",  "Fla.",
    "Ga.",   "Ill.",  "Ind.",  "Kans.", "Ky.",    "La.",   "Md.",   "Mass.", "Mich.", "Minn.",
    "Miss.", "Mo.",   "Mont.", "Nebr.", "Nev.",   "N.H.",  "N.J.",  "N.M.",  "N.Y.",  "N.C.",
    "N.D.",  "Okla.", "Ore.",  "Penn",  "Penna.", "Pa.",   "R.I.",  "S.C.",  "S.D.",  "Tenn.",
    "Tex.",  "Vt.",   "Va.",   "Wash.", "W.Va.",  "Wis.",  "Wyo.",
};

const std::vector<std::string> kProvinceNames = {
    "Ontario",      "Quebec",      "British Columbia", "Alberta",      "Manitoba",
    "Saskatchewan", "Nova Scotia", "New Brunswick",    "Newfoundland",
};

const std::vector<std::string> kProvinceCodes = {
    "ON", "QC", "PQ", "BC", "AB", "MB", "SK", "NS", "NB", "NF", "PE",
};

// Has 9 entries like kProvinceNames but is not parallel to it: the eighth is P.E.I. here and New
// Brunswick there.
const std::vector<std::string> kProvinceAbbreviations = {
    "Ont.", "Que.", "B.C.", "Alta.", "Man.", "Sask.", "N.S.", "P.E.I.", "Nfld.",
};

const std::vector<std::string> kRegionsAbroad = {
    "Bayern",          "Hessen",   "Sachsen",   "Westfalen",  "Rheinland", "Baden",
    "W\201rttemberg",  "Pommern",  "Yorkshire", "Lancashire", "Cornwall",  "Devon",
    "Gloucestershire", "Akershus", "Hordaland", "Telemark",   "Rogaland",  "Ulster",
    "Munster",         "Bretagne", "Normandie",
};

}  // namespace

// Needs all seven lists constructed, so it comes after them. A further list in the unnamed
// namespace has no effect until its address is added here.
const std::vector<std::string> kStates =
    Joined({&kStateNames, &kStateCodes, &kStateAbbreviations, &kProvinceNames, &kProvinceCodes,
            &kProvinceAbbreviations, &kRegionsAbroad});

// One country can have several spellings, such as USA, U.S.A. and United States; they are separate
// texts and take separate name records.
const std::vector<std::string> kCountries = {
    "USA",         "U.S.A.",  "United States", "Canada",  "England", "Scotland",    "Ireland",
    "Wales",       "Germany", "Deutschland",   "Prussia", "Norway",  "Norge",       "Sweden",
    "Sverige",     "Denmark", "Danmark",       "France",  "Italy",   "Netherlands", "Holland",
    "Switzerland", "Schweiz", "\231sterreich", "Austria", "Poland",  "Mexico",      "Australia",
};

}  // namespace tools
