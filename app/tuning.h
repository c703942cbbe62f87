#pragma once
// Every value the game's scene sets on its components, with the defaults the game ships with
// (one row each in app/tuning_table.h). `jellyrun --tuning FILE` overrides any of them from a
// JSON object of the same names.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/tuning_table.h"

struct Tuning {
#define JELLYRUN_TUNING_MEMBER(name, type, value, bounds, where) type name = value;
  JELLYRUN_TUNING_VALUES(JELLYRUN_TUNING_MEMBER)
#undef JELLYRUN_TUNING_MEMBER

  // Overrides the named members present in `json`; unknown names (the message lists the known
  // ones), wrong types and values outside a value's bounds (a forward speed, piece length or
  // grid size of 0 or less, say: no level could be finished with them) are errors
  // (engine::Error with the member's name), and leave every value as it was.
  void Apply(const nlohmann::json& json);
  // Reads and applies a JSON file; engine::Error on an unreadable or malformed file.
  void ApplyFile(const std::string& path);
  // Every value by its name, as a tuning file holds them.
  nlohmann::json ToJson() const;
};
