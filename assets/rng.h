#pragma once
#include <cstdint>

// A repeatable pseudo-random sequence, so every run makes the same pictures and sounds.
class Rng {
  public:
    explicit Rng(std::uint32_t seed) : state_(seed ? seed : 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double Uniform() { return (Next() >> 8) * (1.0 / 16777216.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

  private:
    std::uint32_t state_;
};
