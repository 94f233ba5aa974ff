// korvelan-fit [OPTION]... FILE...: refines the bodies of model files against their own
// profiles as the interpretation run's F key does, or searches for bodies with no start
// values (--search on a model file's rows, --data on a data file), compares the models of no
// body and of up to four bodies (--compare), samples the posterior of the fit (--mcmc), and prints each file's
// report. The files it reads are never changed; what it writes (-o, --out-dir, --samples) is
// written completely or not at all, and only once the file's report has been written.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "bodies/single_precision.h"
#include "fitting/file_values.h"
#include "fitting/refine.h"
#include "fitting/regional.h"
#include "formats/data_file.h"
#include "formats/model_format.h"
#include "formats/utf8.h"
#include "inference/model_comparison.h"
#include "inference/posterior.h"
#include "inference/search.h"
#include "inference/search_rows.h"
#include "inference/shape_factor.h"
#include "records/history.h"
#include "records/workspace.h"
#include "reporting/command_line.h"
#include "reporting/fit_command.h"
#include "reporting/fit_options.h"
#include "reporting/fit_plan.h"
#include "reporting/fit_progress.h"
#include "reporting/fit_report.h"
#include "reporting/ground_place.h"
#include "reporting/model_source.h"
#include "reporting/output_files.h"
#include "reporting/search_report.h"
#include "reporting/shape_report.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelan;
using namespace korvelan::reporting;

// Carries one fit from the command line to an exit status. The arguments are parsed into an
// Options, the model is read into a Workspace, and the masks, a new regional and the held
// parameters are applied in that order before the solver runs, because each step reads what the
// earlier ones left in the table. The output file is staged before the report is printed and
// committed after the report has been flushed without error. Errors and warnings go to `err`, so
// `out` carries only the help, the version or the report. Status 2 stands for bad input, 1 for a
// fit or a write that failed.
constexpr std::string_view Program = "korvelan-fit";

// One piece of the work: a model file, or one profile of a data file (the whole file, or one
// of its survey lines), with the options it is fitted with.
struct Job {
    const FitOptions* options = nullptr;
    std::string file;
    int planRow = 0;  // its row of a plan, from 1; 0 outside a plan
    // A data file, read and split into its profiles before the work, which of them, and its
    // survey line for one of a file's lines. The job lets go of the file once it has taken
    // its profile.
    std::shared_ptr<const DataFileContents> data;
    std::size_t profile = 0;
    std::optional<std::string> line;
    std::optional<std::string> output;
    // The threads a comparison's models may be searched on (a run of one job has them all).
    unsigned modelWorkers = 1;
    // A job that cannot run: its exit status and one line saying why.
    int status = 0;
    std::string error;

    // What each line of its report and each message is headed by: the file, and its line.
    std::string name() const { return line ? file + ": line " + *line : file; }
};

// What one job's work gives: its status, its report (the text, or one JSON line), its
// messages and the warnings among them (without the program's and the job's names), and its
// outputs, staged, to be put in place once the report is written.
struct FileWork {
    int status = 0;
    std::string report;
    std::string messages;
    std::vector<std::string> warnings;
    std::unique_ptr<StagedOutputs> outputs;
    std::string output;            // the model file written, or empty
    std::string wideFieldWarning;  // once it is written
    std::string error;             // a failure's message, without the program's name
    // The fit and its posterior, when the job keeps them.
    std::unique_ptr<RefineResult> fit;
    std::unique_ptr<Posterior> posterior;
};

std::string jsonStrings(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        json += (i > 0 ? ", " : "") + jsonString(texts[i]);
    }
    return json + "]";
}

// The keys that say whose an object is, each followed by ", ": the plan's row, the file (and
// its bytes in hexadecimal when its name is no well-formed UTF-8, which the JSON string
// cannot hold as it is) and the survey line.
std::string jsonLabels(const Job& job, bool labelled) {
    std::string json;
    if (job.planRow > 0) json += "\"plan_row\": " + std::to_string(job.planRow) + ", ";
    if (!labelled) return json;
    // A profile held in memory has no file, but may be one of a file's survey lines.
    if (!job.file.empty()) {
        json += "\"file\": " + jsonString(job.file) + ", ";
        if (!isWellFormedUtf8(job.file)) {
            json += "\"file_hex\": \"" + hexBytes(job.file) + "\", ";
        }
    }
    if (job.line) json += "\"line\": " + jsonString(*job.line) + ", ";
    return json;
}

void onWorkers(std::size_t n, unsigned workers, const std::function<void(std::size_t)>& work);

// The refinement or search of one job, its posterior, its report and its outputs.
class FileJob {
  public:
    // `keep`: the work keeps the fit and the posterior (FileWork::fit), which a batch does
    // not need once it has their report. `sampled`, when given, is shown the progress of
    // the job's posterior.
    FileJob(Job& job, bool labelled, const std::atomic<bool>& stop, bool keep = false,
            std::function<void(const WorkProgress&)> sampled = {})
        : job_(job),
          o_(*job.options),
          name_(job.name()),
          labelled_(labelled),
          stop_(stop),
          keep_(keep),
          sampled_(std::move(sampled)) {}

    // The job's file read, then fitted as a held one.
    FileWork run() {
        if (job_.status != 0) {
            fail(job_.status, job_.error);
            return std::move(w_);
        }
        return guarded([this] {
            HeldRecords held;
            held.records = std::make_unique<Workspace>();
            held.name = name_;
            held.line = job_.line;
            if (load(held)) work(std::move(held));
        });
    }

    // A profile or model held in memory (whose name heads the messages), as a file is
    // once it has been read.
    FileWork run(HeldRecords held) {
        name_ = held.name;
        return guarded([&] { work(std::move(held)); });
    }

  private:
    void fail(int status, const std::string& message) {
        w_.status = status;
        w_.error = message;
        w_.messages += std::string(Program) + ": " + message + "\n";
        w_.report.clear();
        w_.outputs.reset();
    }
    // A note or warning of the job: on the standard error headed by the program and the job,
    // and in the JSON object's "warnings".
    void note(const std::string& message) {
        w_.messages += std::string(Program) + ": " + name_ + ": " + message + "\n";
        w_.warnings.push_back(message);
    }

    FileWork guarded(const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& e) {
            // Memory ran out: nothing has been written.
            fail(1, e.what());
        }
        return std::move(w_);
    }

    // The job's file read into `held`; false when it failed.
    bool load(HeldRecords& held) {
        // The data file is let go of once its profile is taken.
        const std::shared_ptr<const DataFileContents> contents = std::move(job_.data);
        if (contents) {
            const DataProfile* data = &contents->profiles[job_.profile];
            const DataReading reading = takeDataProfile(name_, *data, *held.records);
            if (!reading.read) {
                fail(reading.status, reading.message);
                return false;
            }
            held.notes = reading.notes;
            held.place = groundPlaceOf(held.records->profile);
            if (data->hasSurveyLine) {
                held.place.farthestFromLine = data->farthestFromLine;
                held.place.lineLength = data->lineLength;
            }
            held.pointsDropped = data->pointsDropped();
            return true;
        }
        const ModelReading reading = readModel(job_.file, *held.records);
        if (!reading.read) {
            fail(2, reading.message);
            return false;
        }
        if (reading.asteriskRow > 0) held.notes.push_back(asteriskReadWords(reading.asteriskRow));
        held.place = groundPlaceOf(held.records->profile);
        return true;
    }

    // The held records taken as the job's: its masks and regional set; false when that
    // failed.
    bool take(HeldRecords& held) {
        records_ = std::move(held.records);
        ModelTable& table = records_->table;
        for (const std::string& n : held.notes) note(n);
        heading_.place = held.place;
        if (const std::optional<std::string> crooked = crookedLineWarning(heading_.place)) {
            heading_.warnings.push_back(*crooked);
        }
        dropped_ = held.pointsDropped;
        loaded_ = std::make_unique<ModelState>(ModelState{table, records_->curve});
        for (const int point : o_.masks) {
            if (point > records_->profile.pointCount) {
                fail(2, "--mask " + std::to_string(point) + ": " + name_ + "'s profile has " +
                            std::to_string(records_->profile.pointCount) + " points");
                return false;
            }
            table.masked[static_cast<std::size_t>(point - 1)] = true;
        }
        if (!o_.regional && !o_.level) return true;
        if (table.regional.on) {
            // A model's own regional is kept; --level holds its gradient as it is.
            return true;
        }
        if (o_.data) {
            // Found with the bodies, about the middle of the profile as B puts it.
            const ProfileData& p = records_->profile;
            const auto last = static_cast<std::size_t>(p.pointCount - 1);
            table.regional.on = true;
            table.regional.centreX =
                regionalLineValue((widen(p.x[0]) + widen(p.x[last])) / 2.0).value_or(0.0f);
            return true;
        }
        // A regional added as the B key adds it: the line through the residuals.
        const std::optional<RegionalStart> start =
            regionalThroughResiduals(records_->profile, table, records_->curve);
        if (!start) {
            fail(1, name_ + ": cannot add a regional: no point counts in the misfit");
            return false;
        }
        table.regional = start->regional;
        if (o_.level) {
            // A level alone: the least-squares line's value at the mean x of the points that
            // count is the mean residual there.
            const FitPoints points = pointsThatCount(records_->profile, PointMask(table.masked));
            double mean = 0.0;
            for (const double x : points.x) mean += x / static_cast<double>(points.x.size());
            RegionalBackground& g = table.regional;
            const double level =
                widen(g.level) + widen(g.gradient) * (mean - widen(g.centreX));
            g.level = regionalLineValue(level).value_or(g.level);
            g.gradient = 0.0f;
            return true;
        }
        if (start->gradientHeld) {
            note("the profile's points lie at one x: the regional's gradient is 0 and held");
        }
        return true;
    }

    void searched(const ModelSearchResult& s) {
        search_ = SearchFacts{s.evaluations, s.limitReached};
        if (s.limitReached) {
            heading_.notes.push_back(
                "the search reached its limit of work for so large a table: the result is the "
                "best it found");
        }
    }

    // The fit: a refinement, a search of the rows, a search from the data or a comparison.
    bool fit() {
        const ProfileData& profile = records_->profile;
        ModelTable& table = records_->table;
        ModelSearchOptions search;
        search.seed = o_.seed;
        search.robust = o_.robust;
        // A batch that lost its standard output stops its searches at once.
        search.progress = [this](const WorkProgress&) { return stop_.load(); };
        search.levelOnly = o_.level;
        if (o_.compare) {
            const unsigned workers = job_.modelWorkers;
            const WorkRunner runner = [workers](std::size_t n,
                                                const std::function<void(std::size_t)>& work) {
                onWorkers(n, workers, work);
            };
            compared_ = compareModels(profile, table, search, o_.maxBodies, runner);
            if (compared_.bodyModels == 0) {
                // Every model fails alike: say why the sphere's search could not run.
                const BodyModel sphere = BodyModel::Sphere;
                const ModelSearchResult s =
                    searchModel(profile, table, std::span<const BodyModel>(&sphere, 1), search);
                fail(1, name_ + ": cannot search: " +
                            (s.outcome == ModelSearchOutcome::Searched
                                 ? std::string("no model lowers the RMS")
                                 : whyNotRefined(s.result, profile, records_->curve)));
                return false;
            }
            const ComparedModel& best = compared_.ranked.front();
            result_ = std::make_unique<RefineResult>(best.search.result);
            if (best.hasBodies()) searched(best.search);
            if (compared_.limitReached) {
                heading_.notes.push_back(
                    "a search of the comparison reached its limit of work: its model is the best "
                    "it found");
            }
            heading_.startsGiven = false;
            if (o_.maskAuto) maskSuspects(RefineOptions{}, true);
            // With --mask auto the shape factor leaves out the points masked too; with
            // --level its background is a level alone, as the comparison's is.
            ShapeFactorOptions shapeOptions;
            if (o_.level) shapeOptions.background = ShapeBackground::Level;
            shape_ = std::make_unique<ShapeFactorFit>(fitShapeFactor(profile, table, shapeOptions));
            return true;
        }
        if (o_.data || o_.search) {
            ModelSearchResult s = searchModel(
                profile, table,
                o_.data ? std::span<const BodyModel>(o_.bodies) : std::span<const BodyModel>(),
                search);
            if (s.outcome != ModelSearchOutcome::Searched) {
                fail(1, name_ + ": cannot search: " +
                            (s.outcome == ModelSearchOutcome::TooManyBodies
                                 ? std::string("more bodies than the table holds")
                                 : whyNotRefined(s.result, profile, records_->curve)));
                return false;
            }
            if (o_.data && !s.result.changed()) {
                fail(1, name_ + ": found nothing: no bodies fit better than none");
                return false;
            }
            // Taken over, curve and all: only the search's counts are read from s after.
            result_ = std::make_unique<RefineResult>(std::move(s.result));
            searched(s);
            heading_.startsGiven = !o_.data;
            if (o_.maskAuto) maskSuspects(RefineOptions{}, true);
            return true;
        }
        RefineOptions refine;
        if (const std::optional<std::string> bad = holdFixed(o_.fixed, table, refine.fixed)) {
            fail(2, *bad);
            return false;
        }
        if (o_.level) refine.fixed.holdEverywhere(FitParameter::Gradient);
        // The model as read is what Model input leaves as the bottom of the kept states: the
        // curve from which a sheet's unknown H is estimated.
        refine.loaded = loaded_.get();
        refine.robust = o_.robust;
        result_ = std::make_unique<RefineResult>(
            refineModel(profile, records_->table, records_->curve, refine));
        if (!refinementRan(*result_)) {
            fail(1,
                 name_ + ": cannot refine: " + whyNotRefined(*result_, profile, records_->curve));
            return false;
        }
        if (o_.maskAuto) maskSuspects(refine, false);
        return true;
    }

    // --mask auto: the suspect points of the robust fit masked, and the model refined
    // robustly once more: a refinement from the same start, a search's result from itself
    // (and then the result is that of the search, its RMS before that of its start).
    void maskSuspects(RefineOptions refine, bool searched) {
        const std::vector<int> suspect = result_->suspect;
        if (suspect.empty()) {
            note("--mask auto: no point is suspect, none is masked");
            return;
        }
        ModelTable& table = records_->table;
        for (const int point : suspect) table.masked[static_cast<std::size_t>(point - 1)] = true;
        note("--mask auto: masked the suspect " +
             std::string(suspect.size() == 1 ? "point " : "points ") + pointList(suspect) +
             " and refined again");
        masked_ = suspect;
        refine.robust = true;
        if (!searched) {
            auto again = std::make_unique<RefineResult>(
                refineModel(records_->profile, table, records_->curve, refine));
            if (refinementRan(*again)) result_ = std::move(again);
            return;
        }
        ModelTable found = result_->table;
        found.masked = table.masked;
        RefineResult again = refineModel(records_->profile, found, *result_->curve, refine);
        if (!refinementRan(again)) return;
        const ProfileData& profile = records_->profile;
        const Misfit before =
            table.bodyCount() == 0
                ? misfitOfNoBody(profile, pointsThatCount(profile, PointMask(table.masked)),
                                 table.regional)
                : computeMisfit(profile, table, records_->curve);
        if (!again.changed()) {
            // The search's rows stand: they are reported with the points masked.
            again.table = found;
            again.curve = result_->curve;
        }
        again.outcome = result_->outcome;
        again.before = before;
        for (std::size_t k = 0; k < again.parameters.size() && k < result_->parameters.size();
             ++k) {
            again.parameters[k].start = result_->parameters[k].start;
        }
        result_ = std::make_unique<RefineResult>(std::move(again));
    }

    // The free parameters the posterior will have, before the fit: the rows' parameters
    // that are not held and the regional's (its gradient held where the points that count
    // share one x), or those of the bodies to be found; for a comparison, the most of its
    // models'.
    std::size_t freeParameters() const {
        const ModelTable& table = records_->table;
        std::size_t p = 0;
        if (o_.compare) {
            p = static_cast<std::size_t>(o_.maxBodies * bodyParameterCount(BodyModel::Sheet));
        } else if (o_.data) {
            for (const BodyModel m : o_.bodies) {
                p += static_cast<std::size_t>(bodyParameterCount(m));
            }
        } else {
            FixedParameters fixed;
            if (holdFixed(o_.fixed, table, fixed)) return 0;  // refused as it is fitted
            for (int k = 1; k <= table.bodyCount(); ++k) {
                const bool sheet = isSheetRow(table.rows[static_cast<std::size_t>(k - 1)]);
                for (std::size_t q = 0; q < FitParameterCount; ++q) {
                    const auto parameter = static_cast<FitParameter>(q);
                    if (parameter == FitParameter::LowerDepth && !sheet) continue;
                    if (!fixed.isHeld(k, parameter)) ++p;
                }
            }
            if (table.regional.on) {
                const FitPoints points =
                    pointsThatCount(records_->profile, PointMask(table.masked));
                const bool oneX = std::adjacent_find(points.x.begin(), points.x.end(),
                                                     std::not_equal_to<>()) == points.x.end();
                if (!fixed.isHeld(0, FitParameter::Level)) ++p;
                if (!fixed.isHeld(0, FitParameter::Gradient) && !oneX) ++p;
            }
            return p;
        }
        return p + (table.regional.on ? (o_.level ? 1 : 2) : 0);
    }

    // Before any work: a chain of the samples asked for fits in memory, and the samples file
    // may be written (a temporary file made beside it, and removed again).
    bool mayBeSampled() {
        if (o_.mcmc > 0 && !chainFits(o_.mcmc, freeParameters())) {
            const std::size_t p = freeParameters();
            fail(2, name_ + ": --mcmc " + std::to_string(o_.mcmc) + ": a chain of " +
                        std::to_string(p) + " free parameters would take " +
                        std::to_string(o_.mcmc * p * sizeof(double)) +
                        " bytes, more than 2^30: ask for at most " +
                        std::to_string(MostChainBytes / sizeof(double) / p) +
                        " samples, or for auto");
            return false;
        }
        if (!o_.samples) return true;
        StagedOutputs probe;
        if (const std::optional<OutputFailure> failure = probe.stage({{*o_.samples, ""}})) {
            fail(1, "cannot write " + failure->name + ": " + failure->why);
            return false;
        }
        return true;
    }

    void work(HeldRecords held) {
        if (!take(held) || !mayBeSampled() || !fit() || stop_) return;
        const RefineResult& r = *result_;
        const ProfileData& profile = records_->profile;
        // The best of a comparison may have no body: nothing to sample or to write.
        const bool noBody = o_.compare && !compared_.ranked.front().hasBodies();
        if (o_.sampling() && noBody) {
            heading_.notes.push_back("the best model has no body: no posterior is sampled");
        } else if (o_.sampling()) {
            PosteriorSettings settings;
            settings.samples = o_.mcmc;
            settings.automatic = o_.mcmcAuto;
            settings.seed = o_.seed;
            // A batch that lost its standard output stops its sampling too.
            settings.progress = [this](const WorkProgress& p) {
                if (sampled_) sampled_(p);
                return stop_.load();
            };
            posterior_ = std::make_unique<Posterior>(samplePosterior(profile, r, settings));
            if (!posterior_->refusal.empty()) {
                fail(1,
                     name_ + ": cannot sample the posterior: " + std::string(posterior_->refusal));
                return;
            }
            if (shape_) {
                settings.samples = posterior_->samples;
                shapePosterior_ = std::make_unique<ShapePosterior>(
                    sampleShapeFactor(profile, records_->table, *shape_, settings));
            }
        }

        // The outputs are staged first and put in place only once the report has reached
        // the standard output: a run that fails writes nothing.
        std::vector<OutputFile> files;
        if (stop_) return;
        if (const std::optional<std::string>& out = job_.output; out && noBody) {
            heading_.notes.push_back("the best model has no body: nothing is written to " +
                                     *out);
        } else if (out) {
            files.push_back({*out, formatModelFile(r.table, profile, r.curve)});
            w_.output = *out;
            if (const int row = firstRowWithTooWideField(r.table); row > 0) {
                w_.wideFieldWarning = asteriskWrittenWarning(Program, *out, row);
            }
        }
        if (o_.samples) {
            const Posterior& post = *posterior_;
            files.push_back({*o_.samples, "",
                             [&post](const PieceWriter& write) { writeSamplesCsv(post, write); }});
        }
        if (!files.empty()) {
            w_.outputs = std::make_unique<StagedOutputs>();
            if (const std::optional<OutputFailure> failure = w_.outputs->stage(files)) {
                fail(1, "cannot write " + failure->name + ": " + failure->why);
                return;
            }
        }
        w_.report = o_.json ? json() : text();
        if (keep_) {
            w_.fit = std::move(result_);
            w_.posterior = std::move(posterior_);
        }
    }

    std::string json() {
        const RefineResult& r = *result_;
        for (const std::string& n : refinementNotes(r)) note(n);
        for (const std::string& n : heading_.notes) note(n);
        for (const std::string& warning : correlationWarnings(r)) note(warning);
        for (const std::string& warning : heading_.warnings) note(warning);
        std::string object = "{" + jsonLabels(job_, labelled_) + fitJsonFields(r, heading_.place);
        if (o_.maskAuto) object += ", \"masked_auto\": [" + pointList(masked_) + "]";
        if (dropped_ > 0) object += ", \"points_dropped\": " + std::to_string(dropped_);
        if (search_) {
            object += ", \"search\": {\"seed\": " + std::to_string(o_.seed) +
                      ", \"trials\": " + std::to_string(search_->trials) +
                      ", \"limit_reached\": " + (search_->limitReached ? "true" : "false") + "}";
        }
        if (o_.compare) {
            for (const std::string& n : bestModelNotes(compared_)) note(n);
            object += ", \"compare\": " + comparisonJson(compared_, heading_.place) +
                      ", \"verdict\": " + verdictJson(compared_);
        }
        if (shape_) {
            for (const std::string& w : shapeFactorWarnings(*shape_, shapePosterior_.get())) {
                note(w);
            }
            object += ", \"shape\": " + shapeFactorJson(*shape_);
        }
        if (posterior_) {
            for (const std::string& warning : posteriorWarnings(*posterior_)) note(warning);
            object += ", \"mcmc\": " + posteriorJson(*posterior_);
        }
        if (shapePosterior_) object += ", \"shape_mcmc\": " + shapePosteriorJson(*shapePosterior_);
        return object + ", \"warnings\": " + jsonStrings(w_.warnings) + "}\n";
    }

    std::string text() {
        const RefineResult& r = *result_;
        if (search_) heading_.searchTrials = search_->trials;
        std::string out;
        if (o_.compare) {
            out += name_ + ": " +
                   comparedModelsWords(o_.maxBodies, comparedModelCount(o_.maxBodies)) +
                   " ranked by BIC, N = " +
                   std::to_string(compared_.ranked.front().search.result.after.count) +
                   " points\n\n" +
                   comparisonReport(compared_) + "\n";
            for (const std::string& line : verdictLines(compared_)) out += name_ + ": " + line + "\n";
            for (const std::string& line : bestModelNotes(compared_)) {
                out += name_ + ": " + line + "\n";
            }
            out += "\n";
            if (!compared_.ranked.front().hasBodies()) {
                heading_.headline = "the best model has no body: the background alone";
            }
        }
        if (shape_) out += shapeFactorReport(*shape_, shapePosterior_.get()) + "\n";
        out += fitReport(r, name_, heading_);
        if (posterior_) out += "\n" + posteriorReport(*posterior_, r.table, name_);
        if (!w_.output.empty()) {
            out += "\n" +
                   std::string(r.changed() ? o_.data || o_.compare ? "The model found is written to "
                                                                   : "The refined model is written to "
                                           : "The model is written unchanged to ") +
                   w_.output + ".\n";
        }
        if (o_.samples) out += "The samples are written to " + *o_.samples + ".\n";
        return out;
    }

    struct SearchFacts {
        std::size_t trials = 0;
        bool limitReached = false;
    };

    Job& job_;
    const FitOptions& o_;
    std::string name_;
    bool labelled_;
    const std::atomic<bool>& stop_;
    bool keep_;
    const std::function<void(const WorkProgress&)> sampled_;
    std::unique_ptr<Workspace> records_;
    std::unique_ptr<ModelState> loaded_;
    std::unique_ptr<RefineResult> result_;
    std::vector<int> masked_;  // by --mask auto
    ModelComparison compared_;
    std::unique_ptr<ShapeFactorFit> shape_;  // with the comparison
    std::unique_ptr<ShapePosterior> shapePosterior_;
    std::unique_ptr<Posterior> posterior_;
    std::optional<SearchFacts> search_;
    ReportHeading heading_;
    std::size_t dropped_ = 0;
    FileWork w_;
};

// Writes one job's report and messages, then puts its outputs in place; its exit status.
// `spaced`: a text report is set apart from the one before it by a blank line.
int emit(FileWork& w, const Job& job, bool labelled, bool spaced, std::ostream& out,
         std::ostream& err) {
    const bool json = job.options->json;
    // The blank line before a text report stands before its messages too, so that on a
    // terminal they read with the report they belong to.
    if (w.status == 0 && spaced && !json) out << "\n" << std::flush;
    err << w.messages;
    if (w.status != 0 && json && labelled) {
        out << "{" << jsonLabels(job, true) << "\"status\": " << w.status
            << ", \"error\": " << jsonString(w.error)
            << ", \"warnings\": " << jsonStrings(w.warnings) << "}\n";
    }
    if (w.status == 0) out << w.report;
    out.flush();
    if (!out) {
        err << Program << ": cannot write the standard output\n";
        return 1;
    }
    if (w.status != 0 || !w.outputs) return w.status;
    if (const std::optional<OutputFailure> failure = w.outputs->commit()) {
        err << Program << ": cannot write " << failure->name << ": " << failure->why << "\n";
        return 1;
    }
    err << w.wideFieldWarning;
    return 0;
}

unsigned defaultJobs() {
#ifdef __EMSCRIPTEN__
    return 1;  // the page has no threads
#else
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

// Calls work(i) for every i below n, on up to `workers` threads at once (on this one alone
// when there is one, or no thread to be had).
void onWorkers(std::size_t n, unsigned workers, const std::function<void(std::size_t)>& work) {
#ifndef __EMSCRIPTEN__
    if (workers > 1 && n > 1) {
        std::atomic<std::size_t> next{0};
        const auto worker = [&] {
            for (std::size_t i; (i = next++) < n;) work(i);
        };
        std::vector<std::thread> threads;
        try {
            for (unsigned t = 0; t < workers; ++t) threads.emplace_back(worker);
        } catch (const std::system_error&) {
            if (threads.empty()) worker();
        }
        for (std::thread& t : threads) t.join();
        return;
    }
#else
    (void)workers;  // the page has no threads
#endif
    for (std::size_t i = 0; i < n; ++i) work(i);
}

// The jobs a run asks for, before any is done: a plan's rows or the files named, each data
// file read and split into its survey lines (on the workers), each job's output named. The
// message of a run that cannot be done (a plan that cannot be read, -o for a file of several
// lines, an output named twice or over a file read), or nothing; `planError` says that it is
// the plan's, not the command line's.
class JobList {
  public:
    std::optional<std::string> make(const FitOptions& o, unsigned workers) {
        std::vector<Job> sources;
        if (o.plan) {
            if (std::optional<std::string> bad = planSources(o, sources)) {
                planError = true;
                return bad;
            }
        } else {
            for (const std::string& file : o.files) {
                Job& job = sources.emplace_back();
                job.options = &o;
                job.file = file;
            }
        }
        split(sources, workers);
        if (jobs.size() > 1 && !o.plan && (o.output || o.samples)) {
            const std::string names =
                o.output ? "-o names the output" : "--samples names the samples";
            return names + " of one profile: " + o.files.front() + " holds " +
                   std::to_string(jobs.size()) +
                   " survey lines (--out-dir writes each, --line NAME=VALUE takes one)";
        }
        return nameOutputs(sources, o);
    }

    std::vector<Job> jobs;
    bool planError = false;

  private:
    std::optional<std::string> planSources(const FitOptions& o, std::vector<Job>& sources) {
        std::string text;
        if (std::optional<std::string> why = readInputFile(*o.plan, text)) return why;
        const Plan plan =
            readPlan(text, std::filesystem::path(*o.plan).parent_path(), fitOptionKnown);
        if (!plan.error.empty()) return *o.plan + ": " + plan.error;
        for (const PlanRow& row : plan.rows) {
            Job& job = sources.emplace_back();
            job.options = &o;
            job.file = row.file;
            job.planRow = row.row;
            const std::string heading = *o.plan + ": ";
            if (!row.error.empty()) {
                job.status = 2;
                job.error = heading + row.error;
                continue;
            }
            auto options = std::make_unique<FitOptions>();
            CommandLine line;
            std::vector<std::string_view> args(row.arguments.begin(), row.arguments.end());
            if (std::optional<std::string> bad = parseFitOptions(args, *options, line)) {
                job.status = 2;
                job.error = heading + "row " + std::to_string(row.row) + ": " + *bad;
                continue;
            }
            options->outDir = o.outDir;
            options->json = o.json;
            job.options = options.get();
            rowOptions_.push_back(std::move(options));
        }
        return std::nullopt;
    }

    // Each data file read, then a job for each of its profiles in the order of its lines.
    void split(const std::vector<Job>& sources, unsigned workers) {
        std::vector<DataFileReading> readings(sources.size());
        onWorkers(sources.size(), workers, [&](std::size_t i) {
            const Job& s = sources[i];
            if (s.status != 0 || !s.options->data) return;
            try {
                readings[i] = readDataFile(s.file, s.options->columns, s.options->line);
            } catch (const std::exception& e) {
                // Memory ran out: that file cannot be read.
                readings[i].status = 1;
                readings[i].message = s.file + ": " + e.what();
            }
        });
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const Job& s = sources[i];
            if (s.status != 0 || !s.options->data) {
                jobs.push_back(s);
                continue;
            }
            if (!readings[i].contents) {
                Job& failed = jobs.emplace_back(s);
                failed.status = readings[i].status;
                failed.error = readings[i].message;
                continue;
            }
            for (std::size_t k = 0; k < readings[i].contents->profiles.size(); ++k) {
                Job& job = jobs.emplace_back(s);
                job.data = readings[i].contents;
                job.profile = k;
                const DataProfile& profile = job.data->profiles[k];
                if (profile.isLine) job.line = profile.lineValue;
            }
        }
    }

    std::optional<std::string> nameOutputs(const std::vector<Job>& sources, const FitOptions& o) {
        // A plan's file named by several rows is written once for each: under its row.
        std::map<std::filesystem::path, int> rowsOf;
        std::vector<std::string> read;
        for (const Job& s : sources) {
            if (s.file.empty()) continue;
            read.push_back(s.file);
            if (s.planRow > 0) ++rowsOf[resolvedName(s.file)];
        }
        std::vector<PlannedOutput> outputs;
        for (Job& job : jobs) {
            if (job.status != 0) continue;
            const bool repeated = job.planRow > 0 && rowsOf[resolvedName(job.file)] > 1;
            job.output = outputOf(*job.options, job.file, repeated ? job.planRow : 0, job.line);
            if (job.output) outputs.push_back({*job.output, job.file, job.line});
        }
        if (outputs.empty() && !o.samples) return std::nullopt;
        return outputClash(read, outputs, o.samples, o.data || o.plan);
    }

    std::vector<std::unique_ptr<FitOptions>> rowOptions_;
};

int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    FitOptions options;
    CommandLine line;
    if (const std::optional<std::string> bad = parseFitOptions(args, options, line)) {
        return usageError(err, Program, *bad);
    }
    if (line.help) {
        out << FitHelp;
        return 0;
    }
    if (line.version) {
        out << versionLine(Program, KORVELAN_VERSION);
        return 0;
    }

    unsigned workers = std::min<unsigned>(options.jobs.value_or(defaultJobs()),
                                          static_cast<unsigned>(MostFitJobs));
#ifdef __EMSCRIPTEN__
    workers = 1;
#endif
    JobList list;
    if (const std::optional<std::string> bad = list.make(options, workers)) {
        if (!list.planError) return usageError(err, Program, *bad);
        err << Program << ": " << *bad << "\n";
        return 2;
    }
    std::vector<Job>& jobs = list.jobs;
    const std::size_t n = jobs.size();
    // One job alone has the workers for its comparison's models.
    if (n == 1) jobs.front().modelWorkers = workers;
    const bool several = n > 1 || options.plan;
    const auto labelled = [&](std::size_t i) { return several || jobs[i].line.has_value(); };
    std::atomic<bool> stop{false};
    // The progress line on a terminal counts the jobs done, or one job's samples of its
    // posterior; it is cleared while a report and its messages are written, and for good
    // when it goes out of scope.
    const bool sampling = n == 1 && jobs[0].status == 0 && jobs[0].options->sampling();
    const bool lines =
        std::any_of(jobs.begin(), jobs.end(), [](const Job& j) { return j.line.has_value(); });
    const char* const unit = sampling ? "samples" : (lines ? "profiles" : "files");
    ProgressLine progress(err, options.progress && showsProgress(err), unit,
                          sampling ? jobs[0].options->mcmc : n,
                          !(sampling && jobs[0].options->mcmcAuto));
    std::function<void(const WorkProgress&)> sampled;
    if (sampling) sampled = [&progress](const WorkProgress& p) { progress.counted(p); };
    const auto job = [&](std::size_t i) {
        FileWork w = FileJob(jobs[i], labelled(i), stop, false, sampled).run();
        progress.advance();
        return w;
    };
    int status = 0;
    bool reported = false;
    const auto emitted = [&](FileWork& w, std::size_t i) {
        const auto quiet = progress.quiet();
        const int s = emit(w, jobs[i], labelled(i), several && reported, out, err);
        reported = reported || w.status == 0;
        status = std::max(status, s);
        // A lost standard output ends the run: nothing more would reach the reader.
        if (!out) stop = true;
    };
    workers = std::min<unsigned>(workers, static_cast<unsigned>(std::max<std::size_t>(n, 1)));
    if (workers <= 1) {
        for (std::size_t i = 0; i < n && !stop; ++i) {
            FileWork w = job(i);
            emitted(w, i);
        }
        return stop ? 1 : status;
    }
#ifndef __EMSCRIPTEN__
    // The workers take the jobs in turn; the reports are written in the order of the jobs,
    // each as soon as its job and every one before it are done. Once the standard output is
    // lost, the workers take no more jobs and their searches stop; the outputs staged by the
    // jobs not reported are removed with them.
    std::vector<std::optional<FileWork>> done(n);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i; !stop && (i = next++) < n;) {
            FileWork w = job(i);
            const std::lock_guard<std::mutex> lock(mutex);
            done[i] = std::move(w);
            ready.notify_all();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 0; t < workers; ++t) threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // No more threads to be had: those started do the work.
        if (threads.empty()) worker();
    }
    for (std::size_t i = 0; i < n && !stop; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return done[i].has_value(); });
        FileWork w = std::move(*done[i]);
        done[i].reset();
        lock.unlock();
        emitted(w, i);
    }
    for (std::thread& t : threads) t.join();
#endif
    return stop ? 1 : status;
}

}  // namespace

int korvelan::fitCommand(std::span<const std::string_view> args, std::ostream& out,
                         std::ostream& err) {
    try {
        return run(args, out, err);
    } catch (const std::exception& e) {
        // Memory ran out: nothing has been written.
        err << Program << ": " << e.what() << "\n";
        return 1;
    }
}

korvelan::reporting::HeldFit korvelan::reporting::fitHeld(const FitOptions& options,
                                                          HeldRecords held) {
    Job job;
    job.options = &options;
    job.line = held.line;
    const std::atomic<bool> stop{false};
    FileWork w = FileJob(job, job.line.has_value(), stop, true).run(std::move(held));
    HeldFit fit;
    fit.status = w.status;
    fit.error = std::move(w.error);
    fit.report = std::move(w.report);
    fit.fit = std::move(w.fit);
    fit.posterior = std::move(w.posterior);
    return fit;
}
