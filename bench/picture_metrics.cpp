/*
 * Scores one picture against another by brightness alone. Luma turns each picture into a plane of
 * doubles, LumaPsnr and LumaSsim compare two planes, and Summarise reduces a list of scores to its
 * mean and a low percentile. Both planes must have the same size, since one index walks through
 * both.
 */
#include "picture_metrics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quality {
namespace {

constexpr int kWindow = 11;
constexpr double kSigma = 1.5;
// These keep the SSIM quotient steady where means or variances are near zero: 2.55 squared is
// 6.5025 and 7.65 squared is 58.5225.
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// The weighted means of `plane` over every window that fits inside it, the
// window as wide as `columnWeights` and as high as `rowWeights` (each adding
// up to 1): along the rows, then down the columns.
std::vector<double> WindowMeans(const std::vector<double>& plane, int width, int height,
                                const std::vector<double>& columnWeights,
                                const std::vector<double>& rowWeights) {
  const int cw = static_cast<int>(columnWeights.size());
  const int rw = static_cast<int>(rowWeights.size());
  // A plane 640 wide under 11 taps has 630 window positions. The weights must not be longer than
  // the side, which LumaSsim ensures with std::min.
  const int outWidth = width - cw + 1;
  const int outHeight = height - rw + 1;
  // Two passes need 11 + 11 products per window instead of 121. This one keeps all rows, because
  // the second pass sums over them.
  std::vector<double> across(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      double sum = 0;
      for (int i = 0; i < cw; ++i) {
        sum += columnWeights[static_cast<std::size_t>(i)] *
               plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x + i)];
      }
      across[static_cast<std::size_t>(y * outWidth + x)] = sum;
    }
  }
  std::vector<double> means(static_cast<std::size_t>(outWidth) *
                            static_cast<std::size_t>(outHeight));
  for (int y = 0; y < outHeight; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      double sum = 0;
      for (int i = 0; i < rw; ++i) {
        sum += rowWeights[static_cast<std::size_t>(i)] *
               across[static_cast<std::size_t>((y + i) * outWidth + x)];
      }
      means[static_cast<std::size_t>(y * outWidth + x)] = sum;
    }
  }
  return means;
}

// The Gaussian window's taps, or a flat window as long as a picture
// smaller than the Gaussian one.
std::vector<double> Weights(int size) {
  // A side of 8 gives eight taps of 0.125.
  if (size < kWindow) return std::vector<double>(static_cast<std::size_t>(size), 1.0 / size);
  std::vector<double> w;
  for (int i = 0; i < kWindow; ++i) {
    // The integer division gives 5, so d runs from -5 to 5 and the middle tap weighs most.
    const double d = i - kWindow / 2;
    w.push_back(std::exp(-d * d / (2 * kSigma * kSigma)));
  }
  const double sum = std::accumulate(w.begin(), w.end(), 0.0);
  // Without a sum of 1 the means would be scaled, and the variances in LumaSsim would be wrong.
  for (double& v : w) v /= sum;
  return w;
}

}  // namespace

std::vector<double> Luma(const qrf::RgbImage& picture) {
  std::vector<double> y(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height));
  for (std::size_t i = 0; i < y.size(); ++i) {
    const std::uint8_t* p = &picture.rgb[i * 3];
    // The weights add up to 1, so a grey pixel keeps its value and white stays 255.
    y[i] = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  }
  return y;
}

double LumaPsnr(const std::vector<double>& a, const std::vector<double>& b) {
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) squares += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = squares / static_cast<double>(a.size());
  // The limit is the error at which the formula itself reaches 100 dB, so the cap joins without a
  // step and identical planes do not divide by zero. An error of 1 gives about 48.1 dB.
  return mse <= 255.0 * 255.0 * 1e-10 ? 100.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

double LumaSsim(const std::vector<double>& a, const std::vector<double>& b, int width, int height) {
  const std::vector<double> columns = Weights(std::min(width, kWindow));
  const std::vector<double> rows = Weights(std::min(height, kWindow));
  std::vector<double> aa(a.size()), bb(a.size()), ab(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    aa[i] = a[i] * a[i];
    bb[i] = b[i] * b[i];
    ab[i] = a[i] * b[i];
  }
  // All five calls use the same windows, so index i means the same window in each result.
  const std::vector<double> muA = WindowMeans(a, width, height, columns, rows);
  const std::vector<double> muB = WindowMeans(b, width, height, columns, rows);
  const std::vector<double> meanAA = WindowMeans(aa, width, height, columns, rows);
  const std::vector<double> meanBB = WindowMeans(bb, width, height, columns, rows);
  const std::vector<double> meanAB = WindowMeans(ab, width, height, columns, rows);
  double sum = 0;
  for (std::size_t i = 0; i < muA.size(); ++i) {
    // Variance as the mean of the squares less the square of the mean, with the covariance formed
    // likewise. Identical planes make both halves of the quotient equal, giving 1.
    const double varA = meanAA[i] - muA[i] * muA[i];
    const double varB = meanBB[i] - muB[i] * muB[i];
    const double cov = meanAB[i] - muA[i] * muB[i];
    sum += (2 * muA[i] * muB[i] + kC1) * (2 * cov + kC2) /
           ((muA[i] * muA[i] + muB[i] * muB[i] + kC1) * (varA + varB + kC2));
  }
  return sum / static_cast<double>(muA.size());
}

// Takes its own copy, because the percentile needs the values sorted.
Summary Summarise(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const double mean =
      std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  // The 5th percentile's place, rounded to the nearest: 100 values give 5.45, so index 5; ten
  // values give 0.95, so index 0, the lowest.
  const auto at = static_cast<std::size_t>(0.05 * static_cast<double>(values.size() - 1) + 0.5);
  return {mean, values[at]};
}

}  // namespace quality
