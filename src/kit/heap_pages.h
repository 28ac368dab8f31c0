#pragma once
// The process heap on huge pages. Faulting in fresh memory 4 KB at a time costs more, at launch,
// than much of the work that asks for it: the heap is grown once by a large step whose pages the
// kernel may back with huge pages, every thread allocates from it, and it is not given back.

namespace kit {

// Call first in main, before other threads run. Nothing where the system offers no huge pages on
// request; safe to call again (later calls change nothing).
void backHeapWithHugePages();

}  // namespace kit
