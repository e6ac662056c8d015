#include "device/recordsteps.h"

#include "device/buttonfunction.h"
#include "platform/hidusb/codec.h"

#include <cstddef>
#include <cstring>

namespace recordsteps {

namespace {

bool same(const ButtonFunction &a, const ButtonFunction &b)
{
    return a.type == b.type && a.p1 == b.p1 && a.p2 == b.p2;
}

template <typename Record>
bool differ(const Record &a, const Record &b)
{
    return std::memcmp(&a, &b, sizeof a) != 0;
}

bool differ(const FlashDataMap &a, const FlashDataMap &b)
{
    return std::memcmp(&a, &b, sizeof a) != 0;
}

// The record button b's function plays; its bytes going over the link in
// more than one block is what makes a send of it unsafe while it plays.
bool playedRecordChanges(const FlashDataMap &from, const FlashDataMap &to, int b)
{
    switch (from.buttonFunctions[b].type) {
    case buttonfn::KeyCombination:
        return differ(from.keyCombos[b], to.keyCombos[b]);
    case buttonfn::Macro:
        return differ(from.macros[b], to.macros[b]);
    default:
        return false;
    }
}

// Whether button b's three function bytes travel in one block of the image
// (the record's first bytes are the image's own), so they arrive together
// or not at all.
bool functionInOneBlock(int b)
{
    const std::size_t first = offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(b);
    const std::size_t last = first + sizeof(ButtonFunction) - 1;
    return first / hidusb::proto::kImageBlockBytes == last / hidusb::proto::kImageBlockBytes;
}

} // namespace

std::vector<int> changedButtons(const FlashDataMap &from, const FlashDataMap &to)
{
    std::vector<int> changed;
    for (int b = 0; b < buttonfn::kButtonCount; ++b)
        if (!same(from.buttonFunctions[b], to.buttonFunctions[b]) || differ(from.keyCombos[b], to.keyCombos[b])
            || differ(from.macros[b], to.macros[b]))
            changed.push_back(b);
    return changed;
}

bool changesBindings(const FlashDataMap &from, const FlashDataMap &to)
{
    return !changedButtons(from, to).empty();
}

std::vector<FlashDataMap> stepsBetween(const FlashDataMap &from, const FlashDataMap &to)
{
    bool parked[buttonfn::kButtonCount] = {};
    FlashDataMap park = from;
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        const ButtonFunction &held = from.buttonFunctions[b];
        const ButtonFunction &wanted = to.buttonFunctions[b];
        const bool typeChanges = held.type != wanted.type;
        const bool paramsChange = held.p1 != wanted.p1 || held.p2 != wanted.p2;
        const bool torn = typeChanges && paramsChange && !functionInOneBlock(b);
        if (held.type != 0 && (playedRecordChanges(from, to, b) || torn)) {
            parked[b] = true;
            park.buttonFunctions[b].type = 0;
        }
    }
    // Everything but the functions; a parked button (parked now, or by an
    // earlier step of the same change) takes its parameters now, any other
    // keeps its old function until the last step. So the last step changes
    // only type bytes where a button's function spans two blocks.
    FlashDataMap body = to;
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        if (parked[b] || (from.buttonFunctions[b].type == 0 && !functionInOneBlock(b)))
            body.buttonFunctions[b] = ButtonFunction{0, to.buttonFunctions[b].p1, to.buttonFunctions[b].p2};
        else
            body.buttonFunctions[b] = from.buttonFunctions[b];
    }
    std::vector<FlashDataMap> steps;
    steps.reserve(3); // `last` points into it
    const FlashDataMap *last = &from;
    const FlashDataMap *candidates[] = {&park, &body, &to};
    for (const FlashDataMap *step : candidates) {
        if (!differ(*last, *step))
            continue;
        steps.push_back(*step);
        last = &steps.back();
    }
    return steps;
}

} // namespace recordsteps
