/*
 * Puts the results of a model comparison and of a sampled posterior into words, aligned tables,
 * JSON and CSV. The verdict's sentences and its JSON both come from verdictOf, so the two agree.
 * The posterior's report is put together from convergenceLine and posteriorWarnings and relies on
 * the order of the warnings, while the JSON functions rely on the parameters standing grouped by
 * row, with row 0 for the regional. The functions keep no state between calls and compute no
 * statistics of their own. The samples alone go out through a callback, piece by piece, because
 * they can be very large.
 */
#include "reporting/search_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "reporting/fit_report.h"

namespace korvelan::reporting {

namespace {

// Rows of cells as lines, each column as wide as its widest cell, the columns marked in
// `right` aligned right.
template <std::size_t N>
std::string aligned(const std::vector<std::array<std::string, N>>& cells,
                    const std::array<bool, N>& right) {
    // The widths must be known before the first line is built, hence two passes. The heading is an
    // ordinary row here and widens its column like any other.
    std::array<std::size_t, N> width{};
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < N; ++c) width[c] = std::max(width[c], row[c].size());
    }
    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < N; ++c) {
            const std::string pad(width[c] - row[c].size(), ' ');
            if (c > 0) line += "  ";
            line += right[c] ? pad + row[c] : row[c] + pad;
        }
        // Left-aligned last columns are padded too, and this takes the blanks off again. On a line
        // of blanks alone find_last_not_of gives npos, npos + 1 is 0, and the whole line goes.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

std::string percentilesJson(const PosteriorParameter& p) {
    return "{\"median\": " + jsonNumber(p.median) + ", \"p2.5\": " + jsonNumber(p.p2_5) +
           ", \"p16\": " + jsonNumber(p.p16) + ", \"p84\": " + jsonNumber(p.p84) +
           ", \"p97.5\": " + jsonNumber(p.p97_5) + "}";
}

// A parameter's percentiles with as many decimals as show a hundredth of the spread between
// its 16 and 84 % points.
std::string spreadNumber(double value, double spread) {
    // Written as !(spread > 0.0) so that a spread that is NaN also lands here, as does a zero one,
    // whose logarithm would be useless. The limit on the value keeps the fixed notation below well
    // within its buffer.
    if (!std::isfinite(value) || !(spread > 0.0) || std::fabs(value) >= 1.0e9) {
        return significant(value, 6);
    }
    // A spread of 0.5 has the logarithm -0.3, rounded down to -1, which gives 3 decimals; a spread
    // of 30 gives 1. For 2500 the sum is -1, and the clamp makes it 0.
    const int decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(spread))), 0, 9);
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    return buffer.data();
}

// "h_1" for a body's parameter, the bare name for the regional's. The columnsOf function in
// posterior_band.cpp takes the header of a chain apart by this same form, so the two must change
// together.
std::string columnName(const PosteriorParameter& p) {
    const std::string name(fitParameterName(p.parameter));
    return p.row == 0 ? name : name + "_" + std::to_string(p.row);
}

}  // namespace

std::string comparisonReport(const ModelComparison& c) {
    using Row = std::array<std::string, 8>;
    // The heading goes in as the first row, so a comparison with nothing ranked still prints it
    // alone.
    std::vector<Row> cells{
        {"rank", "model", "RMS (mV)", "P", "AIC", "BIC", "delta BIC", "marks"}};
    for (std::size_t i = 0; i < c.ranked.size(); ++i) {
        const ComparedModel& m = c.ranked[i];
        std::string marks;
        if (!m.atBound.empty()) marks = "at bound";
        // A model can carry both marks, "at bound, degenerate". The std::string is needed because
        // the choice before it is a plain pointer, and two of those cannot be added.
        if (!m.degenerate.empty()) marks += (marks.empty() ? "" : ", ") + std::string("degenerate");
        // The rank is the place in `ranked`, so models with equal BIC still get different ranks.
        cells.push_back({std::to_string(i + 1), comparedModelName(m),
                         significant(m.search.result.after.rms, 4), std::to_string(m.parameters),
                         significant(m.aic, 5), significant(m.bic, 5), significant(m.deltaBic, 3),
                         marks});
    }
    // Numbers are aligned right, the names and the marks left.
    return aligned(cells, {true, false, true, true, true, true, true, false});
}

std::string comparedModelsWords(int maxBodies, std::size_t models) {
    // With one body at most the sentence is fixed and `models` is not used; otherwise the number
    // is printed as the caller gives it.
    if (maxBodies <= 1) return "no body and one sphere, one cylinder and one sheet";
    return "no body and every set of 1 to " + std::to_string(maxBodies) +
           " spheres, cylinders and sheets (" + std::to_string(models) + " models)";
}

namespace {

// The evidence's words, with its range of delta BIC on Kass and Raftery's scale.
std::string evidenceWords(Evidence e) {
    // The grade arrives already chosen, and the ranges here are fixed text: a change to the limits
    // by which verdictOf grades has to be repeated in these words.
    switch (e) {
        case Evidence::None:
            return "no evidence worth more than a bare mention (below 2 on Kass and Raftery's "
                   "scale)";
        case Evidence::Positive:
            return "positive evidence (2 to 6 on Kass and Raftery's scale)";
        case Evidence::Strong:
            return "strong evidence (6 to 10 on Kass and Raftery's scale)";
        case Evidence::VeryStrong:
            return "very strong evidence (10 or more on Kass and Raftery's scale)";
    }
    // Reached only by a value outside the four above. Having no default lets a compiler warn when
    // a new grade is added without its words.
    return {};
}

// "row 1 M" for a body's parameter, "the regional's level" for the background's.
std::string parameterWords(const ModelParameter& p) {
    const std::string name(fitParameterName(p.parameter));
    return p.row == 0 ? "the regional's " + name : "row " + std::to_string(p.row) + " " + name;
}

}  // namespace

std::vector<std::string> verdictLines(const ModelComparison& c) {
    const Verdict v = verdictOf(c);
    std::vector<std::string> lines;
    // With nothing ranked there is no verdict and the caller gets no lines at all.
    if (!v.best) return lines;
    const std::string best = comparedModelName(*v.best);
    // A single model has no margin to report. Returning here also keeps the lines below from using
    // a runner-up that is not there.
    if (!v.runnerUp) {
        lines.push_back("verdict: " + best + ", the only model ranked");
        return lines;
    }
    const std::string runnerUp = comparedModelName(*v.runnerUp);
    std::string line = "verdict: " + best + " over " + runnerUp + " by " +
                       significant(v.deltaBic, 3) + " in BIC: " + evidenceWords(v.evidence);
    if (v.evidence == Evidence::None) line += ": the data hardly tell them apart";
    lines.push_back(line);
    // The second line answers whether a body is needed. If the model without bodies won, it says
    // so, more softly when the margin is under the scale's first step. If that model came second
    // by so small a margin, a body is hardly needed. In the remaining cases the verdict stands
    // alone.
    if (!v.best->hasBodies()) {
        lines.push_back(
            std::string(v.evidence == Evidence::None ? "no body may be needed"
                                                     : "no body is needed") +
            ": the background alone explains the data as well as any body for its parameters");
    } else if (!v.runnerUp->hasBodies() && v.evidence == Evidence::None) {
        lines.push_back("a body is hardly needed: the background alone comes within 2 in BIC");
    }
    return lines;
}

std::vector<std::string> bestModelNotes(const ModelComparison& c) {
    std::vector<std::string> notes;
    // Needed before front(), which must not be called on an empty list.
    if (c.ranked.empty()) return notes;
    const ComparedModel& best = c.ranked.front();
    const std::string name = comparedModelName(best);
    // The two notes are independent: a best model can be on a bound and degenerate at once, and
    // the bound then comes first.
    if (!best.atBound.empty()) {
        std::string on;
        for (const ModelParameter& p : best.atBound) {
            on += (on.empty() ? "" : ", ") + parameterWords(p);
        }
        notes.push_back("the best model, " + name + ", stands on a bound: " + on +
                        " (its standard error is not known)");
    }
    if (!best.degenerate.empty()) {
        std::string why;
        // Entries are parted by semicolons, as each may itself name two parameters.
        for (const Degeneracy& d : best.degenerate) {
            why += why.empty() ? "" : "; ";
            // A second parameter marks a pair that correlates; without one, the entry is a single
            // parameter whose standard error exceeds its value, and the correlation is not used.
            if (d.second) {
                why += parameterWords(d.first) + " and " + parameterWords(*d.second) +
                       " correlate " + significant(d.correlation, 3);
            } else {
                why += parameterWords(d.first) + " has a standard error above its value";
            }
        }
        notes.push_back("warning: the best model, " + name +
                        ", is degenerate: " + why + ": the data do not determine it");
    }
    return notes;
}

std::string comparisonJson(const ModelComparison& c, const GroundPlace& place) {
    // An empty ranking gives "[]". The models keep the order of `ranked`, and readers get no rank
    // key, so that order carries the rank.
    std::string json = "[";
    for (std::size_t i = 0; i < c.ranked.size(); ++i) {
        const ComparedModel& m = c.ranked[i];
        if (i > 0) json += ", ";
        json += "{\"model\": " + jsonString(comparedModelName(m)) +
                ", \"rms\": " + jsonNumber(m.search.result.after.rms) +
                ", \"p\": " + std::to_string(m.parameters) + ", \"aic\": " + jsonNumber(m.aic) +
                ", \"bic\": " + jsonNumber(m.bic) + ", \"delta_bic\": " + jsonNumber(m.deltaBic) +
                ", \"bodies\": " + bodiesJson(m.search.result, place) + ", \"at_bound\": [";
        for (std::size_t k = 0; k < m.atBound.size(); ++k) {
            json += (k > 0 ? ", " : "") + jsonString(modelParameterName(m.atBound[k]));
        }
        json += "], \"degenerate\": [";
        for (std::size_t k = 0; k < m.degenerate.size(); ++k) {
            const Degeneracy& d = m.degenerate[k];
            if (k > 0) json += ", ";
            // Two shapes of object share this list: {"pair": [..], "r": ..} for a correlated pair
            // and {"row": .., "param": ..} for a single parameter. A reader tells them apart by
            // their keys.
            if (d.second) {
                json += "{\"pair\": [" + jsonString(modelParameterName(d.first)) + ", " +
                        jsonString(modelParameterName(*d.second)) +
                        "], \"r\": " + jsonNumber(d.correlation) + "}";
            } else {
                json += "{\"row\": " + std::to_string(d.first.row) + ", \"param\": " +
                        jsonString(fitParameterName(d.first.parameter)) + "}";
            }
        }
        json += "]}";
    }
    return json + "]";
}

std::string verdictJson(const ModelComparison& c) {
    const Verdict v = verdictOf(c);
    // The result has three forms: null with nothing ranked, an object whose last three values are
    // null with one model, and the full object. Once there is a best model, all four keys are
    // present.
    if (!v.best) return "null";
    std::string json = "{\"best\": " + jsonString(comparedModelName(*v.best)) + ", \"runner_up\": ";
    if (!v.runnerUp) return json + "null, \"delta_bic\": null, \"evidence\": null}";
    return json + jsonString(comparedModelName(*v.runnerUp)) +
           ", \"delta_bic\": " + jsonNumber(v.deltaBic) +
           ", \"evidence\": " + jsonString(evidenceName(v.evidence)) + "}";
}

namespace {

// Each walker's kept steps, in words.
std::string stepsEach(const Posterior& post) {
    return std::to_string(post.steps) + (post.steps == 1 ? " step" : " steps");
}

// "h_1 (tau 62.6 steps)", for each parameter not converged, joined.
std::string unconverged(const Posterior& post) {
    // Empty when every parameter has converged; both callers use it only when the posterior as a
    // whole has not.
    std::string names;
    for (const PosteriorParameter& p : post.parameters) {
        if (p.converged) continue;
        names += (names.empty() ? "" : ", ") + columnName(p) + " (tau " +
                 significant(p.autocorrelation, 3) + " steps)";
    }
    return names;
}

// A parameter's numbers keyed as "rows" and "regional" key its percentiles.
std::string keyedJson(const Posterior& post,
                      const std::function<std::string(const PosteriorParameter&)>& value) {
    // A new object is opened whenever the row number changes, so the parameters of a row must
    // stand together; scattered ones would give that row several objects. The regional's entries
    // are gathered apart and may stand anywhere.
    std::string rows, regional;
    int row = 0;
    for (const PosteriorParameter& p : post.parameters) {
        const std::string entry = jsonString(fitParameterName(p.parameter)) + ": " + value(p);
        if (p.row == 0) {
            regional += (regional.empty() ? "" : ", ") + entry;
            continue;
        }
        if (p.row != row) {
            // `row` is 0 until the first body's parameter, so the first object opens without
            // closing another. For rows 1 and 2 with one parameter h each, the text becomes
            // {"row": 1, "h": a}, {"row": 2, "h": b}.
            rows += (row == 0 ? "{" : "}, {") + std::string("\"row\": ") + std::to_string(p.row);
            row = p.row;
        }
        rows += ", " + entry;
    }
    // The last object is still open after the loop and is closed here, unless no row was opened at
    // all.
    std::string json = "{\"rows\": [" + rows + (row == 0 ? "]" : "}]");
    if (!regional.empty()) json += ", \"regional\": {" + regional + "}";
    return json + "}";
}

}  // namespace

std::string convergenceLine(const Posterior& post) {
    // The flag of the posterior decides; the steps and the times are only quoted, not compared
    // again.
    if (post.converged) {
        return "Converged: each walker's " + stepsEach(post) + " are more than " +
               significant(ConvergedTaus, 2) +
               " autocorrelation times of every parameter (the longest " +
               significant(post.autocorrelation, 3) + " steps)";
    }
    return "Not converged: each walker's " + stepsEach(post) + " are not more than " +
           significant(ConvergedTaus, 2) + " autocorrelation times of " + unconverged(post);
}

std::vector<std::string> posteriorWarnings(const Posterior& post) {
    std::vector<std::string> warnings;
    // This warning has to stay first in the list: posteriorReport removes the first entry of an
    // unconverged posterior to avoid saying the same thing twice.
    if (!post.converged) {
        warnings.push_back(
            "warning: the posterior has not converged: each walker's " + stepsEach(post) +
            " are not more than " + significant(ConvergedTaus, 2) + " autocorrelation times of " +
            unconverged(post) +
            "; its percentiles are not to be trusted (--mcmc auto draws until it converges)");
    }
    if (post.stopped == PosteriorStop::Limit) {
        warnings.push_back("warning: --mcmc auto stopped at its limit of work after " +
                           std::to_string(post.samples) + " samples");
    }
    // One warning for each parameter at its bound, the regional's among them. For the lower depth
    // the bound is on the height H - h and not on H itself, so the words say which quantity the
    // number belongs to.
    for (const PosteriorParameter& p : post.parameters) {
        if (!p.atBound) continue;
        warnings.push_back(
            "warning: the interval of " + columnName(p) +
            (p.parameter == FitParameter::LowerDepth ? " (of its height H - h)" : "") +
            " reaches its bound " + significant(p.bound, 6) +
            ": values beyond it were not sampled");
    }
    return warnings;
}

std::string posteriorReport(const Posterior& post, const ModelTable& table, std::string_view name) {
    std::string out = "Posterior: " + std::to_string(post.samples) + " samples of " +
                      std::to_string(post.walkers) + " walkers after " +
                      std::to_string(post.burnIn) + " steps of burn-in, " + stepsEach(post) +
                      " each, acceptance " + significant(post.acceptance, 2) +
                      ", autocorrelation time " + significant(post.autocorrelation, 3) + " steps\n";
    if (post.stopped == PosteriorStop::Converged) {
        out += "Drawn until converged (--mcmc auto)\n";
    }
    out += convergenceLine(post) + "\n\n";
    using Row = std::array<std::string, 10>;
    std::vector<Row> cells{
        {"row", "body", "parameter", "median", "2.5 %", "16 %", "84 %", "97.5 %", "tau", "ESS"}};
    for (const PosteriorParameter& p : post.parameters) {
        const bool regional = p.row == 0;
        // The row number indexes `table`, so it must be the model the posterior was sampled for.
        // The regional has row 0 and must not reach the index.
        const std::string body =
            regional ? "regional"
                     : std::string(table.rows[static_cast<std::size_t>(p.row - 1)].bodyName.trimmed());
        // The five percentiles share one spread, so they are rounded to the same number of
        // decimals and can be compared along the line, apart from a value that spreadNumber has to
        // print its other way.
        const double spread = p.p84 - p.p16;
        cells.push_back({regional ? "-" : std::to_string(p.row), body,
                         std::string(fitParameterName(p.parameter)), spreadNumber(p.median, spread),
                         spreadNumber(p.p2_5, spread), spreadNumber(p.p16, spread),
                         spreadNumber(p.p84, spread), spreadNumber(p.p97_5, spread),
                         significant(p.autocorrelation, 3), significant(p.effectiveSamples, 3)});
    }
    out += aligned(cells, {true, false, false, true, true, true, true, true, true, true});
    // The convergence line names what has not converged; the other warnings follow.
    std::vector<std::string> warnings = posteriorWarnings(post);
    // Drops the convergence warning, which posteriorWarnings puts first, since the line above the
    // table has already said it.
    if (!post.converged && !warnings.empty()) warnings.erase(warnings.begin());
    if (!warnings.empty()) out += "\n";
    for (const std::string& w : warnings) out += std::string(name) + ": " + w + "\n";
    return out;
}

std::string posteriorJson(const Posterior& post) {
    std::string json = "{\"samples\": " + std::to_string(post.samples) +
                       ", \"walkers\": " + std::to_string(post.walkers) +
                       ", \"burn_in\": " + std::to_string(post.burnIn) +
                       ", \"steps\": " + std::to_string(post.steps) +
                       ", \"acceptance\": " + jsonNumber(post.acceptance) +
                       ", \"autocorrelation\": " + jsonNumber(post.autocorrelation) +
                       ", \"converged\": " + (post.converged ? "true" : "false");
    // The key is there only when the sampling itself decided where to stop; a run of a given
    // number of samples leaves it out.
    if (post.stopped != PosteriorStop::Samples) {
        json += std::string(", \"stopped\": ") +
                (post.stopped == PosteriorStop::Converged ? "\"converged\"" : "\"limit\"");
    }
    json += ", \"rows\": [";
    std::string regional, atBound;
    int row = 0;
    // A row's "at_bound" list is complete only after its last parameter, so it is written when the
    // row closes. Before the first row there is nothing to close, and the call only empties the
    // list.
    const auto closeRow = [&] {
        if (row != 0) json += ", \"at_bound\": [" + atBound + "]}";
        atBound.clear();
    };
    for (const PosteriorParameter& p : post.parameters) {
        const std::string entry =
            jsonString(fitParameterName(p.parameter)) + ": " + percentilesJson(p);
        if (p.row == 0) {
            regional += (regional.empty() ? "" : ", ") + entry;
            continue;
        }
        if (p.row != row) {
            // Must come before `row` changes, because closeRow reads it to know whether an object
            // is open.
            closeRow();
            json += (row == 0 ? "{" : ", {") + std::string("\"row\": ") + std::to_string(p.row);
            row = p.row;
        }
        json += ", " + entry;
        if (p.atBound)
            atBound += (atBound.empty() ? "" : ", ") + jsonString(fitParameterName(p.parameter));
    }
    // No later row follows to close the last one. With no body rows at all this adds nothing, and
    // "rows" is an empty list.
    closeRow();
    json += "]";
    if (!regional.empty()) json += ", \"regional\": {" + regional + "}";
    // Times and effective samples are laid out by row and parameter name as the percentiles are,
    // so a reader finds all of a parameter's numbers by the same path.
    json += ", \"tau\": " + keyedJson(post, [](const PosteriorParameter& p) {
                return jsonNumber(p.autocorrelation);
            });
    json += ", \"ess\": " + keyedJson(post, [](const PosteriorParameter& p) {
                return jsonNumber(p.effectiveSamples);
            });
    return json + "}";
}

void writeSamplesCsv(const Posterior& post, const PieceWriter& write) {
    std::string csv;
    // The names stand in the order of post.parameters, the same order in which the values of each
    // sample lie in the chain.
    for (std::size_t k = 0; k < post.parameters.size(); ++k) {
        csv += (k > 0 ? "," : "") + columnName(post.parameters[k]);
    }
    csv += "\n";
    // In pieces of some 64 KiB: a chain of a gigabyte is never held as text.
    constexpr std::size_t Piece = 64 * 1024;
    const std::size_t n = post.parameters.size();
    for (std::size_t i = 0; i < post.samples; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) csv += ',';
            // The chain is stored sample by sample: with 4 parameters, parameter 1 of sample 2 is
            // at 2 * 4 + 1 = 9.
            csv += exactNumber(post.chain[i * n + k]);
        }
        csv += '\n';
        // Tested only after a whole line, so a piece ends at a line end and may run over the size
        // by part of a line. Clearing it afterwards bounds the text held, whatever the number of
        // samples.
        if (csv.size() >= Piece) {
            // A false result ends the work at once and `write` is not called again. Nothing is
            // returned from here, so the writer has to remember its own failure.
            if (!write(csv)) return;
            csv.clear();
        }
    }
    // Hands over what is left, which is the header alone when there are no samples and an empty
    // piece when the last line has just been written. The result is not needed, as nothing
    // follows.
    write(csv);
}

std::string samplesCsv(const Posterior& post) {
    std::string csv;
    // Collects the same pieces in memory, so this text and the written file cannot differ. The
    // collector never refuses a piece, but the whole chain is then held as text, which suits small
    // ones.
    writeSamplesCsv(post, [&csv](std::string_view piece) {
        csv += piece;
        return true;
    });
    return csv;
}

}  // namespace korvelan::reporting
