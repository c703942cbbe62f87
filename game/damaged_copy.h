#pragma once
// Keeps a file that did not load: renamed to "<path>.bad-<UTC time>" (never over an earlier
// copy), and only the newest `keep` of those copies stay.
#include <string>

// False with `error` set when the file could not be moved; a missing file is fine. `keptAs`
// gets the copy's path (empty when there was nothing to keep).
bool KeepDamagedCopy(const std::string& path, int keep, std::string& keptAs, std::string& error);
