// What the test-only Color Space Converter and Mpeg1HelperFilter stand-ins
// saw, and what they are told to refuse: one record in their library, read
// and set by the test through the library's export "class1Record".
#pragma once

enum Class1Event {
    kConverterCreated,
    kConverterJoined,  // JoinFilterGraph with a graph (AddFilter)
    kConverterLeft,    // JoinFilterGraph with none (RemoveFilter, graph end)
    kHelperCreated,
    kHelperJoined,
    kHelperJoinRefused,
    kHelperLeft,
    kHelperControlGiven,  // QueryInterface for IMpeg1HelperControl
    kHelperControlRefused,
};

struct Class1Record {
    // Set by the test.
    bool refuseConverter;       // the converter cannot be created
    bool refuseHelper;          // the helper cannot be created
    bool helperRefusesGraph;    // its JoinFilterGraph fails, so AddFilter does
    bool helperRefusesControl;  // it answers no IMpeg1HelperControl
    // Seen by the stand-ins.
    int events[64];
    int eventCount;
    int alive;               // stand-in objects not yet destroyed
    signed char brightness;  // the helper's value, 0 when created
    int brightnessCalls;     // getBrightness and setBrightness calls
};

typedef Class1Record* (*Class1RecordEntry)();
