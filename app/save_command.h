#pragma once
// The support command `jellyrun [--data-dir DIR] save [--data-dir DIR] show [--data-dir DIR]`: prints the decoded
// progress record as one JSON line, {"level":N,"money":M}. It only reads the save file.
//
// Exit codes: 0 shown; 1 no save file; 2 the file cannot be read or decoded; 3 a malformed
// key setting; 64 a usage error. Each failure writes a one-line reason (never the key) to `err`.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// `args` are the words after the program name, beginning with "save".
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same with argv[0] == "save", on standard output and standard error.
int RunSaveCommand(int argc, char** argv);

// The words of the save command when the game's words (after the program name) are one:
// "save" first, or after the game's own data folder option ("--data-dir DIR" or
// "--data-dir=DIR"), which then moves behind "save". Nothing for any other command line.
std::optional<std::vector<std::string>> SaveCommandWords(const std::vector<std::string>& words);
