// "/A*": every bulletin file of the folder regenerated, each as an automatic run of its own.
#pragma once
#include <string>
#include <vector>

namespace tk {

// True when the last /A word of the command line is "/A*".
bool WantsAllBulletins(const std::vector<std::string>& words);

// The bulletin files (*.TK in any letter case, plain files only) of the current folder, as
// their names stand, in name order. A folder that cannot be listed gives none, and the reason
// in error when one is given.
std::vector<std::string> BulletinFilesHere(std::string* error = nullptr);

// Runs every bulletin file as an automatic run of its own, in child processes, jobs of them at
// a time, with the words of the command line and the "/A*" word replaced by "/A" and the file's
// base name. The whole is one turn of the folder (the log's lock is held throughout); each run's
// log block, and what it prints, is written out whole in name order. Goes on after a failed run
// and returns the worst status (signals, then a log that could not be written or stayed locked,
// a fatal start-up, the trap, a failed step, success). Lines for standard error go to errors: a
// refusal (/T, no bulletins) or the summary when a run failed.
int RunAllBulletins(const std::vector<std::string>& words, int jobs, std::vector<std::string>& errors);

// The cores this process may run on (at least 1).
int DefaultJobs();

// Takes "--jobs N" (or "--jobs=N") out of words into jobs (DefaultJobs() without one); false
// with a one-line error when its value is not a number from 1 to 1024.
bool TakeJobs(std::vector<std::string>& words, int& jobs, std::string& error);

// One automatic run in a process of its own (a fork of this one), headless, printing what a
// single run prints; its exit status, or 128 + n when a signal ended it.
int RunAutomaticInChild(const std::vector<std::string>& words);

}  // namespace tk
