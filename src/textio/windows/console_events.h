// Between the Windows console's two edges: the terminal reads the input records, among them the
// window's size events, and the control handler's side (signals.h) keeps the flag the console
// looks at.
#pragma once

namespace textio {

// The console's window or buffer changed its size: TakeResized then tells so.
void NoteWindowResized();

}  // namespace textio
