#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "Art.h"
#include "Loudness.h"

namespace art {
namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2 * std::numbers::pi;

// Every sound is evened out to this loudness; only crying hard is meant to be louder, and the coo softer.
constexpr double kLufs = -16;
constexpr double kCryingHardLufs = -12;
constexpr double kCooLufs = -20;             // a coo is soft, well under the cry
constexpr double kCeiling = 0.78;            // about -2.2 dBFS: room for the peaks between samples
constexpr double kMostTruePeakDbtp = -1.35;  // headroom for the sound card's own filters

enum class Wave { Sine, Triangle, Bell, Reed };

// Fixed seed: the generator must write the same bytes on every build.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x2545F491u;
};

// RBJ biquad: band-pass for formants and noise colours.
class Biquad {
 public:
  static Biquad BandPass(double centre, double q) {
    const double w = kTau * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    return Biquad(alpha / a0, 0, -alpha / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0);
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  Biquad(double b0, double b1, double b2, double a1, double a2) : b0_(b0), b1_(b1), b2_(b2), a1_(a1), a2_(a2) {}
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double Oscillator(Wave wave, double phase) {
  const double t = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine: return std::sin(kTau * t);
    case Wave::Triangle: return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
    case Wave::Bell: return std::sin(kTau * t) + 0.4 * std::sin(2 * kTau * t) + 0.2 * std::sin(3 * kTau * t);
    case Wave::Reed: {  // a clarinet-like tone: odd harmonics, reedy up to the ninth
      double sum = 0;
      for (int k = 1; k <= 9; k += 2) sum += std::sin(kTau * k * t) / std::pow(k, 0.7);
      return sum;
    }
  }
  return 0;
}

struct Note {
  double start = 0, length = 0;  // seconds
  double from = 440, to = 440;   // pitch glides exponentially from -> to
  Wave wave = Wave::Sine;
  double gain = 1;
  double attack = 0.01, decay = 0;         // decay > 0: exponential fall, time constant in seconds
  double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of pitch
};

// One vowel of a baby's voice: a glottal buzz (and breath) through the mouth's formants.
struct Vowel {
  double start = 0, length = 0;
  std::vector<std::pair<double, double>> pitch{};  // (share of the length, Hz), glided between
  double f1 = 800, f2 = 1200, f3 = 0;              // formant centres, Hz; f3 0: none
  double gain = 1;
  double breath = 0;  // 0 .. 1: share of breath noise in the source
  double tilt = 1.2;  // harmonic k has amplitude 1 / k^tilt: higher is softer
  double vibratoHz = 6, vibratoDepth = 0.02;
  double jitter = 0;  // depth of a slow random pitch wander
  double attack = 0.03, release = 0.05;
  std::vector<std::pair<double, double>> swell{};  // (share of the length, gain), glided between; empty: steady
  double breathCutoff = 0;                         // Hz: the breath through a soft low-pass; 0: unfiltered
};

class Track {
 public:
  explicit Track(double seconds) : samples_(static_cast<size_t>(seconds * kRate), 0.0) {}

  void Play(const Note& note) {
    const int first = static_cast<int>(note.start * kRate);
    const int count = static_cast<int>(note.length * kRate);
    double phase = 0;
    for (int i = 0; i < count && first + i < Size(); ++i) {
      const double t = double(i) / kRate, progress = double(i) / count;
      double pitch = note.from * std::pow(note.to / note.from, progress);
      pitch *= 1 + note.vibratoDepth * std::sin(kTau * note.vibratoHz * t);
      phase += pitch / kRate;
      double level = std::min(1.0, t / note.attack);
      level *= std::min(1.0, (count - i) / (0.02 * kRate));  // no click at the note's end
      if (note.decay > 0) level *= std::exp(-t / note.decay);
      samples_[first + i] += note.gain * level * Oscillator(note.wave, phase);
    }
  }

  void Say(const Vowel& v) {
    const int first = static_cast<int>(v.start * kRate);
    const int count = static_cast<int>(v.length * kRate);
    Biquad one = Biquad::BandPass(v.f1, 4), two = Biquad::BandPass(v.f2, 5),
           three = Biquad::BandPass(v.f3 ? v.f3 : 3000, 6);
    double amplitudes[41];
    for (int k = 1; k <= 40; ++k) amplitudes[k] = 1 / std::pow(k, v.tilt);
    double phase = 0, wander = 0, hush = 0, low = 0;
    const double smoothing = v.breathCutoff > 0 ? 1 - std::exp(-kTau * v.breathCutoff / kRate) : 1;
    for (int i = 0; i < count && first + i < Size(); ++i) {
      const double t = double(i) / kRate, progress = double(i) / count;
      wander += (noise_.Next() - wander) * 0.002;  // slow random drift
      double pitch = PitchAt(v.pitch, progress);
      pitch *= 1 + v.vibratoDepth * std::sin(kTau * v.vibratoHz * t) + v.jitter * wander * 8;
      phase += pitch / kRate;
      double buzz = 0;
      const int harmonics = std::max(1, std::min(40, static_cast<int>(14000 / pitch)));
      for (int k = 1; k <= harmonics; ++k) buzz += std::sin(kTau * k * phase) * amplitudes[k];
      // two one-pole stages: a gentle 12 dB per octave above the cutoff
      double air = noise_.Next();
      if (v.breathCutoff > 0) {
        hush += (air - hush) * smoothing;
        low += (hush - low) * smoothing;
        air = low * 2.2;
      }
      const double source = (1 - v.breath) * buzz + v.breath * 2.5 * air;
      double shaped = 0.25 * source + 1.4 * one(source) + 0.9 * two(source);
      if (v.f3) shaped += 0.6 * three(source);
      double level = std::min(1.0, t / v.attack) * std::min(1.0, (v.length - t) / v.release);
      if (!v.swell.empty()) level *= LevelAt(v.swell, progress);
      samples_[first + i] += v.gain * std::max(0.0, level) * shaped;
    }
  }

  // A plucked string (Karplus-Strong): a burst of noise circulating in a delay line one period
  // long, softened a little on every pass, so it starts bright and mellows as it fades. The
  // softening adds half a sample to the loop and an all-pass the fraction left, so the note is in tune.
  void Pluck(double start, double pitch, double length, double gain) {
    const int first = static_cast<int>(start * kRate);
    const int count = static_cast<int>(length * kRate);
    constexpr double kNew = 0.5;  // share of the newest sample in the softening
    const double delay = kRate / pitch - (1 - kNew);
    const int period = std::max(2, static_cast<int>(std::floor(delay - 0.1)));
    const double fraction = delay - period, allpass = (1 - fraction) / (1 + fraction);
    // a finger, not a plectrum: the first burst is a little smoothed
    std::vector<double> line(period);
    double soft = 0;
    for (double& s : line) s = soft += (noise_.Next() - soft) * 0.9;
    double mean = 0;
    for (double s : line) mean += s / period;
    for (double& s : line) s -= mean;  // the loop keeps any offset for ever: a thump, not a note
    double previous = 0, inputBefore = 0, outputBefore = 0;
    for (int i = 0; i < count && first + i < Size(); ++i) {
      const int k = i % period;
      const double out = line[k];
      const double averaged = 0.998 * (kNew * out + (1 - kNew) * previous);
      previous = out;
      const double tuned = allpass * averaged + inputBefore - allpass * outputBefore;
      inputBefore = averaged, outputBefore = tuned;
      line[k] = tuned;
      // a few milliseconds in, so the string's first sample is not a click
      const double fade = std::min({1.0, i / (0.004 * kRate), (count - i) / (0.03 * kRate)});
      samples_[first + i] += gain * fade * out;
    }
  }

  void Burst(double start, double length, Biquad filter, double gain, double decay, double attack = 0.004) {
    const int first = static_cast<int>(start * kRate);
    const int count = static_cast<int>(length * kRate);
    for (int i = 0; i < count && first + i < Size(); ++i) {
      const double t = double(i) / kRate;
      const double level = std::min(1.0, t / attack) * std::exp(-t / decay);
      samples_[first + i] += gain * level * filter(noise_.Next());
    }
  }

  // Soft saturation, as tanh: rounds off the peaks of noise so it can sit as loud as a tone.
  void Saturate(double drive) {
    double peak = 0;
    for (double s : samples_) peak = std::max(peak, std::abs(s));
    if (peak == 0) return;
    for (double& s : samples_) s = std::tanh(drive * s / peak);
  }

  // 16-bit mono PCM, scaled to the given integrated loudness.
  QByteArray Wav(double lufs = kLufs) const {
    std::vector<double> out = samples_;
    const int fade = kRate / 100;  // 10 ms
    for (int i = 0; i < fade && i < Size(); ++i) {
      out[i] *= double(i) / fade;
      out[Size() - 1 - i] *= double(i) / fade;
    }
    // Gain to the loudness, then limit the short peaks; limiting costs a little loudness, so
    // repeat. A bright, spiky sound can still peak between the samples: then the ceiling comes down.
    const std::vector<double> shaped = out;
    double ceiling = kCeiling;
    for (int attempt = 0; attempt < 4; ++attempt) {
      out = shaped;
      for (int pass = 0; pass < 8; ++pass) {
        const Loudness measured = MeasureLoudness(out, kRate);
        if (!std::isfinite(measured.integratedLufs)) break;
        const double gain = std::pow(10, (lufs - measured.integratedLufs) / 20);
        for (double& s : out) s *= gain;
        Limit(out, ceiling);
      }
      const double truePeak = MeasureLoudness(out, kRate).truePeakDbtp;
      if (!(truePeak > kMostTruePeakDbtp)) break;
      ceiling *= std::pow(10, (kMostTruePeakDbtp - 0.1 - truePeak) / 20);
    }

    const quint32 dataBytes = static_cast<quint32>(out.size() * 2);
    QByteArray bytes;
    auto u32 = [&](quint32 v) {
      v = qToLittleEndian(v);
      bytes.append(reinterpret_cast<char*>(&v), 4);
    };
    auto u16 = [&](quint16 v) {
      v = qToLittleEndian(v);
      bytes.append(reinterpret_cast<char*>(&v), 2);
    };
    bytes.append("RIFF");
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    for (double s : out) {
      const double value = std::clamp(s * 32767, -32767.0, 32767.0);
      u16(static_cast<quint16>(static_cast<qint16>(std::lround(value))));
    }
    return bytes;
  }

 private:
  static double LevelAt(const std::vector<std::pair<double, double>>& points, double progress) {
    if (points.size() == 1 || progress <= points.front().first) return points.front().second;
    for (size_t i = 1; i < points.size(); ++i) {
      if (progress <= points[i].first) {
        const auto [a, from] = points[i - 1];
        const auto [b, to] = points[i];
        return from + (to - from) * (progress - a) / (b - a);
      }
    }
    return points.back().second;
  }

  static double PitchAt(const std::vector<std::pair<double, double>>& points, double progress) {
    if (points.size() == 1 || progress <= points.front().first) return points.front().second;
    for (size_t i = 1; i < points.size(); ++i) {
      if (progress <= points[i].first) {
        const auto [a, from] = points[i - 1];
        const auto [b, to] = points[i];
        return from * std::pow(to / from, (progress - a) / (b - a));
      }
    }
    return points.back().second;
  }

  // A look-ahead peak limiter: the gain falls smoothly just before a peak and recovers after it,
  // so transients keep under the ceiling without clicks.
  static void Limit(std::vector<double>& samples, double ceiling) {
    const int ahead = kRate / 200;  // 5 ms
    const int size = static_cast<int>(samples.size());
    std::vector<double> needed(samples.size(), 1.0);
    for (int i = 0; i < size; ++i) {
      const double magnitude = std::abs(samples[i]);
      if (magnitude <= ceiling) continue;
      const double gain = ceiling / magnitude;
      for (int k = std::max(0, i - ahead); k <= std::min(size - 1, i + ahead); ++k) {
        // a raised-cosine dip centred on the peak
        const double shape = 0.5 * (1 + std::cos(std::numbers::pi * (k - i) / (ahead + 1)));
        needed[k] = std::min(needed[k], 1 - (1 - gain) * shape);
      }
    }
    const double release = std::exp(-1.0 / (0.05 * kRate));  // 50 ms recovery
    double current = 1;
    for (int i = 0; i < size; ++i) {
      current = std::min(needed[i], needed[i] + (current - needed[i]) * release);
      current = std::min(current, 1.0);
      samples[i] *= std::min(current, needed[i]);
    }
  }

  int Size() const { return static_cast<int>(samples_.size()); }
  std::vector<double> samples_;
  Noise noise_;
};

double Midi(int key) { return 440 * std::pow(2.0, (key - 69) / 12.0); }

Note BellNote(double start, int key, double length, double gain = 1) {
  return {start, length, Midi(key), Midi(key), Wave::Bell, gain, 0.004, length / 3.5};
}

// A struck wooden bar: a round fundamental and the short, high overtone of a marimba.
void WoodNote(Track& track, double start, double pitch, double length, double bend = 1) {
  track.Play({start, length, pitch, pitch * bend, Wave::Sine, 1, 0.004, length / 2.5});
  track.Play({start, length * 0.4, pitch * 3.93, pitch * 3.93 * bend, Wave::Sine, 0.25, 0.002, 0.035});
}

// A soft "uh-oh" on a wooden bar, sinking: nothing harsh about a wrong guess.
QByteArray WrongGuess() {
  Track track(0.75);
  WoodNote(track, 0.00, Midi(69), 0.28);
  WoodNote(track, 0.30, Midi(65), 0.45, 0.96);
  return track.Wav();
}

QByteArray RightGuess() {
  Track track(0.9);
  const int keys[] = {84, 88, 91, 96};  // C6 E6 G6 C7
  for (int i = 0; i < 4; ++i) track.Play(BellNote(0.09 * i, keys[i], i == 3 ? 0.55 : 0.3));
  return track.Wav();
}

// A soft, low "mm-ooo" that rises and sinks again: a baby snuggling in, or feeling poorly. It
// sits well under the cry in pitch and loudness, and its breath is muffled, not a hiss.
QByteArray Coo() {
  Track track(1.05);
  Vowel mm{0.0, 0.26, {{0, 265}, {1, 290}}, 300, 900, 0, 0.45, 0.25, 1.8, 5, 0.012};
  mm.attack = 0.07, mm.release = 0.06, mm.breathCutoff = 1200;
  track.Say(mm);
  Vowel ooo{0.22, 0.8, {{0, 285}, {0.3, 345}, {0.55, 325}, {1, 245}}, 480, 1200, 0, 1, 0.2, 1.0, 5, 0.012};
  ooo.jitter = 0.02, ooo.attack = 0.08, ooo.release = 0.3, ooo.breathCutoff = 1500;
  ooo.swell = {{0, 0.7}, {0.35, 1}, {1, 0.8}};
  track.Say(ooo);
  return track.Wav(kCooLufs);
}

// "Ah... ah... CHOO!": two quiet breaths in, rising, then the sharp "ch" and "oo", by far the loudest.
QByteArray Sneeze() {
  Track track(1.25);
  Vowel ah{0.0, 0.26, {{0, 450}, {1, 540}}, 650, 1900, 0, 0.9, 0.35, 1.6};
  ah.swell = {{0, 0.6}, {1, 1}};
  track.Say(ah);
  ah.start = 0.34, ah.length = 0.30, ah.pitch = {{0, 500}, {1, 640}}, ah.gain = 0.56;
  track.Say(ah);
  track.Burst(0.74, 0.30, Biquad::BandPass(4200, 0.8), 9.0, 0.08, 0.002);
  track.Burst(0.74, 0.22, Biquad::BandPass(2300, 1.2), 4.5, 0.05, 0.002);
  Vowel oo{0.79, 0.36, {{0, 560}, {0.3, 500}, {1, 320}}, 320, 700, 0, 1.7, 0.3, 1.5};
  oo.release = 0.15;
  track.Say(oo);
  return track.Wav();
}

QByteArray Farewell() {
  Track track(1.8);
  const int keys[] = {67, 65, 63, 60};  // G4 F4 Eb4 C4
  for (int i = 0; i < 4; ++i) {
    const double length = i == 3 ? 0.8 : 0.34;
    track.Play({0.33 * i, length, Midi(keys[i]), Midi(keys[i]) * (i == 3 ? 0.97 : 1.0), Wave::Reed, 1, 0.03,
                i == 3 ? 0.5 : 0, 4.5, 0.008});
  }
  return track.Wav();
}

// A body landing on the floor: a heavy, unpitched thud of low noise that is over almost at once,
// its weight between 60 and 150 Hz, with the slap of skin and cloth on top, which small speakers
// still play.
QByteArray Thump() {
  Track track(0.5);
  track.Burst(0.0, 0.16, Biquad::BandPass(95, 0.9), 6.0, 0.02, 0.002);
  track.Burst(0.0, 0.12, Biquad::BandPass(300, 1.0), 1.6, 0.014, 0.001);
  track.Burst(0.0, 0.04, Biquad::BandPass(1500, 0.8), 1.2, 0.008, 0.0005);
  track.Burst(0.003, 0.05, Biquad::BandPass(3500, 1.0), 0.6, 0.012, 0.002);  // the rustle of clothes
  track.Saturate(6);                                                         // a soft body: no sharp peaks
  return track.Wav();
}

// Two "waa"s that swell as they go, their pitch never quite steady, with a quick breath in
// between.
QByteArray Crying() {
  Track track(1.75);
  Vowel waa{0.00, 0.70, {{0, 400}, {0.3, 520}, {0.8, 490}, {1, 400}}, 1000, 1500, 0, 1, 0.06, 1.2, 5.5, 0.012};
  waa.jitter = 0.25, waa.attack = 0.05, waa.release = 0.1;
  waa.swell = {{0, 0.3}, {0.75, 1}, {1, 1}};
  track.Say(waa);
  // the breath in: a short rasp of air, rising
  Vowel breath{0.76, 0.17, {{0, 700}, {1, 760}}, 1400, 2600, 0, 0.18, 1, 1.2};
  breath.attack = 0.06, breath.release = 0.04, breath.swell = {{0, 0.5}, {1, 1}};
  track.Say(breath);
  waa.start = 0.98, waa.length = 0.76, waa.pitch = {{0, 420}, {0.3, 550}, {0.75, 510}, {1, 390}};
  track.Say(waa);
  return track.Wav();
}

// Screaming wails of uneven pitch and length, with gasping sobs between them.
QByteArray CryingHard() {
  Track track(2.5);
  struct Wail {
    double start, length, from, peak, to;
  };
  const Wail wails[] = {{0.00, 0.70, 560, 780, 520}, {0.98, 0.46, 640, 860, 600}, {1.62, 0.62, 540, 820, 470}};
  for (const Wail& w : wails) {
    Vowel scream{w.start, w.length, {{0, w.from}, {0.3, w.peak}, {0.7, w.peak * 0.93}, {1, w.to}},
                 1000,    1750,     3000,
                 1,       0.12,     1.0,
                 8,       0.03,     0.04};
    scream.release = 0.08;
    track.Say(scream);
  }
  for (double sob : {0.76, 0.87, 1.50, 2.30, 2.39}) {
    Vowel gasp{sob, 0.07, {{0, 900}, {1, 760}}, 950, 2100, 0, 0.55, 0.5, 1.1};
    gasp.attack = 0.008, gasp.release = 0.03;
    track.Say(gasp);
  }
  return track.Wav(kCryingHardLufs);
}

QByteArray Rattle() {
  Track track(1.2);
  const double beats[] = {0.0, 0.12, 0.24, 0.48, 0.60, 0.72, 0.96};
  for (double beat : beats) {
    for (int grain = 0; grain < 3; ++grain)
      track.Burst(beat + 0.018 * grain, 0.03, Biquad::BandPass(3200 + 400 * grain, 2), 1.0, 0.008);
  }
  return track.Wav();
}

// "Ha-ha-ha-ha": quick bursts at a baby's pitch, each opened by an "h" of breath.
QByteArray Giggle() {
  Track track(1.1);
  const double starts[] = {0.00, 0.14, 0.27, 0.41, 0.56, 0.74};
  for (int i = 0; i < 6; ++i) {
    const double pitch = 590 - 14 * i, length = i == 5 ? 0.24 : 0.085;
    track.Burst(starts[i], 0.035, Biquad::BandPass(3200, 1.6), 0.8, 0.02, 0.003);
    Vowel ha{starts[i] + 0.02,
             length,
             {{0, pitch}, {0.3, pitch * 1.06}, {1, pitch * (i == 5 ? 0.8 : 0.9)}},
             pitch * 1.1,
             3000,
             4200,
             1,
             0.08,
             1.4,
             7,
             0.015};
    ha.attack = 0.012, ha.release = i == 5 ? 0.12 : 0.03;
    track.Say(ha);
  }
  return track.Wav();
}

// A music box: a little tune high up, over a soft bass note now and then.
QByteArray MusicBox() {
  Track track(2.2);
  const int keys[] = {88, 91, 93, 91, 88, 84, 86, 88};
  const double starts[] = {0, 0.22, 0.44, 0.66, 0.88, 1.10, 1.32, 1.54};
  for (int i = 0; i < 8; ++i) {
    const double length = i == 7 ? 0.66 : 0.4;
    track.Play(BellNote(starts[i], keys[i], length));
    if (i % 4 == 0) track.Play({starts[i], 0.8, Midi(keys[i] - 24), Midi(keys[i] - 24), Wave::Sine, 0.3, 0.01, 0.3});
  }
  return track.Wav();
}

// The doctor listens: a baby's quick heartbeat through the stethoscope, "lub-dub, lub-dub,
// lub-dub", round and low but with enough of a knock to carry on small speakers, and far under
// it the monitor's faint tick.
QByteArray Heartbeat() {
  Track track(1.45);
  for (double beat : {0.02, 0.5, 0.98}) {
    for (auto [at, gain, pitch] : {std::tuple{0.0, 1.0, 190.0}, std::tuple{0.14, 0.75, 250.0}}) {
      track.Play({beat + at, 0.12, pitch, pitch * 0.75, Wave::Sine, 1.0 * gain, 0.006, 0.035});
      track.Play({beat + at, 0.08, pitch * 2, pitch * 1.5, Wave::Sine, 0.3 * gain, 0.004, 0.02});
      track.Burst(beat + at, 0.06, Biquad::BandPass(650, 1.0), 0.9 * gain, 0.015, 0.003);  // the valves' knock
    }
    track.Play({beat, 0.1, 1046.5, 1046.5, Wave::Sine, 0.12, 0.004, 0});
  }
  track.Burst(0, 1.45, Biquad::BandPass(2500, 0.3), 0.025, 100, 0.05);  // the tube's faint rush
  track.Saturate(1.6);
  return track.Wav();
}

// A slide whistle rising high, warbling at the top, and a cork's pop: let's play!
QByteArray SlideWhistle() {
  Track track(0.9);
  track.Play({0, 0.55, 800, 2400, Wave::Sine, 1, 0.03, 0, 14, 0.025});
  track.Play({0.55, 0.25, 2400, 2300, Wave::Sine, 0.8, 0.005, 0.12, 18, 0.04});
  track.Burst(0.62, 0.05, Biquad::BandPass(900, 2.5), 2.5, 0.01, 0.001);
  return track.Wav();
}

// A new baby's welcome: its own little tune, plucked on a harp and rising to a held top note.
// Neither the right-guess chime's notes nor the music box's bell.
QByteArray Birth() {
  Track track(1.6);
  const int keys[] = {86, 90, 93, 95, 93, 98};  // D6 F#6 A6 B6 A6 D7
  const double starts[] = {0.0, 0.13, 0.26, 0.39, 0.52, 0.70};
  for (int i = 0; i < 6; ++i) track.Pluck(starts[i], Midi(keys[i]), 1.6 - starts[i], i == 5 ? 1.1 : 0.8);
  // the chord under the top note, softly
  for (int key : {81, 90}) track.Pluck(0.70, Midi(key), 0.9, 0.35);
  // a soft kettle drum on the first and the top note
  for (double at : {0.0, 0.70}) track.Play({at, 0.6, Midi(38), Midi(38) * 0.98, Wave::Sine, 0.1, 0.004, 0.15});
  // and a glitter of tiny high tings over it
  const double tings[] = {0.72, 0.80, 0.86, 0.95, 1.02, 1.12, 1.2};
  for (int i = 0; i < 7; ++i) {
    const double pitch = 11000 + 1000 * ((i * 3) % 5);
    track.Play({tings[i], 0.12, pitch, pitch, Wave::Sine, 0.15, 0.001, 0.03});
  }
  return track.Wav();
}

}  // namespace

QByteArray SynthesiseWave(Sound sound) {
  switch (sound) {
    case Sound::WrongGuess: return WrongGuess();
    case Sound::Coo: return Coo();
    case Sound::Sneeze: return Sneeze();
    case Sound::Farewell: return Farewell();
    case Sound::Thump: return Thump();
    case Sound::RightGuess: return RightGuess();
    case Sound::Crying: return Crying();
    case Sound::CryingHard: return CryingHard();
    case Sound::Rattle: return Rattle();
    case Sound::Giggle: return Giggle();
    case Sound::MusicBox: return MusicBox();
    case Sound::Heartbeat: return Heartbeat();
    case Sound::SlideWhistle: return SlideWhistle();
    case Sound::Birth: return Birth();
  }
  return {};
}

}  // namespace art
