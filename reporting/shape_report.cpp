/*
 * Turns a shape factor fit and the optional posterior of q into JSON objects, warning lines and a
 * short text for people. Each writer first asks whether there is a result: a refused one becomes
 * null in JSON, and its reason appears only in the warnings and the text. The fitted q is rounded
 * to single precision before the nearest simple shape is looked up, in JSON and text alike, so
 * both name the same shape. Nothing here keeps state, so the functions can be called in any order.
 */
#include "reporting/shape_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "bodies/single_precision.h"
#include "reporting/fit_report.h"

namespace korvelan::reporting {

namespace {

// q with as many decimals as show its standard error's second digit (at least two).
std::string shapeNumber(double q, double sd) {
    // An error of 0.014 has a log10 of about -1.85, floored to -2, which gives 3 decimals; 0.3
    // would give 2. The test comes first because the log10 of zero is infinite and can't be cast
    // to int; a NaN fails it too and gets 2 decimals.
    const int decimals = sd > 0.0 && std::isfinite(sd)
                             ? std::clamp(1 - static_cast<int>(std::floor(std::log10(sd))), 2, 6)
                             : 2;
    std::array<char, 64> buffer{};
    // snprintf cuts a text longer than 63 characters instead of running past the buffer.
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, q);
    return buffer.data();
}

std::string_view simpleShapeWords(SimpleShape shape) {
    switch (shape) {
        case SimpleShape::Sphere:
            return "sphere";
        case SimpleShape::HorizontalCylinder:
            return "horizontal cylinder";
        case SimpleShape::VerticalCylinder:
            // Leaves the switch for the return below it, which also catches any value without a
            // case of its own.
            break;
    }
    return "vertical cylinder";
}

// As the tool writes every value found: rounded to single precision, infinite beyond it.
float single(double value) {
    return roundToSingle(value);
}

}  // namespace

std::string_view simpleShapeJsonName(SimpleShape shape) {
    switch (shape) {
        case SimpleShape::Sphere:
            return "sphere";
        case SimpleShape::HorizontalCylinder:
            return "horizontal_cylinder";
        case SimpleShape::VerticalCylinder:
            break;
    }
    return "vertical_cylinder";
}

std::string shapeFactorJson(const ShapeFactorFit& fit) {
    if (!fit.fitted()) return "null";
    std::string atBound;
    // The separator goes before every name but the first, so an empty list gives [] and two names
    // give ["q", "h"].
    for (const std::string_view name : fit.atBound) {
        atBound += (atBound.empty() ? "" : ", ") + jsonString(name);
    }
    // Kept rounded, as the nearest shape below must be that of the q written, not of the unrounded
    // one.
    const float q = single(fit.q);
    return "{\"q\": " + jsonNumber(q) + ", \"sd\": " + jsonNumber(fit.sd) +
           ", \"K\": " + jsonNumber(single(fit.k)) + ", \"x0\": " + jsonNumber(single(fit.x0)) +
           ", \"h\": " + jsonNumber(single(fit.h)) +
           ", \"angle\": " + jsonNumber(single(fit.angle)) + ", \"at_bound\": [" + atBound +
           "], \"nearest\": " +
           jsonString(simpleShapeJsonName(nearestSimpleShape(static_cast<double>(q)))) + "}";
}

std::string shapePosteriorJson(const ShapePosterior& post) {
    // Only the refusal decides this; a posterior that has not converged is still written, with
    // "converged" false.
    if (!post.refusal.empty()) return "null";
    return "{\"samples\": " + std::to_string(post.samples) +
           ", \"walkers\": " + std::to_string(post.walkers) +
           ", \"burn_in\": " + std::to_string(post.burnIn) +
           ", \"steps\": " + std::to_string(post.steps) +
           ", \"acceptance\": " + jsonNumber(post.acceptance) +
           ", \"q\": {\"median\": " + jsonNumber(post.median) +
           ", \"p2.5\": " + jsonNumber(post.p2_5) + ", \"p16\": " + jsonNumber(post.p16) +
           ", \"p84\": " + jsonNumber(post.p84) + ", \"p97.5\": " + jsonNumber(post.p97_5) +
           "}, \"tau\": " + jsonNumber(post.autocorrelation) +
           ", \"converged\": " + (post.converged ? "true" : "false") + ", \"at_bound\": [" +
           (post.atBound ? "\"q\"" : "") + "]}";
}

std::vector<std::string> shapeFactorWarnings(const ShapeFactorFit& fit,
                                             const ShapePosterior* post) {
    std::vector<std::string> warnings;
    if (!fit.fitted())
        warnings.push_back("cannot fit the shape factor: " + std::string(fit.refusal));
    // Checked apart from the fit, so both lines can appear, the fit's first. A null `post` adds
    // none.
    if (post && !post->refusal.empty()) {
        warnings.push_back("cannot sample the shape factor's posterior: " +
                           std::string(post->refusal));
    }
    return warnings;
}

std::string shapeFactorReport(const ShapeFactorFit& fit, const ShapePosterior* post) {
    // Returns before `post` is looked at, so a refused fit hides the posterior in the text.
    if (!fit.fitted()) {
        return "Shape factor q: not fitted: " + std::string(fit.refusal) + "\n";
    }
    const auto q = static_cast<double>(single(fit.q));
    // Zero stands for a missing error and makes shapeNumber fall back to two decimals.
    const double sd = fit.sd.value_or(0.0);
    bool qOnBound = false;
    std::string others;
    // q's own bound is told right after its value, the other names at the end of the line.
    for (const std::string_view name : fit.atBound) {
        if (name == "q") {
            qOnBound = true;
        } else {
            others += (others.empty() ? "" : ", ") + std::string(name);
        }
    }
    std::string out = "Shape factor q = " + shapeNumber(q, sd) +
                      (fit.sd ? " ± " + significant(sd, 2) : std::string()) +
                      (qOnBound ? " at its bound" : "") +
                      " (nearest: " + std::string(simpleShapeWords(nearestSimpleShape(q))) + ")";
    if (!others.empty()) out += "; on a bound: " + others;
    out += "\n";
    if (!post) return out;
    if (!post->refusal.empty()) {
        return out + "Shape factor q, posterior: not sampled: " + std::string(post->refusal) + "\n";
    }
    // Half the width of the 68 % interval serves as the standard error, so all five numbers share
    // their decimals: 0.974 to 1.002 gives 0.014, hence three. An interval of no width gives two.
    const double spread = post->p84 - post->p16;
    const auto number = [spread](double v) { return shapeNumber(v, spread / 2.0); };
    out += "Shape factor q, posterior of " + std::to_string(post->samples) + " samples: median " +
           number(post->median) + ", 68 % in [" + number(post->p16) + ", " + number(post->p84) +
           "], 95 % in [" + number(post->p2_5) + ", " + number(post->p97_5) + "]";
    if (!post->converged) {
        out += "; not converged (tau " + significant(post->autocorrelation, 3) + " steps)";
    }
    if (post->atBound) out += "; at its bound";
    return out + "\n";
}

}  // namespace korvelan::reporting
