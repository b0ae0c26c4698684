/*
 * Runs a whole mono sound through a short-lived libebur128 state and reads back its loudness and
 * true peak.
 */
#include "Loudness.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace art {

Loudness MeasureLoudness(const std::vector<double>& samples, int rate) {
  // Not the struct's default 0: Track::Wav stops its gain passes when the loudness is not finite.
  Loudness result{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  ebur128_state* state = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (!state) return result;
  double lufs = 0, peak = 0;
  if (ebur128_add_frames_double(state, samples.data(), samples.size()) == EBUR128_SUCCESS) {
    if (ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS) result.integratedLufs = lufs;
    // A linear peak of 0.5 gives about -6 dB; a zero peak keeps the preset minus infinity.
    if (ebur128_true_peak(state, 0, &peak) == EBUR128_SUCCESS && peak > 0) result.truePeakDbtp = 20 * std::log10(peak);
  }
  ebur128_destroy(&state);
  return result;
}

}  // namespace art
