// Moving a file into another folder without ever replacing one there, and the whole copy that
// takes its place across file systems: quernix-torol's move and quernix-add's library share
// them. POSIX only.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/platform.h"

namespace companion {

// Renames `name` of the directory `from` to `to_name` in `to`, never replacing a file there: 0,
// or the errno of the failure (EEXIST for a name taken, EXDEV across file systems). Safe only
// where `from` is a directory nobody else can change.
int move_entry(int from, const std::string& name, int to, const std::string& to_name) noexcept;

// Copies the whole of `file` (from its start, through the descriptor that was checked) into the
// folder `dir` under `name`, with the mode and times of `source`, never replacing a file there:
// written into an unnamed file (O_TMPFILE), flushed, and only then linked under its name, so
// that a run killed meanwhile leaves nothing. False with the errno in `error`; see
// no_unnamed_files.
bool copy_unnamed(int dir, const std::string& name, platform::File& file, const struct stat& source,
                  int& error);

// Whether copy_unnamed failed only because the folder's file system has no unnamed files (or
// /proc is missing to link one): copy_named is the way there.
bool no_unnamed_files(int error) noexcept;

// The same copy created under `name` in `dir` (exclusively), filled and flushed; removed again
// when it cannot be completed. `dir` should be a private directory: the name is seen meanwhile.
bool copy_named(int dir, const std::string& name, platform::File& file, const struct stat& source,
                int& error);

}  // namespace companion
