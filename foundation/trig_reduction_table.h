// The constants of the argument reduction for sine and cosine.  Generated
// by tools/gen_trig_reduction_table.py with mpmath; do not edit by hand.
#pragma once

#include <array>
#include <cstdint>

namespace qel::trig_table {

// The bits of 2/pi after the binary point, 32 to a word, most significant
// first: word i holds bits 32i+1 to 32i+32.
inline constexpr std::array<std::uint32_t, 40> kTwoOverPiBits = {
    0xA2F9836Eu, 0x4E441529u, 0xFC2757D1u, 0xF534DDC0u, 0xDB629599u, 0x3C439041u,
    0xFE5163ABu, 0xDEBBC561u, 0xB7246E3Au, 0x424DD2E0u, 0x06492EEAu, 0x09D1921Cu,
    0xFE1DEB1Cu, 0xB129A73Eu, 0xE88235F5u, 0x2EBB4484u, 0xE99C7026u, 0xB45F7E41u,
    0x3991D639u, 0x835339F4u, 0x9C845F8Bu, 0xBDF9283Bu, 0x1FF897FFu, 0xDE05980Fu,
    0xEF2F118Bu, 0x5A0A6D1Fu, 0x6D367ECFu, 0x27CB09B7u, 0x4F463F66u, 0x9E5FEA2Du,
    0x7527BAC7u, 0xEBE5F17Bu, 0x3D0739F7u, 0x8A5292EAu, 0x6BFB5FB1u, 0x1F8D5D08u,
    0x56033046u, 0xFC7B6BABu, 0xF0CFBC20u, 0x9AF4361Du,
};

// pi/2 = kHalfPiPart1 + ... + kHalfPiPart5 to within 2^-190; the first four
// parts have 33 significant bits each.
inline constexpr double kHalfPiPart1 = 1.5707963267341256;
inline constexpr double kHalfPiPart2 = 6.077100506303966e-11;
inline constexpr double kHalfPiPart3 = 2.0222662487111665e-21;
inline constexpr double kHalfPiPart4 = 8.478427660348229e-32;
inline constexpr double kHalfPiPart5 = 2.0670321098263988e-43;

// pi/2 = kHalfPiHigh + kHalfPiLow to within 2^-107.
inline constexpr double kHalfPiHigh = 1.5707963267948966;
inline constexpr double kHalfPiLow = 6.123233995736766e-17;

// 2/pi rounded to the nearest double.
inline constexpr double kTwoOverPi = 0.6366197723675814;

}  // namespace qel::trig_table
