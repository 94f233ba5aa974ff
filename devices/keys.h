#pragma once
// Key codes as readKey reports them: the ASCII code, or 256 + the PC scan code for keys
// without one (arrows, page keys, function keys).

namespace korvelan::key {

inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Esc = 27;
inline constexpr int Space = 32;

inline constexpr int F1 = 315;  // F1..F10 are 315..324
inline constexpr int F10 = 324;
inline constexpr int Home = 327;
inline constexpr int Up = 328;
inline constexpr int PgUp = 329;
inline constexpr int Left = 331;
inline constexpr int Right = 333;
inline constexpr int End = 335;
inline constexpr int Down = 336;
inline constexpr int PgDn = 337;
inline constexpr int Ins = 338;
inline constexpr int Del = 339;

// The largest code a key script may name with key:N.
inline constexpr int MaxCode = 511;

}  // namespace korvelan::key
