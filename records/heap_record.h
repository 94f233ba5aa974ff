#pragma once
// A record kept on the heap with the value semantics of the record itself: a profile or a
// curve holds MaxPoints or MaxSamples entries (800 KB), too much for a stack frame, so the
// results that carry one (a refinement's curve) hold it here. Copies copy the record; a move
// takes it over, and the box moved from may then only be assigned to or destroyed.

#include <memory>

namespace korvelan {

template <class Record>
class HeapRecord {
  public:
    HeapRecord() : record_(std::make_unique<Record>()) {}
    HeapRecord(const Record& record) : record_(std::make_unique<Record>(record)) {}
    HeapRecord(const HeapRecord& other) : record_(std::make_unique<Record>(*other.record_)) {}
    HeapRecord(HeapRecord&&) noexcept = default;
    HeapRecord& operator=(const HeapRecord& other) {
        if (this != &other) *this = *other.record_;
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

    Record& operator*() { return *record_; }
    const Record& operator*() const { return *record_; }
    Record* operator->() { return record_.get(); }
    const Record* operator->() const { return record_.get(); }
    // Not explicit, so that a box is handed on wherever the record is asked for.
    operator Record&() { return *record_; }
    operator const Record&() const { return *record_; }

  private:
    std::unique_ptr<Record> record_;
};

}  // namespace korvelan
