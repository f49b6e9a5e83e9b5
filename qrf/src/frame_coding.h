// Record strips and the JPEG quality search that fills each record.
#pragma once

namespace qrf {

// Start values of a job's records (grouping, padded height, quality bounds).
void PrepareRecords();

// Copies frameImage into the next slot of recordImage. Caller holds ImageLock().
void PlaceFrame();

// Codes the full strip and appends one record to ".video". Caller holds
// ImageLock().
void EncodeRecord();

}  // namespace qrf
