// The test seam of the program: its routines one at a time, and the program-wide state they
// read and leave, for tests, fuzzers and benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "quernix/quernix.h"

namespace quernix {

struct RoutineAccess {
  static void CHECK(Quernix& q) { q.CHECK(); }
  static void FINDCRC(Quernix& q) { q.FINDCRC(); }
  static void OPENBATCH(Quernix& q) { q.OPENBATCH(); }
  static std::string& S(Quernix& q) { return q.S; }
  static std::string& INF(Quernix& q) { return q.INF; }
  static std::int32_t& FCRC(Quernix& q) { return q.FCRC; }
  static const std::string& S1(const Quernix& q) { return q.S1; }
  static const std::string& S2(const Quernix& q) { return q.S2; }
  static const std::string& S3(const Quernix& q) { return q.S3; }
  static core::ByteFile& F(Quernix& q) { return q.F; }
  static core::TextIn& FF(Quernix& q) { return q.FF; }
  static core::LookupRoad lookup_road(const Quernix& q) { return q.lookup_road_; }
};

}  // namespace quernix
