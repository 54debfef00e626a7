// The one table of error and location numbers and their sentences.
#include "services/errors.h"

#include <algorithm>

namespace tk {

namespace {

// Turns an error or location number into its sentence through two constant tables, one for what
// went wrong and one for where. A lookup by number goes through Find, a binary search, so both
// tables must stay in rising order; Rising checks that while the program is compiled. The same
// arrays are also handed out whole as spans, for callers that list every entry. Nothing here
// changes at run time, and the sentences are string literals, so the views and spans returned stay
// valid as long as the program runs.
constexpr NumberedSentence kErrors[] = {
    {kErrBadValue,
     "a value the program cannot use (an unknown bulletin version, a corrupt data file), or another failure"},
    {kErrOutOfMemory, "out of memory"},
    {kErrIndex, "a value out of range"},
    {kErrTypeMismatch, "a form item of a data type the program does not know (\"TYPE Error\")"},
    {kErrBadFileNumber, "a file that is not open"},
    {kErrFileNotFound, "file not found (also a form, menu or help file that cannot be read)"},
    {kErrBadFileMode, "a file used in a way its opening does not allow"},
    {kErrFileOpen, "file already open"},
    {kErrDeviceIO, "device I/O error"},
    {kErrFileExists, "file already exists"},
    {kErrDiskFull, "disk full"},
    {kErrPastEnd, "file ends early"},
    {kErrBadRecord, "no such form, menu set or help screen, or one that runs outside its file"},
    {kErrBadFileName, "bad file name"},
    {kErrTooManyFiles, "too many files open"},
    {kErrDeviceUnavailable, "device unavailable"},
    {kErrPermission, "permission denied"},
    {kErrDiskNotReady, "disk not ready"},
    {kErrMedia, "disk media error"},
    {kErrPathAccess, "not a plain file: a folder, FIFO, device or dangling link"},
    {kErrPathNotFound, "path not found"},
};

// A new location goes in at its place by number, not at the end. 251 stands as a bare number
// because errors.h has no constant for it; its entry keeps a lookup of 251 from coming back empty.
constexpr NumberedSentence kLocations[] = {
    {loc::kNone, "no location known"},
    {loc::kConfigCreate, "configuration: creating an absent TESSERA2.CFG at start-up"},
    {loc::kConfigRead, "configuration: reading TESSERA2.CFG"},
    {loc::kConfigWrite, "configuration: writing TESSERA2.CFG after a settings form"},
    {loc::kBulletinOpen, "bulletin file: opening or reading a bulletin file to load it"},
    {loc::kBulletinRead, "bulletin file: a bulletin file that ends early"},
    {loc::kBulletinBody, "bulletin file: writing the loaded body into TESSERA2.DTA"},
    {loc::kBulletinWrite, "bulletin file: writing Name.TK"},
    {loc::kBulletinSaveBody, "bulletin file: reading TESSERA2.DTA for the save"},
    {loc::kBodyCreate, "body work file: creating an absent TESSERA2.DTA"},
    {loc::kBodyDelete, "body work file: deleting TESSERA2.DTA for a new bulletin"},
    {loc::kImportRead, "import: reading the file to import"},
    {loc::kImportAppend, "import: reading TESSERA2.DTA and writing it again with the imported lines"},
    {loc::kEditCopy, "editor: writing the UTF-8 copy TESSERA2.UTF, or reading it back into TESSERA2.DTA"},
    {loc::kOutputWrite, "output writer: creating or writing a display file"},
    {loc::kOutputBody, "output writer: reading TESSERA2.DTA into a display file"},
    {loc::kExportWrite, "export: writing the HTML page or the PNG picture"},
    {loc::kExportBody, "export: reading the body for the page or the picture"},
    {loc::kStartupKeepBody, "start-up: keeping a left-over TESSERA2.DTA as TESSERA2.SAV"},
    {loc::kLogOpen, "automatic mode: opening TESSERA2.LOG"},
    {loc::kLogWrite, "automatic mode: writing a line to TESSERA2.LOG"},
    {loc::kExitDeleteBody, "exit: removing TESSERA2.DTA"},
    {loc::kExitDeleteBackup, "exit: removing TESSERA2.BAK"},
    {loc::kAutoCopyBody, "automatic mode with /T: copying the /T file into the run's body"},
    {loc::kAutoLoad, "automatic mode: the bulletin file could not be loaded"},
    {loc::kLibraryIndex, "design library: header index pass"},
    {251, "(no longer used: both indexes come from the one pass of 250)"},
    {loc::kLibraryLookup, "design library: looking up a design"},
    {loc::kLibraryRead, "design library: reading every record (dumper, tests)"},
    {loc::kLibraryDescriptions, "design library: reading the descriptions of a pick list"},
    {loc::kPreviewBody, "preview: reading TESSERA2.DTA"},
    {loc::kMenuCreate, "bulletin menu: creating the menu's bulletin file"},
    {loc::kMenuBody, "bulletin menu: writing the menu's new body"},
    {loc::kSiteWrite, "site: writing the index, the feed and the site's folders"},
};

// Compares each entry with the one before it. Equal numbers fail as well as falling ones, so 250,
// 250 is refused just like 252, 250.
constexpr bool Rising(std::span<const NumberedSentence> table) {
  // Starts at 1 because the body reads entry i - 1; a table of no entries or one entry passes
  // without a comparison.
  for (size_t i = 1; i < table.size(); ++i)
    if (table[i - 1].number >= table[i].number) return false;
  return true;
}
// An entry out of place or a repeated number stops the build here, where Find would otherwise miss
// sentences without a sign.
static_assert(Rising(kErrors) && Rising(kLocations), "each number once, in rising order");

std::string_view Find(std::span<const NumberedSentence> table, int number) {
  // Gives the first entry whose number is not below the one sought, which need not be equal:
  // location 205 lands on 206, and error 80 runs past 76 to the end.
  auto it = std::lower_bound(table.begin(), table.end(), number,
                             [](const NumberedSentence& e, int n) { return e.number < n; });
  // The end is tested before the entry is read, since there is none to read there. Location 205,
  // having landed on 206, fails the second test and gives an empty view.
  return it != table.end() && it->number == number ? it->sentence : std::string_view();
}

}  // namespace

std::span<const NumberedSentence> ErrorNumbers() { return kErrors; }
std::span<const NumberedSentence> LocationNumbers() { return kLocations; }
// No entry has an empty sentence, so an empty result means that the number is not in the table.
std::string_view ErrorSentence(int number) { return Find(kErrors, number); }
// Number 0 is an entry here and gives a sentence, while error number 0 gives an empty view.
std::string_view LocationSentence(int number) { return Find(kLocations, number); }

}  // namespace tk
