// The one line a terminal shows while qrfconv -j converts several files.
#include <gtest/gtest.h>

#include "parallel_jobs.h"

namespace qrfconv {
namespace {

// Two rules show in the expected lines: folders are dropped from each destination, and hours are
// not padded, so 3661 seconds print as 1:01:01.
TEST(ParallelProgress, NamesEachRunningFileByItsDestinationsName) {
  struct Case {
    std::size_t done;
    std::vector<RunningFile> running;
    std::chrono::seconds elapsed;
    const char* line;
  };
  const Case cases[] = {
      {0,
       {{"out/a.QRF", 0}, {"out/b.QRF", 0}},
       std::chrono::seconds(0),
       "0 of 8 done  a.QRF 0%  b.QRF 0%  elapsed 0:00:00"},
      {3,
       {{"/x/clip (2).QRF", 45}, {"talk.QRF", 5}},
       std::chrono::seconds(75),
       "3 of 8 done  clip (2).QRF 45%  talk.QRF 5%  elapsed 0:01:15"},
      {7,
       {{"out/last.QRF", 99}},
       std::chrono::seconds(3661),
       "7 of 8 done  last.QRF 99%  elapsed 1:01:01"},
  };
  // The total stays 8 while done and running need not add up to it: with 3 done and 2 running, the
  // other 3 files go unmentioned.
  for (const Case& c : cases)
    EXPECT_EQ(ParallelProgressText(c.done, 8, c.running, c.elapsed), c.line);
}

}  // namespace
}  // namespace qrfconv
