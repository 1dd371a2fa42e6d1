// quernix-torol's acts on Windows: each file opened once by its name and held (sharing reading
// only, a link or junction never followed), then re-checked, deleted or moved through that very
// handle (system/win32/held_file_win32.h). No other program can write, rename or delete it
// meanwhile, so nothing is set aside in the folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "system/win32/held_file_win32.h"
#include "torol/torol_acting.h"

namespace torol {

struct Acting::State {
  // `destination`: the full path of --move-to's folder, or nothing.
  State(platform::System& real, std::optional<std::wstring> destination)
      : system(real), into(std::move(destination)) {}

  platform::System& system;
  std::optional<std::wstring> into;
  // The file of the last first look, until its re-check takes it.
  std::unique_ptr<platform::win32::HeldFile> looked;
  // The file the last re-check identified, owned by what the re-check gave.
  platform::win32::HeldFile* checked = nullptr;
  unsigned copies = 0;  // the hidden copies made, for their names
};

// The unfinished copies that interrupted runs left in the folder `folder` (full path, shown as
// `folder_name`): removed, one line each for `report`.
void remove_unfinished_copies(const std::wstring& folder, const std::string& folder_name,
                              const std::function<void(const std::string&)>& report);

}  // namespace torol
