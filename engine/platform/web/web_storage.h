#pragma once
// The data folder of a page: the browser's file system lives in memory, so the folder is
// backed by IndexedDB. Its files are read in once before the game starts and copied back
// after every write, so the progress survives a reload or a closed tab.
#include <string>

namespace engine {

// Mounts IndexedDB at `folder` (made if missing) and reads its files in; `ready` runs once
// that is done, with false when the browser has no usable IndexedDB (the game then plays
// with a folder that lasts as long as the page).
void MountPersistentFolder(const std::string& folder, void (*ready)(bool persistent));

// Starts copying the folder to IndexedDB. A call while a copy runs is folded into one more
// copy after it, so the last write always reaches storage.
void PersistFolder();

}  // namespace engine
