// quernix-add's report on standard output: a line for each image, the three lines of each
// record after its image's line, and a summary.
#pragma once

#include <string>

#include "add/plan.h"

namespace add {

// How the report is written: after a dry run, an append, or a write that failed.
enum class Outcome { DryRun, Added, NotAdded };

// Whether names are shown in UTF-8 (a UTF-8 locale), or as the bytes they are.
enum class Names { Utf8, Bytes };

std::string report(const Plan& plan, Outcome outcome, Names names);

// A path as the report shows it.
std::string shown_path(std::string_view path, Names names);

}  // namespace add
