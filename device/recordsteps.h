#pragma once

// The order in which a change of button functions and of the key sequences
// and macros they play goes to the mouse.
//
// A button's type byte alone says whether it plays its key sequence (type
// KeyCombination) or its macro (type Macro); both records span several
// blocks of the mouse's image, and a send cut off half way (the receiver
// pulled out, the mouse gone silent) leaves the mouse with the blocks that
// arrived. So a change goes in steps, each to be confirmed before the next:
//  1. every button that plays a record being rewritten, or whose type and
//     parameters both change where they do not share one block, is parked
//     on type 0 (no function);
//  2. then every key sequence and macro, the parked buttons' parameters and
//     every other byte of the record;
//  3. then the functions.
// A step with nothing to send is left out. Wherever a cut stops the change,
// each button holds its old function, no function, or its new one, never a
// mix of two records and never a key pressed and not released.

#include "platform/hidusb/records.h"

#include <vector>

namespace recordsteps {

// The records to send, in order, to take the mouse from `from` to `to`;
// the last one is `to`. Empty when nothing changes.
std::vector<FlashDataMap> stepsBetween(const FlashDataMap &from, const FlashDataMap &to);

// Whether going from `from` to `to` changes a button's function, or the key
// sequence or macro of a button.
bool changesBindings(const FlashDataMap &from, const FlashDataMap &to);

// The buttons whose function or played record differ between the two.
std::vector<int> changedButtons(const FlashDataMap &from, const FlashDataMap &to);

} // namespace recordsteps
