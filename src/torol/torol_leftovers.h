// What a killed quernix-torol run leaves behind, found by the next run: files set aside in the
// folder's private directories, which are put back, and unfinished copies in a destination's
// private directories, which are removed. Every entry is reached through a directory of the
// user's own, mode 0700, never by a name another user can swap.
#pragma once

#include <functional>
#include <string>

namespace torol {

enum class Leftovers { Report, Restore };

// AT_FDCWD.
inline constexpr int kCurrentFolder = -100;

using ReportLine = std::function<void(const std::string&)>;

// The files that interrupted runs set aside in the folder `folder` (a descriptor; AT_FDCWD, the
// default, for the current folder), shown as `folder_name` (empty: by bare names): put back
// under their names, never replacing a file (Restore), or only reported (Report). One line each.
void restore_set_aside(Leftovers what, const ReportLine& report, int folder = kCurrentFolder,
                       const std::string& folder_name = {});

// The unfinished copies that interrupted runs left in the destination `folder` (shown as
// `folder_name`): removed, one line each.
void remove_unfinished_copies(int folder, const std::string& folder_name, const ReportLine& report);

}  // namespace torol
