// A test that runs qrfconv to its end and keeps what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qrfconv_process.h"
#include "scratch_folder.h"

namespace qrfconv::testing {

class QrfconvRunFixture : public ::testing::Test {
 protected:
  // The exit status; out_ and err_ hold what it wrote. A run never leaves
  // a temporary file behind.
  int Run(std::vector<std::string> args) {
    QrfconvProcess program(scratch_, std::move(args));
    const int status = program.Wait();
    out_ = program.Out();
    err_ = program.Err();
    EXPECT_EQ(program.TemporaryFiles(), std::vector<std::string>{});
    return status;
  }

  ScratchFolder scratch_;
  std::string out_;
  std::string err_;
};

}  // namespace qrfconv::testing
