// Record strips and the JPEG quality search that fills each record.
#pragma once

namespace qrf {

// Start values of a job's records (grouping, padded height, quality bounds).
// A frameRate below 1 counts as 1 and above 255 as 255 (the header holds 8
// bits); pictureInterval is set to match.
void PrepareRecords();

// Allocates recordImage's pixels for the job's strip. Caller holds ImageLock().
void CreateRecordStrip();

// Copies frameImage, all paddedHeight rows, into the next slot of recordImage.
// Caller holds ImageLock().
void PlaceFrame();

// Codes the full strip and appends one record to ".video". Caller holds
// ImageLock().
void EncodeRecord();

// Trial encodes of the quality search since the job's PrepareRecords.
int TrialEncodesThisJob();

}  // namespace qrf
