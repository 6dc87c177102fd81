/*
 * Supplies repeatable randomness in two forms: a generator whose results depend on the order of
 * calls, and noise computed from seed and position alone, which can be sampled in any order. Small
 * blending helpers serve both the noise and the drawing code.
 */
#include "noise.h"

#include <algorithm>
#include <cmath>

namespace orvane::artwork {

std::uint64_t Random::next()
{
    // SplitMix64: tiny, fast and fully determined by the seed.
    m_state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Random::uniform()
{
    // The top 53 bits fit a double exactly, so the result can be 0 but never reaches 1.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

namespace {

double lattice(std::uint32_t seed, std::int64_t x, std::int64_t y)
{
    // Hashes seed and grid point to a fixed value from 0 up to but not including 1.
    std::uint64_t h = seed * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(x) * 0xC2B2AE3D27D4EB4FULL;
    h ^= static_cast<std::uint64_t>(y) * 0x165667B19E3779F9ULL;
    h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 32)) * 0x94D049BB133111EBULL;
    h ^= h >> 31;
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

double fade(double t)
{
    // Flat at both ends, so neighbouring cells join without visible creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

} // namespace

double valueNoise(std::uint32_t seed, double x, double y)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    const double tx = fade(x - fx);
    const double ty = fade(y - fy);
    const double top = mix(lattice(seed, ix, iy), lattice(seed, ix + 1, iy), tx);
    const double bottom = mix(lattice(seed, ix, iy + 1), lattice(seed, ix + 1, iy + 1), tx);
    return mix(top, bottom, ty);
}

double fractalNoise(std::uint32_t seed, double x, double y, int octaves)
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        // Each octave has its own seed, half the weight and about twice the detail.
        sum += weight * valueNoise(seed + static_cast<std::uint32_t>(octave) * 101u, x, y);
        total += weight;
        weight *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    // Dividing by the weights, 1.9375 for five octaves, keeps the result between 0 and 1.
    return sum / total;
}

double smoothstep(double edge0, double edge1, double x)
{
    // The edges must differ, or this divides by zero.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace orvane::artwork
