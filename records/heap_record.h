#pragma once
// A record kept on the heap with the value semantics of the record itself: a profile or a
// curve holds MaxPoints or MaxSamples entries (800 KB), too much for a stack frame, so the
// results that carry one (a refinement's curve) hold it here. Copies copy the record; a move
// takes it over, and the box moved from holds an empty record again when next used. The record is
// allocated when it is first used (an empty record until then), so that a box that is only assigned
// to is not cleared first; a box is therefore not to be used from two threads at once.

#include <memory>

namespace korvelan {

template <class Record>
class HeapRecord {
  public:
    HeapRecord() = default;
    HeapRecord(const Record& record) : record_(std::make_unique<Record>(record)) {}
    HeapRecord(const HeapRecord& other)
        : record_(other.record_ ? std::make_unique<Record>(*other.record_) : nullptr) {}
    HeapRecord(HeapRecord&&) noexcept = default;
    HeapRecord& operator=(const HeapRecord& other) {
        if (this != &other) *this = *other;
        return *this;
    }
    HeapRecord& operator=(HeapRecord&&) noexcept = default;
    HeapRecord& operator=(const Record& record) {
        if (record_) {
            *record_ = record;
        } else {
            record_ = std::make_unique<Record>(record);
        }
        return *this;
    }
    ~HeapRecord() = default;

    Record& operator*() { return get(); }
    const Record& operator*() const { return get(); }
    Record* operator->() { return &get(); }
    const Record* operator->() const { return &get(); }
    // Not explicit, so that a box is handed on wherever the record is asked for.
    operator Record&() { return get(); }
    operator const Record&() const { return get(); }

  private:
    Record& get() const {
        if (!record_) record_ = std::make_unique<Record>();
        return *record_;
    }

    mutable std::unique_ptr<Record> record_;
};

}  // namespace korvelan
