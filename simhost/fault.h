// A fault injected into one operation of the simulated process (a host
// call, an opening of a file, an allocation): which calls of the operation
// it strikes, and how many it has struck.
//
// A fault strikes the |at|-th call made after it was set, counting from 1:
// that call alone (once), or that call and every later one (persistent). A
// default Fault never strikes. Every struck call is counted, so that a test
// can tell that the fault it set was met; calls() counts every call seen.
// A Fault belongs to one thread: the test's.
#pragma once

namespace vt::sim {

class Fault {
  public:
    Fault() = default;
    static Fault once(int at = 1) { return Fault(at, false); }
    static Fault persistent(int from = 1) { return Fault(from, true); }

    // Called by the operation for each of its calls: true when this call is
    // to fail.
    bool strikes() {
        if (at_ == 0) return false;
        ++calls_;
        if (calls_ < at_ || (!persistent_ && calls_ > at_)) return false;
        ++fired_;
        return true;
    }

    // Whether the fault was set to strike at all.
    bool set() const { return at_ != 0; }
    // Calls struck so far.
    int fired() const { return fired_; }
    // Calls seen so far, struck or not.
    int calls() const { return calls_; }

  private:
    Fault(int at, bool persistent) : at_(at < 1 ? 1 : at), persistent_(persistent) {}

    int at_ = 0;  // 0: never strikes
    bool persistent_ = false;
    int calls_ = 0;
    int fired_ = 0;
};

}  // namespace vt::sim
