#include "reporting/search_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "reporting/fit_report.h"

namespace korvelan::reporting {

namespace {

// Rows of cells as lines, each column as wide as its widest cell, the columns marked in
// `right` aligned right.
template <std::size_t N>
std::string aligned(const std::vector<std::array<std::string, N>>& cells,
                    const std::array<bool, N>& right) {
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
    if (!std::isfinite(value) || !(spread > 0.0) || std::fabs(value) >= 1.0e9) {
        return significant(value, 6);
    }
    const int decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(spread))), 0, 9);
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    return buffer.data();
}

std::string columnName(const PosteriorParameter& p) {
    const std::string name(fitParameterName(p.parameter));
    return p.row == 0 ? name : name + "_" + std::to_string(p.row);
}

}  // namespace

std::string comparisonReport(const std::vector<ComparedModel>& ranked) {
    using Row = std::array<std::string, 7>;
    std::vector<Row> cells{{"rank", "model", "RMS (mV)", "P", "AIC", "BIC", "delta BIC"}};
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const ComparedModel& c = ranked[i];
        cells.push_back({std::to_string(i + 1), std::string(bodyName(c.model)),
                         significant(c.search.result.after.rms, 4), std::to_string(c.parameters),
                         significant(c.aic, 5), significant(c.bic, 5), significant(c.deltaBic, 3)});
    }
    return aligned(cells, {true, false, true, true, true, true, true});
}

std::string comparisonJson(const std::vector<ComparedModel>& ranked, const GroundPlace& place) {
    std::string json = "[";
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const ComparedModel& c = ranked[i];
        if (i > 0) json += ", ";
        json += "{\"model\": " + jsonString(bodyName(c.model)) +
                ", \"rms\": " + jsonNumber(c.search.result.after.rms) +
                ", \"p\": " + std::to_string(c.parameters) + ", \"aic\": " + jsonNumber(c.aic) +
                ", \"bic\": " + jsonNumber(c.bic) + ", \"delta_bic\": " + jsonNumber(c.deltaBic) +
                ", \"bodies\": " + bodiesJson(c.search.result, place) + "}";
    }
    return json + "]";
}

std::string posteriorReport(const Posterior& post, const ModelTable& table) {
    std::string out = "Posterior: " + std::to_string(post.samples) + " samples of " +
                      std::to_string(post.walkers) + " walkers after " +
                      std::to_string(post.burnIn) + " steps of burn-in, acceptance " +
                      significant(post.acceptance, 2) + ", autocorrelation time " +
                      significant(post.autocorrelation, 3) + " steps\n\n";
    using Row = std::array<std::string, 8>;
    std::vector<Row> cells{
        {"row", "body", "parameter", "median", "2.5 %", "16 %", "84 %", "97.5 %"}};
    for (const PosteriorParameter& p : post.parameters) {
        const bool regional = p.row == 0;
        const std::string body =
            regional ? "regional"
                     : std::string(table.rows[static_cast<std::size_t>(p.row - 1)].bodyName.trimmed());
        const double spread = p.p84 - p.p16;
        cells.push_back({regional ? "-" : std::to_string(p.row), body,
                         std::string(fitParameterName(p.parameter)), spreadNumber(p.median, spread),
                         spreadNumber(p.p2_5, spread), spreadNumber(p.p16, spread),
                         spreadNumber(p.p84, spread), spreadNumber(p.p97_5, spread)});
    }
    return out + aligned(cells, {true, false, false, true, true, true, true, true});
}

std::string posteriorJson(const Posterior& post) {
    std::string json = "{\"samples\": " + std::to_string(post.samples) +
                       ", \"walkers\": " + std::to_string(post.walkers) +
                       ", \"burn_in\": " + std::to_string(post.burnIn) +
                       ", \"acceptance\": " + jsonNumber(post.acceptance) +
                       ", \"autocorrelation\": " + jsonNumber(post.autocorrelation) +
                       ", \"rows\": [";
    std::string regional;
    int row = 0;
    for (const PosteriorParameter& p : post.parameters) {
        const std::string entry =
            jsonString(fitParameterName(p.parameter)) + ": " + percentilesJson(p);
        if (p.row == 0) {
            regional += (regional.empty() ? "" : ", ") + entry;
            continue;
        }
        if (p.row != row) {
            json += (row == 0 ? "{" : "}, {") + std::string("\"row\": ") + std::to_string(p.row);
            row = p.row;
        }
        json += ", " + entry;
    }
    json += row == 0 ? "]" : "}]";
    if (!regional.empty()) json += ", \"regional\": {" + regional + "}";
    return json + "}";
}

std::string samplesCsv(const Posterior& post) {
    std::string csv;
    for (std::size_t k = 0; k < post.parameters.size(); ++k) {
        csv += (k > 0 ? "," : "") + columnName(post.parameters[k]);
    }
    csv += "\n";
    const std::size_t n = post.parameters.size();
    for (std::size_t i = 0; i < post.samples; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) csv += ',';
            csv += exactNumber(post.chain[i * n + k]);
        }
        csv += '\n';
    }
    return csv;
}

}  // namespace korvelan::reporting
