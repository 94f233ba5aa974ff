#pragma once
// Round tick marks for every axis of the figures: one chooser, so that all axes step by 1, 2
// or 5 times a power of ten, and one way of writing their labels.

#include <string>
#include <vector>

namespace korvelan::reporting {

struct Ticks {
    double step = 1.0;           // 1, 2 or 5 times a power of ten
    int exponent = 0;            // the step's power of ten
    std::vector<double> values;  // the multiples of the step within the range, increasing
    // How the labels are written: with `decimals` places, or, for values too large or a step
    // too fine for plain decimals, in scientific notation with `significant` digits.
    bool scientific = false;
    int decimals = 0;
    int significant = 1;
};

// The ticks of the range lo..hi (finite, lo < hi): the smallest round step that puts no more
// than maxTicks ticks (at least 3 are allowed) in the range, its multiples there.
Ticks chooseTicks(double lo, double hi, int maxTicks);

// The label of a tick value: "250", "0.5", "−20" (a true minus sign), "1.5e+08"; a value
// within a millionth of a step of zero is "0".
std::string tickLabel(double value, const Ticks& ticks);

// A number for a caption with `significant` digits (at least as many as its whole part
// needs), a true minus sign: 1.234, 0.01234, 12345. Non-finite values are "–".
std::string formatSignificant(double value, int significant);

}  // namespace korvelan::reporting
