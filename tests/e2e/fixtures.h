// The fixture library's files and report texts, in the suite's namespace.
#pragma once

#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {

using fixtures::bad_header;
using fixtures::cas_image;
using fixtures::catalogue;
using fixtures::del_line;
using fixtures::found;
using fixtures::game_image;
using fixtures::kClosing;
using fixtures::kGameCrc;
using fixtures::kPrompt;
using fixtures::lines;
using fixtures::not_cas;
using fixtures::not_found;
using fixtures::open_error;
using fixtures::Record;
using fixtures::report_number;

}  // namespace e2e
