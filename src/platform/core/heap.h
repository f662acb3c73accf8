#pragma once
// How the process keeps the memory it frees.

// Keeps freed heap in the process instead of handing it back to the kernel at every free
// (done once; later calls do nothing). Two hot paths free a block at the top of the heap
// and take it again at once: SQLite's per-statement blocks at every write of a
// transaction, and the PDF writer (printing goes through it too), which compresses every
// finished page through two 10 MB buffers. With the C library's defaults each round trip
// returns the memory and maps it again, and on a machine with several cores each costs
// page faults and a TLB flush on every core: more than posting the line or drawing the
// page. Blocks up to 32 MB come from the heap, up to 64 MB of freed top is kept, and the
// heap grows 4 MB at a time.
void KeepFreedHeap();
