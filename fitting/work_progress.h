#pragma once
// Long work that tells how far it has come and can be asked to stop: a refinement, a search,
// and what runs them (the run's F and A keys, korvelan-fit).
//
// The work calls its progress function now and then (a refinement after each step of its
// solver, a search after each trial and between its refinements) with the share of its limit
// of work used so far. The function returns true to ask the work to stop: it then ends as
// soon as it can, as it would at its limit, with the best it has found so far. The function
// is the caller's and holds whatever it needs (a clock, a bar on the screen, the keyboard, a
// line on a terminal); the work keeps no state of it, and without a function it runs to its
// end as before.
//
//     RefineOptions options;
//     options.progress = [&](const WorkProgress& p) {
//         drawBar(p.share);
//         return escapePressed();
//     };

#include <algorithm>
#include <cstddef>
#include <functional>

namespace korvelan {

struct WorkProgress {
    // Of the work's limit used so far, within [0, 1]; it never falls between two calls.
    double share = 0.0;
    // Work that counts what it makes (a sampler its samples): how many so far, of how many
    // it is making (which may grow as the work decides to go on); 0 and 0 for work that
    // does not count.
    std::size_t done = 0;
    std::size_t total = 0;
};

// Shown the work's progress; true asks the work to stop with the best it has found.
using ProgressFunction = std::function<bool(const WorkProgress&)>;

// A progress function as work of several parts asks it (a search's runs, descents and
// refinements): shown the most of the shares it was asked with, and once it has said stop,
// stopping at every later question without asking again, so that work stopped once stays
// stopped whatever the function would say next.
class ProgressLatch {
  public:
    explicit ProgressLatch(const ProgressFunction& progress) : progress_(progress) {}
    ProgressLatch(const ProgressLatch&) = delete;
    ProgressLatch& operator=(const ProgressLatch&) = delete;

    // True when the work is to stop; `share` is of its limit used so far.
    bool stopAt(double share) {
        if (stopped_) return true;
        share_ = std::clamp(std::max(share_, share), 0.0, 1.0);
        stopped_ = progress_ && progress_(WorkProgress{share_});
        return stopped_;
    }
    bool stopped() const { return stopped_; }
    double share() const { return share_; }

  private:
    const ProgressFunction& progress_;
    double share_ = 0.0;
    bool stopped_ = false;
};

}  // namespace korvelan
