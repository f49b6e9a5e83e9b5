// How close a coded picture is to its reference: PSNR and SSIM on luma, and
// the mean and 5th percentile of a run of such figures.
#pragma once

#include <vector>

#include "reader/qrf_reader.h"

namespace quality {

// Luma Y' = 0.299 R + 0.587 G + 0.114 B of every pixel, rows top-down.
std::vector<double> Luma(const qrf::RgbImage& picture);

// 10 log10(255^2 / MSE) of the two lumas; 100 dB for identical pictures.
double LumaPsnr(const std::vector<double>& a, const std::vector<double>& b);

// Mean SSIM over every 11 x 11 window that lies inside the picture, with a
// Gaussian of sigma 1.5, K1 0.01 and K2 0.03 of 255. Pictures smaller than
// the window count as one window the picture's size.
double LumaSsim(const std::vector<double>& a, const std::vector<double>& b, int width, int height);

struct Summary {
  double mean = 0;
  double fifthPercentile = 0;  // the value 5 % of the way up the sorted run
};
Summary Summarise(std::vector<double> values);

}  // namespace quality
