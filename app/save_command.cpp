/*
 * Recognises the `save` command among the program's words and prints the decoded progress record
 * without starting the game. SaveCommandWords decides whether the words are such a command and
 * moves a leading data folder option behind `save`. RunSaveCommand then drops that first word,
 * parses the rest and calls Show, which reads and decodes the file. The record and the help go to
 * `out`, reasons for a failure to `err`, and the result is the exit code.
 */
#include "app/save_command.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "engine/core/cli_checks.h"
#include "engine/core/error.h"
#include "engine/platform/data_folder.h"
#include "engine/services/file_io.h"
#include "game/save_codec.h"
#include "game/save_settings.h"

namespace {

// A refused command line exits 2, as the game's own does.
constexpr int kShown = 0, kMissing = 1, kUsage = 2, kBadSetting = 3, kDamaged = 4;

// The key is resolved before the file is looked for, so a malformed key setting is reported even
// when there is no save. No folder lock is taken, so this also works while a game holds the
// folder.
int Show(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  std::string folder;
  try {
    folder = engine::ResolveDataFolder(dataDir);
  } catch (const engine::Error& e) {
    err << "jellyrun save: " << e.what() << "\n";
    return kMissing;
  }
  SaveKey key;
  try {
    key = ResolveSaveKey();
  } catch (const engine::Error& e) {
    err << "jellyrun save: " << e.what() << "\n";
    return kBadSetting;
  }
  const std::string path = folder + "/Save/Save.save";
  if (!engine::FileExists(path)) {
    err << "jellyrun save: no save file at " << path << "\n";
    return kMissing;
  }
  std::string text, error;
  // The size limit keeps an oversized file from being loaded whole. Any outcome but kRead ends as
  // kDamaged, even a file that vanished since the check above.
  if (engine::ReadFileUpTo(path, savecodec::kMaxFileBytes, text, error) != engine::ReadOutcome::kRead) {
    err << "jellyrun save: " << error << "\n";
    return kDamaged;
  }
  try {
    // Decoding finishes before anything is written, so a damaged file leaves `out` untouched.
    out << savecodec::RecordJson(savecodec::DecodeFile(text, key.Key(), key.Iv())) << "\n";
  } catch (const SaveFormatError& e) {
    err << "jellyrun save: " << path << " is damaged: " << e.what() << "\n";
    return kDamaged;
  }
  return kShown;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App cli{"Support commands for the progress record", "jellyrun save"};
  cli.require_subcommand(1);
  cli.footer(
      "Exit codes: 0 shown, 1 no save file (or no data folder), 2 a refused command line, 3 a malformed key "
      "setting, 4 a damaged save file.");
  std::string dataDir;
  const char* dataDirHelp = "the persistent data folder (default: $XDG_DATA_HOME/jellyrun)";
  cli.add_option("--data-dir", dataDir, dataDirHelp)->check(engine::cli::NotBlank());
  CLI::App* show = cli.add_subcommand("show", "print the decoded save record as one JSON line");
  // Bound to the same variable as the option above, so the folder may stand on either side of
  // `show`.
  show->add_option("--data-dir", dataDir, dataDirHelp)->check(engine::cli::NotBlank());

  // CLI11 takes the arguments in reverse order, without the command's own name.
  std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  std::reverse(rest.begin(), rest.end());
  const std::string firstWord = rest.empty() ? std::string() : rest.back();  // parse consumes `rest`
  try {
    // The two help exceptions derive from ParseError, so their handlers must stay ahead of the
    // general one.
    cli.parse(rest);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    return kShown;
  } catch (const CLI::CallForAllHelp&) {
    out << cli.help();
    return kShown;
  } catch (const CLI::ParseError& e) {
    // A word that is no command: name it (CLI11's own message only says one is needed).
    if (!firstWord.empty() && firstWord[0] != '-' && firstWord != "show") {
      err << "jellyrun save: unknown command \"" << firstWord << "\"; the command is: show\n";
      return kUsage;
    }
    err << "jellyrun save: " << e.what() << "\n";
    return kUsage;
  }
  if (show->parsed()) return Show(dataDir, out, err);
  return kUsage;
}

std::optional<std::vector<std::string>> SaveCommandWords(const std::vector<std::string>& words) {
  const std::string option = "--data-dir";
  size_t save = 0;
  if (words.size() >= 3 && words[0] == option) {
    save = 2;
  } else if (!words.empty() && words[0].rfind(option + "=", 0) == 0) {
    save = 1;
  }
  if (save >= words.size() || words[save] != "save") return std::nullopt;
  std::vector<std::string> out(words.begin() + static_cast<std::ptrdiff_t>(save), words.end());
  // {--data-dir, d, save, show} becomes {save, --data-dir, d, show}.
  if (save == 2) out.insert(out.begin() + 1, {words[0], words[1]});
  if (save == 1) out.insert(out.begin() + 1, words[0]);
  return out;
}

int RunSaveCommand(int argc, char** argv) {
  return RunSaveCommand(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
