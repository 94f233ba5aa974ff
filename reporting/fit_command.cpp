// korvelan-fit [OPTION]... FILE...: refines the bodies of model files against their own
// profiles as the interpretation run's F key does, or searches for bodies with no start
// values (--search on a model file's rows, --data on a data file), compares the models of one
// anomaly (--compare), samples the posterior of the fit (--mcmc), and prints each file's
// report. The files it reads are never changed; what it writes (-o, --out-dir, --samples) is
// written completely or not at all, and only once the file's report has been written.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "bodies/single_precision.h"
#include "fitting/file_values.h"
#include "fitting/refine.h"
#include "fitting/regional.h"
#include "formats/model_format.h"
#include "inference/posterior.h"
#include "inference/search.h"
#include "records/history.h"
#include "records/workspace.h"
#include "reporting/command_line.h"
#include "reporting/fit_command.h"
#include "reporting/fit_options.h"
#include "reporting/fit_report.h"
#include "reporting/model_source.h"
#include "reporting/output_files.h"
#include "reporting/search_report.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelan;
using namespace korvelan::reporting;

constexpr std::string_view Program = "korvelan-fit";

// What one file's work gives: its status, its report (the text, or one JSON line), its
// messages, and its outputs, staged, to be put in place once the report is written.
struct FileWork {
    int status = 0;
    std::string report;
    std::string messages;
    std::unique_ptr<StagedOutputs> outputs;
    std::string output;            // the model file written, or empty
    std::string wideFieldWarning;  // once it is written
    std::string error;             // a failure's message, without the program's name
};

// The refinement or search of one file, its posterior, its report and its outputs.
class FileJob {
  public:
    FileJob(const FitOptions& o, const std::string& file, bool several)
        : o_(o), file_(file), several_(several), records_(std::make_unique<Workspace>()) {}

    FileWork run() {
        try {
            work();
        } catch (const std::exception& e) {
            // Memory ran out: nothing has been written.
            fail(1, e.what());
        }
        return std::move(w_);
    }

  private:
    void fail(int status, const std::string& message) {
        w_.status = status;
        w_.error = message;
        w_.messages += std::string(Program) + ": " + message + "\n";
        w_.report.clear();
        w_.outputs.reset();
    }
    void note(const std::string& message) {
        w_.messages += std::string(Program) + ": " + message + "\n";
    }

    // The file read, its masks and regional set; false when it failed.
    bool read() {
        ModelTable& table = records_->table;
        if (o_.data) {
            const DataReading reading = readData(file_, o_.columns, *records_);
            if (!reading.read) {
                fail(reading.status, reading.message);
                return false;
            }
            for (const std::string& n : reading.notes) note(n);
        } else {
            const ModelReading reading = readModel(file_, *records_);
            if (!reading.read) {
                fail(2, reading.message);
                return false;
            }
            if (reading.asteriskRow > 0) {
                w_.messages += asteriskReadWarning(Program, file_, reading.asteriskRow);
            }
        }
        loaded_ = std::make_unique<ModelState>(ModelState{table, records_->curve});
        for (const int point : o_.masks) {
            if (point > records_->profile.pointCount) {
                fail(2, "--mask " + std::to_string(point) + ": " + file_ + "'s profile has " +
                            std::to_string(records_->profile.pointCount) + " points");
                return false;
            }
            table.masked[static_cast<std::size_t>(point - 1)] = true;
        }
        if (!o_.regional || table.regional.on) return true;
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
            fail(1, file_ + ": cannot add a regional: no point counts in the misfit");
            return false;
        }
        table.regional = start->regional;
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
        if (o_.compare) {
            compared_ = compareModels(profile, table, search);
            if (compared_.empty()) {
                // Every model fails alike: say why the sphere's search could not run.
                const BodyModel sphere = BodyModel::Sphere;
                const ModelSearchResult s =
                    searchModel(profile, table, std::span<const BodyModel>(&sphere, 1), search);
                fail(1, file_ + ": cannot search: " +
                            (s.outcome == ModelSearchOutcome::Searched
                                 ? std::string("no model lowers the RMS")
                                 : whyNotRefined(s.result, profile, records_->curve)));
                return false;
            }
            result_ = std::make_unique<RefineResult>(compared_.front().search.result);
            searched(compared_.front().search);
            heading_.startsGiven = false;
            return true;
        }
        if (o_.data || o_.search) {
            const ModelSearchResult s = searchModel(
                profile, table,
                o_.data ? std::span<const BodyModel>(o_.bodies) : std::span<const BodyModel>(),
                search);
            if (s.outcome != ModelSearchOutcome::Searched) {
                fail(1, file_ + ": cannot search: " +
                            (s.outcome == ModelSearchOutcome::TooManyBodies
                                 ? std::string("more bodies than the table holds")
                                 : whyNotRefined(s.result, profile, records_->curve)));
                return false;
            }
            if (o_.data && !s.result.changed()) {
                fail(1, file_ + ": found nothing: no bodies fit better than none");
                return false;
            }
            result_ = std::make_unique<RefineResult>(s.result);
            searched(s);
            heading_.startsGiven = !o_.data;
            return true;
        }
        RefineOptions refine;
        if (const std::optional<std::string> bad = holdFixed(o_.fixed, table, refine.fixed)) {
            fail(2, *bad);
            return false;
        }
        // The model as read is what Model input leaves as the bottom of the kept states: the
        // curve from which a sheet's unknown H is estimated.
        refine.loaded = loaded_.get();
        result_ = std::make_unique<RefineResult>(
            refineModel(profile, records_->table, records_->curve, refine));
        if (!refinementRan(*result_)) {
            fail(1, file_ + ": cannot refine: " +
                        whyNotRefined(*result_, profile, records_->curve));
            return false;
        }
        return true;
    }

    void work() {
        if (!read() || !fit()) return;
        const RefineResult& r = *result_;
        const ProfileData& profile = records_->profile;
        if (o_.mcmc > 0) {
            PosteriorSettings settings;
            settings.samples = o_.mcmc;
            settings.seed = o_.seed;
            posterior_ = std::make_unique<Posterior>(samplePosterior(profile, r, settings));
            if (!posterior_->refusal.empty()) {
                fail(1, file_ + ": cannot sample the posterior: " +
                            std::string(posterior_->refusal));
                return;
            }
        }

        // The outputs are staged first and put in place only once the report has reached
        // the standard output: a run that fails writes nothing.
        std::vector<OutputFile> files;
        if (const std::optional<std::string> out = outputOf(o_, file_)) {
            files.push_back({*out, formatModelFile(r.table, profile, r.curve)});
            w_.output = *out;
            if (const int row = firstRowWithTooWideField(r.table); row > 0) {
                w_.wideFieldWarning = asteriskWrittenWarning(Program, *out, row);
            }
        }
        if (o_.samples) files.push_back({*o_.samples, samplesCsv(*posterior_)});
        if (!files.empty()) {
            w_.outputs = std::make_unique<StagedOutputs>();
            if (const std::optional<OutputFailure> failure = w_.outputs->stage(files)) {
                fail(1, "cannot write " + failure->name + ": " + failure->why);
                return;
            }
        }
        w_.report = o_.json ? json() : text();
    }

    std::string json() {
        const RefineResult& r = *result_;
        for (const std::string& n : refinementNotes(r)) note(n);
        for (const std::string& n : heading_.notes) note(n);
        for (const std::string& warning : correlationWarnings(r)) note(warning);
        std::string object = "{";
        if (several_) object += "\"file\": " + jsonString(file_) + ", ";
        object += fitJsonFields(r);
        if (search_) {
            object += ", \"search\": {\"seed\": " + std::to_string(o_.seed) +
                      ", \"trials\": " + std::to_string(search_->trials) +
                      ", \"limit_reached\": " + (search_->limitReached ? "true" : "false") + "}";
        }
        if (!compared_.empty()) object += ", \"compare\": " + comparisonJson(compared_);
        if (posterior_) object += ", \"mcmc\": " + posteriorJson(*posterior_);
        return object + "}\n";
    }

    std::string text() {
        const RefineResult& r = *result_;
        if (search_) heading_.searchTrials = search_->trials;
        std::string out;
        if (!compared_.empty()) {
            out += file_ + ": one sphere, one cylinder and one sheet ranked by BIC, N = " +
                   std::to_string(r.after.count) + " points\n\n" + comparisonReport(compared_) +
                   "\n";
        }
        out += fitReport(r, file_, heading_);
        if (posterior_) out += "\n" + posteriorReport(*posterior_, r.table);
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

    const FitOptions& o_;
    const std::string& file_;
    bool several_;
    std::unique_ptr<Workspace> records_;
    std::unique_ptr<ModelState> loaded_;
    std::unique_ptr<RefineResult> result_;
    std::vector<ComparedModel> compared_;
    std::unique_ptr<Posterior> posterior_;
    std::optional<SearchFacts> search_;
    ReportHeading heading_;
    FileWork w_;
};

// Writes one file's report and messages, then puts its outputs in place; its exit status.
int emit(FileWork& w, const FitOptions& o, const std::string& file, bool several, bool first,
         std::ostream& out, std::ostream& err) {
    err << w.messages;
    if (w.status != 0 && o.json && several) {
        out << "{\"file\": " << jsonString(file) << ", \"status\": " << w.status
            << ", \"error\": " << jsonString(w.error) << "}\n";
    }
    if (w.status == 0) out << (several && !o.json && !first ? "\n" : "") << w.report;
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

    const std::size_t n = options.files.size();
    const bool several = n > 1;
    const auto job = [&](std::size_t i) {
        return FileJob(options, options.files[i], several).run();
    };
    int status = 0;
    bool outputLost = false;
    const auto emitted = [&](FileWork& w, std::size_t i) {
        if (outputLost) return;
        const int s = emit(w, options, options.files[i], several, i == 0, out, err);
        status = std::max(status, s);
        outputLost = !out;
    };
    unsigned jobs = std::min<unsigned>(options.jobs.value_or(defaultJobs()),
                                       static_cast<unsigned>(std::min<std::size_t>(n, MostFitJobs)));
#ifdef __EMSCRIPTEN__
    jobs = 1;
#endif
    if (jobs <= 1) {
        for (std::size_t i = 0; i < n && !outputLost; ++i) {
            FileWork w = job(i);
            emitted(w, i);
        }
        return status;
    }
#ifndef __EMSCRIPTEN__
    // The workers take the files in turn; the reports are written in the order named, each as
    // soon as its file and every one before it are done.
    std::vector<std::optional<FileWork>> done(n);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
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
        for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // No more threads to be had: those started do the work.
        if (threads.empty()) worker();
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return done[i].has_value(); });
        FileWork w = std::move(*done[i]);
        done[i].reset();
        lock.unlock();
        emitted(w, i);
        if (outputLost) stop = true;
    }
    for (std::thread& t : threads) t.join();
#endif
    return status;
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
