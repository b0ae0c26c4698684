#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "Art.h"

namespace art {
namespace {

constexpr int kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

enum class Wave { Sine, Triangle, Saw, Square, Bell };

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

// RBJ biquad; used as band-pass for vowel formants and low-pass for the thump.
class Biquad {
 public:
  static Biquad BandPass(double centre, double q) {
    const double w = kTau * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    return Biquad(alpha / a0, 0, -alpha / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0);
  }
  static Biquad LowPass(double cutoff, double q = 0.707) {
    const double w = kTau * cutoff / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    return Biquad((1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0);
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  Biquad(double b0, double b1, double b2, double a1, double a2)
      : b0_(b0), b1_(b1), b2_(b2), a1_(a1), a2_(a2) {}
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double Oscillator(Wave wave, double phase) {
  const double t = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine: return std::sin(kTau * t);
    case Wave::Triangle: return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
    case Wave::Saw: return 2 * t - 1;
    case Wave::Square: return t < 0.5 ? 1 : -1;
    case Wave::Bell:
      return std::sin(kTau * t) + 0.4 * std::sin(2 * kTau * t) + 0.2 * std::sin(3 * kTau * t);
  }
  return 0;
}

struct Note {
  double start = 0, length = 0;      // seconds
  double from = 440, to = 440;       // pitch glides exponentially from -> to
  Wave wave = Wave::Sine;
  double gain = 1;
  double attack = 0.01, decay = 0;   // decay > 0: exponential fall, time constant in seconds
  double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of pitch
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

  // A "waa": a buzzy voice through two vowel formants; pitch rises then falls.
  void Voice(double start, double length, double low, double peak, double gain, double openness) {
    Track voice(length);
    const double half = length * 0.35;
    voice.Play({0, half, low, peak, Wave::Saw, 1, 0.03, 0, 6.5, 0.02});
    voice.Play({half, length - half, peak, low * 0.9, Wave::Saw, 1, 0.005, 0, 6.5, 0.025});
    Biquad first = Biquad::BandPass(700 + 300 * openness, 3), second = Biquad::BandPass(1300, 4);
    const int offset = static_cast<int>(start * kRate);
    for (int i = 0; i < voice.Size() && offset + i < Size(); ++i) {
      const double x = voice.samples_[i];
      const double shaped = 0.3 * x + 1.6 * first(x) + 0.9 * second(x);
      samples_[offset + i] += gain * shaped * std::sin(std::numbers::pi * i / voice.Size());
    }
  }

  void Burst(double start, double length, Biquad filter, double gain, double decay) {
    const int first = static_cast<int>(start * kRate);
    const int count = static_cast<int>(length * kRate);
    for (int i = 0; i < count && first + i < Size(); ++i) {
      const double t = double(i) / kRate;
      const double level = std::min(1.0, t / 0.004) * std::exp(-t / decay);
      samples_[first + i] += gain * level * filter(noise_.Next());
    }
  }

  QByteArray Wav() const {
    std::vector<double> out = samples_;
    const int fade = kRate / 100;  // 10 ms
    for (int i = 0; i < fade && i < Size(); ++i) {
      out[i] *= double(i) / fade;
      out[Size() - 1 - i] *= double(i) / fade;
    }
    double peak = 1e-9;
    for (double s : out) peak = std::max(peak, std::abs(s));
    const double scale = 0.707 * 32767 / peak;  // -3 dBFS

    const quint32 dataBytes = static_cast<quint32>(out.size() * 2);
    QByteArray bytes;
    auto u32 = [&](quint32 v) { v = qToLittleEndian(v); bytes.append(reinterpret_cast<char*>(&v), 4); };
    auto u16 = [&](quint16 v) { v = qToLittleEndian(v); bytes.append(reinterpret_cast<char*>(&v), 2); };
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
    for (double s : out) u16(static_cast<quint16>(static_cast<qint16>(std::lround(s * scale))));
    return bytes;
  }

 private:
  int Size() const { return static_cast<int>(samples_.size()); }
  std::vector<double> samples_;
  Noise noise_;
};

double Midi(int key) { return 440 * std::pow(2.0, (key - 69) / 12.0); }

Note BellNote(double start, int key, double length, double gain = 1) {
  return {start, length, Midi(key), Midi(key), Wave::Bell, gain, 0.004, length / 3.5};
}

QByteArray WrongGuess() {
  Track track(0.65);
  track.Play({0.00, 0.28, 466, 440, Wave::Square, 0.5, 0.01});
  track.Play({0.30, 0.35, 311, 294, Wave::Square, 0.5, 0.01, 0.25});
  return track.Wav();
}

QByteArray RightGuess() {
  Track track(0.9);
  const int keys[] = {84, 88, 91, 96};  // C6 E6 G6 C7
  for (int i = 0; i < 4; ++i) track.Play(BellNote(0.09 * i, keys[i], i == 3 ? 0.55 : 0.3));
  return track.Wav();
}

QByteArray Coo() {
  Track track(1.0);
  track.Play({0.0, 0.5, 330, 520, Wave::Sine, 1, 0.12, 0, 5, 0.015});
  track.Play({0.45, 0.55, 520, 360, Wave::Sine, 1, 0.05, 0, 5, 0.015});
  track.Play({0.0, 0.5, 660, 1040, Wave::Sine, 0.2, 0.12});
  track.Play({0.45, 0.55, 1040, 720, Wave::Sine, 0.2, 0.05});
  return track.Wav();
}

QByteArray Sneeze() {
  Track track(1.25);
  track.Voice(0.0, 0.30, 330, 390, 0.8, 0.3);
  track.Voice(0.35, 0.32, 370, 460, 1.0, 0.5);
  track.Burst(0.75, 0.45, Biquad::BandPass(2500, 0.7), 2.5, 0.12);
  track.Burst(0.75, 0.30, Biquad::BandPass(600, 1.2), 1.5, 0.08);
  return track.Wav();
}

QByteArray Farewell() {
  Track track(1.8);
  const int keys[] = {67, 65, 63, 60};  // G4 F4 Eb4 C4
  for (int i = 0; i < 4; ++i) {
    const double length = i == 3 ? 0.8 : 0.34;
    track.Play({0.33 * i, length, Midi(keys[i]), Midi(keys[i]) * (i == 3 ? 0.97 : 1.0),
                Wave::Triangle, 1, 0.03, i == 3 ? 0.5 : 0, 4.5, 0.008});
  }
  return track.Wav();
}

QByteArray Thump() {
  Track track(0.6);
  track.Play({0, 0.6, 85, 40, Wave::Sine, 1, 0.003, 0.12});
  track.Play({0, 0.25, 170, 80, Wave::Sine, 0.3, 0.003, 0.05});
  track.Burst(0, 0.08, Biquad::LowPass(150), 2.0, 0.02);
  return track.Wav();
}

QByteArray Crying() {
  Track track(1.75);
  track.Voice(0.00, 0.75, 400, 540, 1.0, 0.8);
  track.Voice(0.90, 0.85, 380, 520, 1.0, 1.0);
  return track.Wav();
}

QByteArray CryingHard() {
  Track track(2.3);
  for (int i = 0; i < 5; ++i) track.Voice(0.45 * i, 0.42, 520, 700, 1.0, 1.0);
  return track.Wav();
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

QByteArray Giggle() {
  Track track(1.05);
  for (int i = 0; i < 7; ++i) {
    const double pitch = 720 - 25 * i;
    track.Voice(0.13 * i, 0.08, pitch, pitch * 1.12, 1.0, 0.2);
  }
  return track.Wav();
}

QByteArray StartTune() {
  Track track(2.2);
  const int keys[] = {76, 79, 81, 79, 76, 72, 74, 76};
  const double starts[] = {0, 0.22, 0.44, 0.66, 0.88, 1.10, 1.32, 1.54};
  for (int i = 0; i < 8; ++i) {
    const double length = i == 7 ? 0.66 : 0.4;
    track.Play(BellNote(starts[i], keys[i], length));
    track.Play({starts[i], length, Midi(keys[i] - 12), Midi(keys[i] - 12), Wave::Triangle, 0.25,
                0.01, length / 3});
  }
  return track.Wav();
}

QByteArray DoctorBell() {
  Track track(1.5);
  track.Play(BellNote(0.0, 76, 0.8));   // E5
  track.Play(BellNote(0.55, 72, 0.95));  // C5
  return track.Wav();
}

QByteArray GameChoice() {
  Track track(0.85);
  track.Play({0, 0.6, 300, 1200, Wave::Triangle, 1, 0.02, 0, 12, 0.03});
  track.Play(BellNote(0.55, 96, 0.3, 0.6));
  return track.Wav();
}

QByteArray Birth() {
  Track track(1.6);
  const int keys[] = {72, 76, 79};
  for (int i = 0; i < 3; ++i) {
    track.Play({0.14 * i, 0.14, Midi(keys[i]), Midi(keys[i]), Wave::Saw, 0.35, 0.01});
    track.Play(BellNote(0.14 * i, keys[i] + 12, 0.3, 0.5));
  }
  for (int key : {72, 76, 79, 84}) {
    track.Play({0.42, 1.15, Midi(key), Midi(key), Wave::Triangle, 0.45, 0.02, 0.6, 5, 0.004});
  }
  track.Play(BellNote(0.42, 96, 1.1, 0.7));
  return track.Wav();
}

}  // namespace

QByteArray SynthesiseWave(int number) {
  switch (number) {
    case 1101: return WrongGuess();
    case 1102: return Coo();
    case 1103: return Sneeze();
    case 1104: return Farewell();
    case 1105: return Thump();
    case 1106: return RightGuess();
    case 1107: return Crying();
    case 1108: return CryingHard();
    case 1109: return Rattle();
    case 1110: return Giggle();
    case 1111: return StartTune();
    case 1112: return DoctorBell();
    case 1113: return GameChoice();
    case 1116: return Birth();
  }
  return {};
}

}  // namespace art
