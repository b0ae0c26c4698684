#pragma once
// Loudness as listeners hear it (EBU R 128, through libebur128), for evening out the sounds.
#include <vector>

namespace art {

struct Loudness {
  double integratedLufs = 0;  // -inf for silence or a sound shorter than one 400 ms block
  double truePeakDbtp = 0;
};

// Measures mono samples in -1 .. 1.
Loudness MeasureLoudness(const std::vector<double>& samples, int rate);

}  // namespace art
