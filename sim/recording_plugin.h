// A prop plug-in for tests: it records every member call with its arguments, in order, and answers
// as the test sets it up. Only one recording plug-in is active at a time (the C interface carries no
// context): the most recently activated one.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "zorvan/plugin.h"

namespace zorvan::sim {

class RecordingPlugin {
public:
    RecordingPlugin();
    ~RecordingPlugin();
    // Makes this plug-in the one the interface's functions reach.
    void activate();
    const ZvPluginApi* api() const { return &api_; }

    // Every call: "Name(args)" with texts as UTF-8, e.g. "SetUserinfo(alice,alice,1,0,1,1,,m1)".
    std::vector<std::string> calls;
    // The names only, in order.
    std::vector<std::string> names() const;
    std::size_t count(const std::string& name) const;

    // Answers.
    int initResult = 1;
    bool boxes = true;           // GetBaoInfo answers 1 with the box data below
    int userinfoResult = 1;
    bool failEverything = false; // every member returns -1
    bool throwEverything = false;  // every member throws (a C++ plug-in letting an exception out)
    // GetScoreInfo answers 1 from this poll on (counted from InitShowEnd); -1: never.
    int scoreAfterPolls = 0;
    std::array<std::string, 4> propText, title;  // UTF-8
    std::array<double, 4> propCoins{};
    // Outgoing items, handed out one per GetSendBuff.
    struct Item {
        int type = 0;
        std::string text;  // UTF-8
        std::vector<std::uint8_t> bytes, picture;
        std::vector<int32_t> ints, ints2;
    };
    std::deque<Item> items;

    // Box data.
    std::vector<int32_t> boxPos, centre{512, 300}, prizeDest{512, 60, 380, 900, 700, 300, 60, 300},
        anchor{512, 200}, boxSize{60, 50}, prizeSize{40, 40};
    std::vector<int16_t> countUp{50, 10};
    std::vector<std::uint8_t> boxPicture, prizePicture;

    // Implementation, reached through the interface's functions.
    int32_t call(const std::string& line);
    int32_t onInit(const ZvInit* init);
    int32_t onBao(ZvBaoInfo* out);
    int32_t onScore(ZvScoreInfo* out);
    int32_t onCheck();
    int32_t onGet(ZvSendItem* out);
    int32_t onShowEnd();
    int pollsSinceEnd = 0;

private:
    ZvPluginApi api_{};
    std::array<std::vector<std::uint8_t>, 4> textGbk_, titleGbk_;
    Item current_;
    std::vector<std::uint8_t> currentText_;
};

}  // namespace zorvan::sim
