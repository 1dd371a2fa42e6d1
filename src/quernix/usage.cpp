// What the program says about itself: `--help` and `--version`.
#include "quernix/quernix.h"

#ifndef QUERNIX_VERSION
#error "QUERNIX_VERSION is set by the build, from the project version"
#endif

namespace quernix {

// Each call writes one line, so a sentence too long for a line is split by hand between two calls,
// as the one about the DEL line is.
void Quernix::HELP() {
  WRITELN({own("Usage: quernix PATTERN...   check the CAS images the patterns match")});
  WRITELN({own("       quernix              look up one typed raw CRC")});
  WRITELN({own("       quernix -- PATTERN...  the same, for patterns that begin with -")});
  WRITELN({own("       quernix --help | --version")});
  WRITELN({own("Each image's raw CRC is looked up in quernixa.txt; every identified image")});
  WRITELN({own("gets a DEL line in torol.bat. In a pattern * is any run of characters and")});
  WRITELN({own("? one character; letters match without regard to case.")});
}

// QUERNIX_VERSION must be a string literal, since the compiler joins it to the one before it.
void Quernix::VERSION() { WRITELN({own("quernix " QUERNIX_VERSION)}); }

}  // namespace quernix
