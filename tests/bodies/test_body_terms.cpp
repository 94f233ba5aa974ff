// The body formulas in double precision against each other and against the run's own
// single-precision forms: every form of a body's value (from its moment, with its gradient,
// from its linear columns, from its linear coefficients) on a table of bodies of each model,
// angles round the circle, points near and far, a sheet nearly flat and nearly vertical; and
// the derivatives against central differences.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "bodies/body_terms.h"
#include "bodies/forward_models.h"

namespace korvelan {
namespace {

struct TermCase {
    std::string name;
    BodyModel model;
    float moment, depth, lowerDepth, angle;  // lowerDepth for a sheet only
};
void PrintTo(const TermCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<TermCase> termCases() {
    std::vector<TermCase> cases;
    const auto named = [](const char* model, float angle) {
        std::string degrees = std::to_string(angle);
        degrees.erase(degrees.find_last_not_of('0') + 1);
        if (degrees.back() == '.') degrees.pop_back();
        for (char& c : degrees) c = c == '.' ? 'p' : c;
        return std::string(model) + "At" + degrees;
    };
    for (const float angle : {0.0f, 30.0f, 90.0f, 135.0f, 180.0f, 225.0f, 270.0f, 315.0f, 359.0f}) {
        cases.push_back({named("Sphere", angle), BodyModel::Sphere, 600, 12.5f, 0, angle});
        cases.push_back({named("Cylinder", angle), BodyModel::Cylinder, -800, 8, 0, angle});
    }
    // 0.5 and 179.5 degrees: nearly flat, the lower edge some 3.7 km aside; 89.5 and 90 (with
    // 3.14 for pi, tan(1.57) is about 1256): nearly vertical.
    for (const float angle : {0.5f, 30.0f, 89.5f, 90.0f, 135.0f, 179.5f, 210.0f, 270.0f, 300.0f}) {
        cases.push_back({named("Sheet", angle), BodyModel::Sheet, 30, 8, 40, angle});
    }
    return cases;
}

// The distances from the origin: on it, just beside it, about a depth away, and far.
constexpr double Distances[] = {0.0, 0.37, -0.37, 5.0, -12.5, 40.0, -160.0, 1000.0, -25000.0};

class BodyTerms : public ::testing::TestWithParam<TermCase> {};

// The size of the terms whose sum or ratio the value is, which bounds its rounding: a
// sphere's or cylinder's |k M| (|d| + h) / q^e, a sheet's |M| (1 + |ln q| + |ln w|).
double termScale(const TermCase& c, double d) {
    const double m = c.moment, h = c.depth, lower = c.lowerDepth;
    if (c.model != BodyModel::Sheet) {
        const double q = d * d + h * h;
        return std::fabs(dipoleScale(c.model) * m) * (std::fabs(d) + h) /
               dipoleDenominator(c.model, q);
    }
    const BodyAngle angle(c.angle);
    const double t = d - sheetEdgeOffset(h, lower, angle.tangent);
    return std::fabs(m) *
           (1.0 + std::fabs(std::log(d * d + h * h)) + std::fabs(std::log(t * t + lower * lower)));
}

BodyFormula formulaOf(const TermCase& c) {
    switch (c.model) {
        case BodyModel::Sphere:
            return sphereFormula(c.moment, c.depth, c.angle);
        case BodyModel::Cylinder:
            return cylinderFormula(c.moment, c.depth, c.angle);
        case BodyModel::Sheet:
            break;
    }
    return sheetFormula(c.moment, c.depth, c.lowerDepth, c.angle);
}

TEST_P(BodyTerms, EveryFormGivesTheSameValue) {
    const TermCase& c = GetParam();
    const double m = c.moment, h = c.depth, lower = c.lowerDepth;
    const BodyAngle angle(c.angle);
    const BodyFormula single = formulaOf(c);
    for (const double d : Distances) {
        SCOPED_TRACE("d = " + std::to_string(d));
        const double value = bodyValue(c.model, m, h, lower, angle, d);
        ASSERT_TRUE(std::isfinite(value));
        const double scale = termScale(c, d);

        // With its gradient the value is formed the same way, to the last bit.
        BodyGradient gradient{};
        EXPECT_EQ(bodyValue(c.model, m, h, lower, angle, d, &gradient), value);

        // The linear columns times their coefficients, and the value from the coefficients.
        if (c.model == BodyModel::Sheet) {
            const double offset = sheetEdgeOffset(h, lower, angle.tangent);
            EXPECT_EQ(m * sheetColumn(h, lower, offset, d), value);
        } else {
            const DipoleColumns columns = dipoleColumns(c.model, h, d);
            const double byColumns =
                m * angle.cosine * columns.cosine + m * angle.sine * columns.sine;
            EXPECT_NEAR(byColumns, value, 1e-14 * scale);
            const double k = dipoleScale(c.model);
            EXPECT_NEAR(
                dipoleValueOfCoefficients(c.model, k * m * angle.cosine, k * m * angle.sine, h, d),
                value, 1e-14 * scale);
        }

        // The run's form, from its single-precision angle terms, to their rounding; and the
        // misfit's form of the same single-precision values, to the last few bits.
        const double run = single.valueAt(d);
        EXPECT_NEAR(run, value, 1e-5 * scale);
        const double fromSingle =
            c.model == BodyModel::Sheet
                ? sheetColumn(h, lower, static_cast<double>(single.edgeOffset), d) * m
                : dipoleValue(c.model,
                              static_cast<double>(c.model == BodyModel::Sphere ? single.scaledMoment
                                                                               : single.moment),
                              static_cast<double>(single.cosTheta),
                              static_cast<double>(single.sinTheta), h, d);
        EXPECT_NEAR(fromSingle, run, 1e-14 * scale);
    }
}

TEST_P(BodyTerms, TheDerivativesMatchCentralDifferences) {
    const TermCase& c = GetParam();
    const double m = c.moment, h = c.depth, lower = c.lowerDepth, degrees = c.angle;
    // The value with one parameter moved by `by` (x0 moves d the other way).
    const auto moved = [&](std::size_t p, double d, double by) {
        double values[BodyParameterCount] = {0.0, m, h, lower, degrees};
        values[p] += by;
        return bodyValue(c.model, values[1], values[2], values[3], BodyAngle(values[4]),
                         d - values[0]);
    };
    for (const double d : Distances) {
        SCOPED_TRACE("d = " + std::to_string(d));
        BodyGradient gradient{};
        bodyValue(c.model, m, h, lower, BodyAngle(degrees), d, &gradient);
        const double scale = termScale(c, d);
        for (std::size_t p = 0; p < BodyParameterCount; ++p) {
            // Steps of a millionth of each parameter's size (a metre for x0, a degree for the
            // angle); the difference is then good to about 1e-9 of the terms per that size.
            const double sizes[BodyParameterCount] = {1.0, std::fabs(m), h, lower, 1.0};
            const double size = std::max(sizes[p], 1.0);
            const double step = 1e-6 * size;
            const double numeric = (moved(p, d, step) - moved(p, d, -step)) / (2.0 * step);
            EXPECT_NEAR(gradient[p], numeric, 1e-6 * (std::fabs(numeric) + scale / size))
                << "parameter " << p;
        }
    }
}

// The general body at a sphere's q (1.5, K = 25 M) or a cylinder's (1, K = M) is that body,
// and its derivatives by x0, K cos, K sin, h and q match central differences.
TEST_P(BodyTerms, TheGeneralBodyIsASphereOrCylinderAtItsShapeFactor) {
    const TermCase& c = GetParam();
    if (c.model == BodyModel::Sheet) return;
    const double h = c.depth, q = c.model == BodyModel::Sphere ? 1.5 : 1.0;
    const BodyAngle angle(c.angle);
    const double k = dipoleScale(c.model) * static_cast<double>(c.moment);
    const double values[GeneralBodyParameterCount] = {0.0, k * angle.cosine, k * angle.sine, h, q};
    const auto moved = [&](std::size_t p, double d, double by) {
        double v[GeneralBodyParameterCount];
        std::copy(std::begin(values), std::end(values), v);
        v[p] += by;
        return generalBodyValue(v[1], v[2], v[3], v[4], d - v[0]);
    };
    for (const double d : Distances) {
        SCOPED_TRACE("d = " + std::to_string(d));
        const double scale = termScale(c, d);
        GeneralBodyGradient gradient{};
        const double value = generalBodyValue(values[1], values[2], h, q, d, &gradient);
        EXPECT_NEAR(value, bodyValue(c.model, static_cast<double>(c.moment), h, 0.0, angle, d),
                    1e-13 * scale);
        EXPECT_EQ(generalBodyValue(values[1], values[2], h, q, d), value);
        for (std::size_t p = 0; p < GeneralBodyParameterCount; ++p) {
            const double sizes[GeneralBodyParameterCount] = {1.0, std::fabs(k), std::fabs(k), h,
                                                             1.0};
            const double size = std::max(sizes[p], 1.0);
            const double step = 1e-6 * size;
            const double numeric = (moved(p, d, step) - moved(p, d, -step)) / (2.0 * step);
            EXPECT_NEAR(gradient[p], numeric,
                        1e-6 * (std::fabs(numeric) +
                                scale * (1.0 + std::fabs(std::log(d * d + h * h))) / size))
                << "parameter " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BodyTerms, ::testing::ValuesIn(termCases()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace korvelan
