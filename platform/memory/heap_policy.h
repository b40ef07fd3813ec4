#pragma once
// How the C heap is set up in programs that open and close streams over and
// over.
//
// By default glibc's malloc gives every thread that allocates an arena of
// its own, and keeps what is freed in an arena for that arena's next
// allocations, up to tens of megabytes at its top once big blocks have
// come and gone. Streaming and decoding threads start and end with each
// stream, their pictures end up in whichever arena the thread was given,
// and malloc_trim gives back only the free pages inside a thread's arena,
// never its top: the process grows with every file it opens.
//
// With one arena for all threads a stream's freed pictures are all in the
// main heap: reused while streams play, and every free page of it, top
// included, goes back on ReturnFreePages.

namespace heap_policy {

// Makes every thread allocate from the main heap. Called first thing in
// main(), before any thread has allocated (a thread that has keeps its own
// arena). False when the C library refused.
bool ShareOneHeapAmongThreads();
// Gives the heap's free pages back to the system: after a stream has been
// closed, when its pictures and tables are all freed.
void ReturnFreePages();

}  // namespace heap_policy
