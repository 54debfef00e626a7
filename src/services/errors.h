// The numbers a failure is known by: the error trap's error numbers (what went wrong) and the
// program's location numbers (where), each with its sentence. errors.cpp holds the one table of
// them; the README's two lists are checked against it.
#pragma once
#include <span>
#include <string_view>

namespace tk {

// Error numbers of the automatic-mode error trap and of the readers' failures, by kind.
enum ErrorNumber : int {
  kErrBadValue = 5,
  kErrOutOfMemory = 7,
  kErrIndex = 9,
  kErrTypeMismatch = 13,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrFileOpen = 55,
  kErrDeviceIO = 57,
  kErrFileExists = 58,
  kErrDiskFull = 61,
  kErrPastEnd = 62,
  kErrBadRecord = 63,
  kErrBadFileName = 64,
  kErrTooManyFiles = 67,
  kErrDeviceUnavailable = 68,
  kErrPermission = 70,
  kErrDiskNotReady = 71,
  kErrMedia = 72,
  kErrPathAccess = 75,
  kErrPathNotFound = 76,
};

// Location numbers: every place that can fail has its own; the error trap writes it after
// "at line".
namespace loc {
constexpr int kNone = 0;
constexpr int kConfigCreate = 101;  // creating an absent configuration
constexpr int kConfigRead = 102;    // reading it at start-up
constexpr int kConfigWrite = 103;   // writing it after a settings form
constexpr int kBulletinOpen = 120;      // opening a bulletin file to load it
constexpr int kBulletinRead = 121;      // reading it
constexpr int kBulletinBody = 122;      // writing its body into the body work file
constexpr int kBulletinWrite = 123;     // writing the bulletin file
constexpr int kBulletinSaveBody = 124;  // reading the body work file for the save
constexpr int kBodyCreate = 150;    // creating an absent body work file
constexpr int kBodyDelete = 151;    // deleting it for a new bulletin
constexpr int kImportRead = 152;    // reading the file to import
constexpr int kImportAppend = 153;  // rewriting the body work file with the imported lines
constexpr int kEditCopy = 154;      // the editor's UTF-8 copy of the body, made or read back
constexpr int kOutputWrite = 170;  // creating or writing a display file
constexpr int kOutputBody = 171;   // reading the body work file into it
constexpr int kExportWrite = 180;  // writing the page or the picture
constexpr int kExportBody = 181;   // reading the body
constexpr int kStartupKeepBody = 200;
constexpr int kLogOpen = 201;
constexpr int kLogWrite = 202;
constexpr int kExitDeleteBody = 203;
constexpr int kExitDeleteBackup = 204;
constexpr int kAutoCopyBody = 206;
constexpr int kAutoLoad = 207;
constexpr int kLibraryIndex = 250;  // 251, the footer index's own read, is no more
constexpr int kLibraryLookup = 252;
constexpr int kLibraryRead = 253;
constexpr int kLibraryDescriptions = 254;
constexpr int kPreviewBody = 260;  // reading the body work file
constexpr int kMenuCreate = 270;   // creating the bulletin menu's bulletin file
constexpr int kMenuBody = 271;     // writing the bulletin menu's new body
constexpr int kSiteWrite = 272;    // writing the site's index, feed and folders
}  // namespace loc

struct NumberedSentence {
  int number;
  std::string_view sentence;
};
// The table, in rising order of number.
std::span<const NumberedSentence> ErrorNumbers();
std::span<const NumberedSentence> LocationNumbers();
// The sentence of a number; empty for a number the table does not hold.
std::string_view ErrorSentence(int number);
std::string_view LocationSentence(int number);

}  // namespace tk
