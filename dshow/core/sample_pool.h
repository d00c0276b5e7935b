// The bookkeeping of a memory allocator's buffer pool, without the platform:
// property checks and rounding, the buffers' layout in one block, and the
// pool's states (committed, a decommit waiting for buffers still out, the
// free buffers, the takers asleep). Not locked: the allocator holds its lock
// around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dshowcore {

struct PoolProperties {
    long count = 0;   // buffers
    long size = 0;    // usable bytes of each
    long align = 0;   // the address before the prefix is a multiple of it
    long prefix = 0;  // bytes before each buffer's pointer
};

// Largest alignment the pool's block honours: the block starts on the
// platform's allocation granularity.
constexpr long kMaxAlign = 65536;

enum class PropertiesCheck { Ok, BadAlign, Invalid };

// The properties a request is granted: the alignment a power of two up to
// kMaxAlign, the buffer grown so that prefix plus buffer fill whole
// alignment units. Invalid for a negative prefix or a size that overflows.
PropertiesCheck grantProperties(const PoolProperties& asked, PoolProperties& granted);

// Where buffer i lies in the pool's block: at i * stride + prefix. False when
// the properties hold no buffer or the block would not fit in memory.
bool poolLayout(const PoolProperties& props, size_t& stride, size_t& blockBytes);

class SamplePool {
public:
    enum class Set { Ok, AlreadyCommitted, BuffersOutstanding };
    enum class Commit { Ok, NeedMemory, SizeNotSet };
    enum class Take { Taken, Empty, NotCommitted };

    // Only while decommitted with every buffer back.
    Set setProperties(const PoolProperties& granted);
    const PoolProperties& properties() const { return props_; }

    // NeedMemory: the caller allocates the block for properties() and calls
    // memoryReady(). Committing again, or while a decommit waits for
    // buffers, keeps the memory there is.
    Commit commit();
    void memoryReady();
    // Returns true when the memory may be freed now; else it is freed when
    // the last buffer comes back (giveBack says so).
    bool decommit();
    bool committed() const { return committed_; }
    bool hasMemory() const { return hasMemory_; }

    Take take(size_t& index);
    struct Returned {
        bool wakeTaker;   // a taker sleeps and a buffer is free
        bool freeMemory;  // the last buffer back after a decommit
    };
    Returned giveBack(size_t index);
    bool isOut(size_t index) const { return index < out_.size() && out_[index]; }
    size_t outstanding() const { return outstanding_; }

    // A taker about to sleep, and the same taker woken.
    void beginWait() { ++waiting_; }
    void endWait() { --waiting_; }
    // After a taker's turn: another sleeping taker should be woken too,
    // since a free buffer or a decommit is there for it as well.
    bool passWakeOn() const { return waiting_ > 0 && (!committed_ || !free_.empty()); }
    int waiting() const { return waiting_; }

private:
    PoolProperties props_;
    bool committed_ = false;
    bool hasMemory_ = false;
    std::vector<size_t> free_;
    std::vector<bool> out_;
    size_t outstanding_ = 0;
    int waiting_ = 0;
};

}  // namespace dshowcore
