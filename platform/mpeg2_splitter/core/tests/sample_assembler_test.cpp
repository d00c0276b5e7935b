/*
 * Drives SampleAssembler through a recording BufferSink to check how payloads become buffers. Each
 * add copies a payload into a taken buffer, and a stamped payload or a full buffer sends the held
 * one and takes another. flush, abandon and destruction leave the held buffer sent or dropped. The
 * sink hands out one buffer of fixed capacity at a time, records each send and drop, and can
 * refuse takes or sends so the failure paths can be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mpeg2_splitter/core/sample_assembler.h"

using splitter::BufferSink;
using splitter::SampleAssembler;
using Bytes = std::vector<uint8_t>;

namespace {

struct Sent {
    Bytes bytes;
    bool hasTime;
    int64_t time;
    bool discontinuity;
    bool operator==(const Sent& o) const {
        return bytes == o.bytes && hasTime == o.hasTime && time == o.time && discontinuity == o.discontinuity;
    }
};

// Renders sent buffers as [length bytes @time first] for failure messages.
std::string describe(const std::vector<Sent>& sent) {
    std::string text;
    for (const Sent& s : sent)
        text += "[" + std::to_string(s.bytes.size()) + " bytes" + (s.hasTime ? " @" + std::to_string(s.time) : "") +
                (s.discontinuity ? " first" : "") + "] ";
    return text;
}

// Buffers of a fixed capacity; records what is sent and what goes back.
class RecordingSink : public BufferSink {
public:
    explicit RecordingSink(size_t capacity) : capacity_(capacity) {}
    bool take(uint8_t*& data, size_t& capacity) override {
        if (takesLeft_ == 0) return false;
        --takesLeft_;
        ++out_;
        // The same storage is refilled with 0xEE on each take, so a later take overwrites any
        // buffer not yet sent; the outstanding count shows whether one was.
        buffer_.assign(capacity_, 0xEE);
        data = buffer_.data();
        capacity = capacity_;
        return true;
    }
    bool send(size_t length, bool hasTime, int64_t time, bool discontinuity) override {
        --out_;
        sent.push_back({Bytes(buffer_.begin(), buffer_.begin() + long(length)), hasTime, time, discontinuity});
        // Records the send even when refusing it. With refuseSendsAfter(1), sendsLeft_ starts at
        // 0, so the very first send returns false.
        return sendsLeft_-- > 0;
    }
    void drop() override {
        --out_;
        ++dropped;
    }
    void refuseTakesAfter(int count) { takesLeft_ = count; }
    void refuseSendsAfter(int count) { sendsLeft_ = count - 1; }
    int outstanding() const { return out_; }

    std::vector<Sent> sent;
    int dropped = 0;

private:
    size_t capacity_;
    Bytes buffer_;
    int takesLeft_ = 1000;
    int sendsLeft_ = 1000;
    // Buffers taken minus those sent or dropped; every case expects it back at 0.
    int out_ = 0;
};

Bytes bytes(size_t count, uint8_t first) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = uint8_t(first + i);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Payload {
    Bytes bytes;
    bool hasTime;
    int64_t time;
};

TEST(SampleAssemblerTest, JoinsUnstampedPayloadsToTheBufferBefore) {
    const Bytes a = bytes(10, 0), b = bytes(20, 50), c = bytes(5, 100), d = bytes(30, 150), e = bytes(8, 200);
    // Payload sizes are 10, 20, 5, 30 and 8. Unstamped payloads join the open buffer while its
    // length stays within joinLimit. With a limit of 35, 10 + 20 + 5 = 35 still joins, but 30 more
    // would make 65, so d opens an untimed buffer of its own, and e does likewise. Only the first
    // buffer sent is marked first. With a capacity of 12, d is split 12, 12 and 6, and only the
    // first piece keeps its stamp.
    const struct {
        const char* name;
        size_t capacity, joinLimit;
        std::vector<Payload> payloads;
        std::vector<Sent> expected;
    } cases[] = {
        {"stamped payloads start buffers, unstamped ones join",
         100,
         100,
         {{a, true, 1000}, {b, false, 0}, {c, false, 0}, {d, true, 2000}, {e, false, 0}},
         {{cat({a, b, c}), true, 1000, true}, {cat({d, e}), true, 2000, false}}},
        {"an unstamped start is a buffer of its own kind",
         100,
         100,
         {{a, false, 0}, {b, false, 0}, {c, true, 7}},
         {{cat({a, b}), false, 0, true}, {c, true, 7, false}}},
        {"the join limit starts an unstamped buffer",
         100,
         35,
         {{a, true, 1}, {b, false, 0}, {c, false, 0}, {d, false, 0}, {e, false, 0}},
         {{cat({a, b, c}), true, 1, true}, {d, false, 0, false}, {e, false, 0, false}}},
        {"exactly at the join limit still joins",
         100,
         30,
         {{a, true, 1}, {b, false, 0}},
         {{cat({a, b}), true, 1, true}}},
        {"a payload past a buffer goes on unstamped",
         12,
         12,
         {{a, true, 5}, {d, true, 9}},
         {{a, true, 5, true},
          {Bytes(d.begin(), d.begin() + 12), true, 9, false},
          {Bytes(d.begin() + 12, d.begin() + 24), false, 0, false},
          {Bytes(d.begin() + 24, d.end()), false, 0, false}}},
        {"empty payloads add nothing", 100, 100, {{{}, false, 0}, {a, true, 3}, {{}, false, 0}}, {{a, true, 3, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink(c.capacity);
        {
            SampleAssembler assembler(sink, c.joinLimit);
            for (const Payload& p : c.payloads)
                ASSERT_TRUE(assembler.add(p.bytes.data(), p.bytes.size(), p.hasTime, p.time));
            ASSERT_TRUE(assembler.flush());
            ASSERT_TRUE(assembler.flush());  // nothing held: nothing more sent
        }
        EXPECT_TRUE(sink.sent == c.expected) << describe(sink.sent);
        EXPECT_EQ(sink.dropped, 0);
        EXPECT_EQ(sink.outstanding(), 0);
    }
}

// A stop while a buffer is being filled, and a sink that ends the stream:
// no buffer is lost or sent after the refusal.
TEST(SampleAssemblerTest, StopsWhenTheSinkRefusesAndGivesBackWhatItHolds) {
    const Bytes a = bytes(10, 0), b = bytes(10, 40);
    {
        RecordingSink sink(100);
        // One take is allowed, so adding b sends a and then fails to take a second buffer; add
        // returns false with nothing held.
        sink.refuseTakesAfter(1);
        SampleAssembler assembler(sink, 100);
        EXPECT_TRUE(assembler.add(a.data(), a.size(), true, 1));
        EXPECT_FALSE(assembler.add(b.data(), b.size(), true, 2));  // the first sent, no second buffer
        EXPECT_EQ(sink.sent.size(), 1u);
        EXPECT_EQ(sink.outstanding(), 0);
    }
    {
        RecordingSink sink(100);
        // The first send is refused, so adding the stamped b returns false after a has been
        // recorded.
        sink.refuseSendsAfter(1);
        SampleAssembler assembler(sink, 100);
        EXPECT_TRUE(assembler.add(a.data(), a.size(), true, 1));
        EXPECT_FALSE(assembler.add(b.data(), b.size(), true, 2));
        EXPECT_EQ(sink.sent.size(), 1u);
    }
    {
        RecordingSink sink(100);
        {
            SampleAssembler assembler(sink, 100);
            EXPECT_TRUE(assembler.add(a.data(), a.size(), true, 1));
            // abandon drops the held buffer without sending it; the assembler can then take a new
            // one.
            assembler.abandon();
            EXPECT_EQ(sink.dropped, 1);
            EXPECT_TRUE(assembler.add(b.data(), b.size(), false, 0));
        }  // going away with a buffer held gives it back
        EXPECT_EQ(sink.dropped, 2);
        EXPECT_TRUE(sink.sent.empty());
        EXPECT_EQ(sink.outstanding(), 0);
    }
}

}  // namespace
