// The body of one job, run once on the worker thread with RunState Running.
#pragma once

namespace qrf {

void RunConversionJob();

}  // namespace qrf
