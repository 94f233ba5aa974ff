#pragma once
// Records of the program for a test's own use, on the heap: a profile or a curve holds
// 100 000 entries (800 KB), too much for a test's stack frame. Each make() hands out a fresh
// record (value-initialised, or a copy), kept until the Heap goes:
//     testing::Heap heap;
//     ModelCurve& curve = heap.make<ModelCurve>();
//     const ModelCurve& before = heap.make<ModelCurve>(curve);

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace korvelan::testing {

class Heap {
  public:
    template <class Record, class... Args>
    Record& make(Args&&... args) {
        auto record = std::make_shared<Record>(std::forward<Args>(args)...);
        Record& kept = *record;
        records_.push_back(std::move(record));
        return kept;
    }

  private:
    std::vector<std::shared_ptr<void>> records_;
};

// A record's array set as assigning the braced list would set it, its first entries from
// `values` and zeros beyond, without a temporary copy of the whole array on the stack.
template <class Array>
void setEntries(Array& array, std::initializer_list<typename Array::value_type> values) {
    std::fill(array.begin(), array.end(), typename Array::value_type{});
    std::copy(values.begin(), values.end(), array.begin());
}

}  // namespace korvelan::testing
