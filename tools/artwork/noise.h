#pragma once

#include <cstdint>

// Seeded noise for the artwork: the same seed gives the same pictures on every run and every machine.
namespace orvane::artwork {

class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next();
    double uniform(); // [0, 1)
    double uniform(double low, double high) { return low + (high - low) * uniform(); }

private:
    std::uint64_t m_state;
};

// Smooth value noise in [0, 1], continuous in x and y.
double valueNoise(std::uint32_t seed, double x, double y);

// Sum of octaves of value noise, normalised to [0, 1].
double fractalNoise(std::uint32_t seed, double x, double y, int octaves);

double smoothstep(double edge0, double edge1, double x);
double mix(double a, double b, double t);

} // namespace orvane::artwork
