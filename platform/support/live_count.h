#pragma once
// Counts the objects of one kind that are alive now, so that a run can check
// that the program gave back everything it took. A member of this type in the
// object is all it takes; the count falls back to zero as the objects go.
#include <atomic>

namespace platform {

template <typename Kind> class LiveCount {
  public:
    LiveCount() { Count().fetch_add(1, std::memory_order_relaxed); }
    LiveCount(const LiveCount&) : LiveCount() {}
    LiveCount& operator=(const LiveCount&) = default;
    ~LiveCount() { Count().fetch_sub(1, std::memory_order_relaxed); }

    static int Alive() { return Count().load(std::memory_order_relaxed); }

  private:
    static std::atomic<int>& Count() {
        static std::atomic<int> count{0};
        return count;
    }
};

} // namespace platform
