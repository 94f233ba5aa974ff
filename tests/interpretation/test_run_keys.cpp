// The run's table of keys against the real run: every code of every key in the table does
// something there (the screens of the run differ from those of a run with a key the table
// does not name in its place), and every code the table does not name is ignored.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/keys.h"
#include "interpretation/run.h"
#include "interpretation/run_keys.h"
#include "tests/interpretation/run_bench.h"

namespace korvelan {
namespace {

using testing::RunBench;

// A profile with an anomaly, and a sphere placed under it.
constexpr const char* Profile = R"("P" "20" Enter "10" Enter "30" Enter "y")";
// Keys that end whatever a key opened (a dialog, a prompt, a notice, the table) and then the
// run; those left over stay unread.
constexpr const char* Ending = " Esc Esc Esc";

// A code the run ignores, in place of a key's code.
constexpr int Ignored = 'z';

// The screen at every key request of a run of `keys` after the sphere, and the screen at
// its end.
std::vector<Framebuffer> screensOf(const std::string& keys) {
    auto bench = std::make_unique<RunBench>();
    bench->loadProfile({{0, -10}, {20, -4}, {40, 6}, {60, 12}, {80, 3}, {100, -2}});
    bench->s().searchStop = [] { return true; };  // A takes the best it has at once
    bench->type(std::string(Profile) + " " + keys + Ending);
    runInterpretation(bench->s());
    std::vector<Framebuffer> screens;
    for (std::size_t i = 0; i < bench->keys.requests(); ++i) screens.push_back(bench->keys.shot(i));
    screens.push_back(bench->screen());
    return screens;
}

// The keys a key's effect needs before and after it to be seen: Left moves the arrow once it
// is off the left end, Ins puts back what Del took, a digit shows in the next step.
struct Around {
    std::string before;
    std::string after;
};

Around aroundKey(const RunKey& k, int code) {
    if (k.codes.has(key::Left)) return {"Right Right", ""};
    if (k.codes.has(key::Ins)) return {"Del", ""};
    if (k.codes.has('0')) return {code == '5' ? R"("3")" : R"("5")", "Right"};
    return {};
}

TEST(RunKeys, EveryCodeOfTheTableIsHandledByTheRun) {
    ASSERT_FALSE(findRunKey(Ignored));
    for (const RunKey& k : runKeys()) {
        for (const int code : k.codes.all()) {
            SCOPED_TRACE(std::string(k.names) + ", code " + std::to_string(code));
            ASSERT_EQ(findRunKey(code), &k);
            const Around around = aroundKey(k, code);
            const auto with = [&](int pressed) {
                return screensOf(around.before + " key:" + std::to_string(pressed) + " " +
                                 around.after);
            };
            EXPECT_NE(with(code), with(Ignored));
        }
    }
}

// Keys that, from one request on, count the requests at which the screen is not as it was
// at that one (rather than keep every screen of a long run).
class WatchingKeys final : public KeySource {
  public:
    void type(std::string_view script) {
        for (const int k : testing::scriptKeys(script)) keys_.push_back(k);
    }
    void watchFrom(std::size_t request) { watchFrom_ = request; }
    int nextKey(const Framebuffer& screen) override {
        if (requests_ == watchFrom_) {
            first_ = std::make_unique<Framebuffer>(screen);
        } else if (first_ && !(screen == *first_)) {
            ++changed_;
        }
        ++requests_;
        if (next_ >= keys_.size()) throw KeysExhausted{};
        return keys_[next_++];
    }
    std::size_t requests() const { return requests_; }
    std::size_t changed() const { return changed_; }
    std::size_t remaining() const { return keys_.size() - next_; }

  private:
    std::vector<int> keys_;
    std::size_t next_ = 0, requests_ = 0, changed_ = 0;
    std::size_t watchFrom_ = 0;
    std::unique_ptr<Framebuffer> first_;
};

// Every other code, one after another after the sphere: the screen stays as it was, and the
// run still ends on Esc.
TEST(RunKeys, EveryCodeTheTableDoesNotNameIsIgnored) {
    testing::HeadlessRig<WatchingKeys, NullPrinter> rig;
    {
        RunBench bench;  // the profile loaded and plotted, then handed to the rig's session
        bench.loadProfile({{0, -10}, {20, -4}, {40, 6}, {60, 12}, {80, 3}, {100, -2}});
        rig.s().profile = bench.s().profile;
        rig.s().table = bench.s().table;
        rig.s().curve = bench.s().curve;
        rig.screen() = bench.screen();
    }
    const std::size_t placed = testing::scriptKeys(Profile).size();
    rig.keys.type(Profile);
    std::size_t others = 0;
    for (int code = 0; code <= key::MaxCode; ++code) {
        if (findRunKey(code)) continue;
        rig.keys.type("key:" + std::to_string(code));
        ++others;
    }
    rig.keys.type("Esc");
    rig.keys.watchFrom(placed);
    runInterpretation(rig.s());
    EXPECT_EQ(rig.keys.requests(), placed + others + 1);
    EXPECT_EQ(rig.keys.remaining(), 0u);
    EXPECT_EQ(rig.keys.changed(), 0u);
}

}  // namespace
}  // namespace korvelan
