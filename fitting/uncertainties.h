#pragma once
// The uncertainties of a refinement's result: the standard errors and correlations of its
// free parameters.

#include <cstddef>
#include <span>

#include "fitting/refine.h"

namespace korvelan {

// Standard errors and correlations of the free parameters from the Jacobian J (natural
// parameters) at the result: covariance sigma^2 (J^T J)^-1, formed on the columns scaled to
// unit length so that the rank decision does not depend on the parameters' units. A
// parameter with a share in a direction J^T J does not determine gets nothing.
//
// The Jacobian's columns (points values each, one per free parameter in the order of
// r.freeIndex) follow one another; each free parameter's standard error goes to
// r.parameters, their correlations to r.correlations.
void fillUncertainties(RefineResult& r, std::span<const double> jacobian, std::size_t points,
                       double sigmaSquared);

}  // namespace korvelan
