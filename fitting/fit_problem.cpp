/*
 * Maps the free parameters of the bodies and the regional onto one flat vector, and gives the
 * residuals and the Jacobian over that vector. The constructor fixes the list of slots once, and
 * the other methods go through it, so entry k of a value vector, slot k and Jacobian column k mean
 * the same parameter. A trial is put into copies of the bodies and the regional, so the stored
 * ones keep the starting values however often the solver calls.
 */
#include "fitting/fit_problem.h"

#include <algorithm>
#include <utility>

namespace korvelan {

FitProblem::FitProblem(std::vector<FitBody> bodies, std::vector<double> x, std::vector<double> v,
                       std::optional<FitRegional> regional)
    : bodies_(std::move(bodies)), regional_(regional), x_(std::move(x)), v_(std::move(v)) {
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
        for (std::size_t p = 0; p < FitParameterCount; ++p) {
            const auto parameter = static_cast<FitParameter>(p);
            const bool exists =
                parameter != FitParameter::LowerDepth || bodies_[b].model == BodyModel::Sheet;
            // A free flag set on the H of a body that is not a sheet is ignored, so it gives the
            // solver no column of zeros.
            if (exists && bodies_[b].free[p]) slots_.push_back({b, parameter});
        }
    }
    // These must come after the bodies' slots: jacobian finds the end of the bodies' run by the
    // first slot whose body index is bodies_.size().
    if (regional_) {
        if (regional_->levelFree) slots_.push_back({bodies_.size(), FitParameter::Level});
        if (regional_->gradientFree) slots_.push_back({bodies_.size(), FitParameter::Gradient});
    }
}

std::optional<std::size_t> FitProblem::slotOf(std::size_t body, FitParameter p) const {
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].body == body && slots_[k].parameter == p) return k;
    }
    return std::nullopt;
}

std::vector<double> FitProblem::start() const {
    std::vector<double> values;
    values.reserve(slots_.size());
    for (const Slot& slot : slots_) {
        // A body index of bodies_.size() marks a regional slot. The constructor adds one only when
        // regional_ holds a value, so the dereference is defined.
        if (slot.body == bodies_.size()) {
            values.push_back(slot.parameter == FitParameter::Level ? regional_->level
                                                                   : regional_->gradient);
        } else {
            values.push_back(bodies_[slot.body][slot.parameter]);
        }
    }
    return values;
}

std::vector<FitBody> FitProblem::bodiesAt(std::span<const double> values) const {
    std::vector<FitBody> bodies = bodies_;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        // Regional slots fail this test and are left to regionalAt.
        if (slots_[k].body < bodies.size()) bodies[slots_[k].body][slots_[k].parameter] = values[k];
    }
    return bodies;
}

std::optional<FitRegional> FitProblem::regionalAt(std::span<const double> values) const {
    std::optional<FitRegional> regional = regional_;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].body != bodies_.size()) continue;
        (slots_[k].parameter == FitParameter::Level ? regional->level : regional->gradient) =
            values[k];
    }
    return regional;
}

void FitProblem::residuals(std::span<const double> values, std::span<double> r) const {
    const std::vector<FitBody> bodies = bodiesAt(values);
    // Starting from -V lets each body and the regional simply add its value: with V = 5 and bodies
    // giving 3 and 4, r ends at 2.
    for (std::size_t i = 0; i < x_.size(); ++i) r[i] = -v_[i];
    for (const FitBody& b : bodies) {
        const FitBodyAngle angle(b);
        const double x0 = b[FitParameter::OriginX];
        for (std::size_t i = 0; i < x_.size(); ++i) r[i] += fitBodyValue(b, angle, x_[i] - x0);
    }
    if (const std::optional<FitRegional> regional = regionalAt(values)) {
        for (std::size_t i = 0; i < x_.size(); ++i) r[i] += regional->valueAt(x_[i]);
    }
}

void FitProblem::jacobian(std::span<const double> values, std::span<double> jacobian) const {
    const std::vector<FitBody> bodies = bodiesAt(values);
    // The columns of each body, one run of slots after another.
    // The regional's slots follow every body's.
    std::size_t bodySlots = 0;
    while (bodySlots < slots_.size() && slots_[bodySlots].body < bodies.size()) ++bodySlots;
    // Body b owns slots firstSlot[b] up to firstSlot[b + 1]. The extra last entry closes the last
    // body's run.
    std::vector<std::size_t> firstSlot(bodies.size() + 1, bodySlots);
    // Going backwards leaves the lowest slot of each body as the last one written.
    for (std::size_t k = bodySlots; k-- > 0;) {
        if (slots_[k].body < bodies.size()) firstSlot[slots_[k].body] = k;
    }
    for (std::size_t b = bodies.size(); b-- > 0;) {
        // A body with nothing free takes the start of the next one, which makes its run empty.
        // With two free in body 0, none in body 1 and one in body 2, {0, 3, 2, 3} becomes {0, 2,
        // 2, 3}.
        firstSlot[b] = std::min(firstSlot[b], firstSlot[b + 1]);
    }
    const std::size_t n = x_.size();
    std::array<double, FitParameterCount> gradient{};
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        if (firstSlot[b] == firstSlot[b + 1]) continue;  // nothing of this body is free
        const FitBody& body = bodies[b];
        const FitBodyAngle angle(body);
        for (std::size_t i = 0; i < n; ++i) {
            // Only the derivatives are wanted here. All five are formed, and the loop below copies
            // those that have a slot.
            fitBodyValue(body, angle, x_[i] - body[FitParameter::OriginX], &gradient);
            for (std::size_t k = firstSlot[b]; k < firstSlot[b + 1]; ++k) {
                jacobian[k * n + i] = gradient[static_cast<std::size_t>(slots_[k].parameter)];
            }
        }
    }
    // The regional's columns: 1 for the level, x - centre for the gradient.
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].body != bodies.size()) continue;
        const bool level = slots_[k].parameter == FitParameter::Level;
        for (std::size_t i = 0; i < n; ++i) {
            jacobian[k * n + i] = level ? 1.0 : x_[i] - regional_->centre;
        }
    }
}

}  // namespace korvelan
