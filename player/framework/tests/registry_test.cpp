// The priority list and the id index against a plain model: records in
// random priority and id order, many equal, well past several index steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "nx_frame.h"

TEST(ComponentRegistry, ListAndIndexMatchAModelOfStableOrders) {
    EXPECT_EQ(findComponent(1), nullptr);  // nothing registered: no index
    EXPECT_EQ(createComponent(1), nullptr);

    std::mt19937 random(18);
    static std::vector<ComponentRecord> records(300);
    std::vector<ComponentRecord*> registered;
    for (size_t i = 0; i < records.size(); ++i) {
        ComponentRecord& record = records[i];
        record = {};
        // Few distinct values, both halves of the unsigned range.
        record.priority = (random() % 2 ? 0x80000000u : 0x7FFFFFFFu) + random() % 3;
        record.id = (random() % 2 ? 0x80000000u : 0u) + random() % 40;
        registerComponent(&record);
        registered.push_back(&record);

        IdIndexView index = idIndexView();
        ASSERT_EQ(index.count, i + 1);
        ASSERT_EQ(index.capacity, (index.count + 63) / 64 * 64);
    }

    // Priority: descending, the later registered first among equals.
    std::vector<ComponentRecord*> byPriority(registered.rbegin(), registered.rend());
    std::stable_sort(byPriority.begin(), byPriority.end(), [](auto a, auto b) { return a->priority > b->priority; });
    std::vector<const ComponentRecord*> list;
    for (const ComponentRecord* record = priorityListHead(); record; record = record->next) list.push_back(record);
    EXPECT_TRUE(std::equal(list.begin(), list.end(), byPriority.begin(), byPriority.end()));

    // Index: ascending unsigned id, the later registered first among equals.
    std::vector<ComponentRecord*> byId(registered.rbegin(), registered.rend());
    std::stable_sort(byId.begin(), byId.end(), [](auto a, auto b) { return a->id < b->id; });
    IdIndexView index = idIndexView();
    EXPECT_TRUE(std::equal(index.entries, index.entries + index.count, byId.begin(), byId.end()));

    // Every id is found, as one of the records that carry it; others are not.
    for (uint32_t high : {0u, 0x80000000u}) {
        for (uint32_t low = 0; low < 45; ++low) {
            uint32_t id = high + low;
            bool present = std::any_of(registered.begin(), registered.end(), [&](auto r) { return r->id == id; });
            ComponentRecord* found = findComponent(id);
            EXPECT_EQ(found != nullptr, present) << std::hex << id;
            if (found) {
                EXPECT_EQ(found->id, id);
            }
        }
    }
    // Unavailable or factory-less classes are not created.
    EXPECT_EQ(createComponent(registered[0]->id), nullptr);
}
