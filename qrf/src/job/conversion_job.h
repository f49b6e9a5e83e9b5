// The body of one job, run once on the worker thread with RunState Running.
#pragma once

#include <functional>

namespace qrf {

void RunConversionJob();

// Tests replace the job body to drive job control alone; null restores it.
void SetJobBodyForTesting(std::function<void()> body);
void RunJobBody();

}  // namespace qrf
