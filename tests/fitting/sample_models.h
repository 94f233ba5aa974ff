#pragma once
// The sample data files with the bodies they were made from (README, "Sample data files"),
// and models on them as the run builds them: rows recorded and curves sampled body by body.
// Shared by the refinement tests and benchmarks.

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bodies/superposition.h"
#include "formats/data_file.h"
#include "records/workspace.h"
#include "tests/support/harness.h"

namespace korvelan::testing {

struct TrueBody {
    BodyModel model;
    float originX, moment, depth, lowerDepth, polAngle;  // lowerDepth for a sheet only
};

// The bodies each sample file was made from.
inline std::vector<TrueBody> sampleBodies(const std::string& name) {
    using M = BodyModel;
    if (name == "SPHERE.DAT") return {{M::Sphere, 250, 4000, 25, 0, 30}};
    if (name == "CYLINDER.DAT") return {{M::Cylinder, 320, 1500, 20, 0, 60}};
    if (name == "SHEET.DAT") return {{M::Sheet, 200, 30, 10, 60, 50}};
    if (name == "BODIES.DAT") {
        return {{M::Sphere, 200, 20000, 40, 0, 20},
                {M::Cylinder, 520, 1200, 30, 0, 80},
                {M::Sheet, 800, 25, 15, 90, 120}};
    }
    if (name == "LONG.DAT") {
        return {{M::Cylinder, 450, 2000, 35, 0, 45}, {M::Sphere, 1100, 4000, 30, 0, 70}};
    }
    if (name == "REVERSE.DAT") return {{M::Cylinder, 180, 900, 15, 0, 30}};
    // On a regional of 14 mV at x = 512570 m rising 0.039 mV per metre (SurveyRegional),
    // with spikes at SurveySpikes.
    if (name == "SURVEY.DAT") return {{M::Sphere, 512560, 2500, 17.5f, 0, 20}};
    throw std::runtime_error("no sample " + name);
}

// SURVEY.DAT's regional (x = 512570 m, 14 mV, 0.039 mV per metre) and its spikes: the
// points (1-based) and what the faulty electrodes added to them, mV.
inline constexpr double SurveyCentre = 512570, SurveyLevel = 14, SurveyGradient = 0.039;
struct SurveySpike {
    int point;
    double offset;
};
inline constexpr SurveySpike SurveySpikes[] = {{31, 22}, {72, -18}, {98, 25}, {141, -20}};

// The body `off` away from the truth, as a user might have placed it by eye: the origin
// moved right by `off` times the depth, M, H and the angle `off` larger, h `off` smaller.
inline TrueBody offBy(const TrueBody& b, float off) {
    TrueBody s = b;
    s.originX = b.originX + off * b.depth;
    s.moment = b.moment * (1.0f + off);
    s.depth = b.depth * (1.0f - off);
    s.lowerDepth = b.lowerDepth * (1.0f + off);
    s.polAngle = b.polAngle * (1.0f + off);
    return s;
}

inline BodyFormula formulaOf(const TrueBody& b) {
    switch (b.model) {
        case BodyModel::Sphere:
            return sphereFormula(b.moment, b.depth, b.polAngle);
        case BodyModel::Cylinder:
            return cylinderFormula(b.moment, b.depth, b.polAngle);
        case BodyModel::Sheet:
            break;
    }
    return sheetFormula(b.moment, b.depth, b.lowerDepth, b.polAngle);
}

// A data file of the run directory loaded as File input loads it, its span filled as the
// plot fills it.
inline void loadSample(Workspace& w, const std::string& name) {
    std::ifstream in(runDir() / name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const DataFileContents data = parseDataFile(text);
    if (data.status != DataFileContents::Loaded) throw std::runtime_error("cannot load " + name);
    applyDataFile(data, w.profile, w.table, w.curve);
    w.profile.startX = w.profile.x[0];
    w.profile.endX = w.profile.x[static_cast<std::size_t>(w.profile.pointCount - 1)];
}

// Adds the body as the run adds a confirmed one: its row, then its samples.
inline void addBody(Workspace& w, const TrueBody& b) {
    const bool sheet = b.model == BodyModel::Sheet;
    recordBody(w.table, b.originX, bodyName(b.model), b.moment, b.depth, b.polAngle,
               sheet ? std::optional<float>(b.lowerDepth) : std::nullopt);
    accumulateBody(w.curve, w.profile, formulaOf(b), b.originX);
}

// The sample file with its bodies placed `off` away from the truth.
inline void sampleModel(Workspace& w, const std::string& name, float off) {
    loadSample(w, name);
    for (const TrueBody& b : sampleBodies(name)) addBody(w, offBy(b, off));
}

}  // namespace korvelan::testing
