// jemalloc's options, read by the allocator at its start (this definition replaces its empty one).
// Huge pages for the heap: a compile touches its memory once, fresh, and in a virtual machine each
// first touch of a 4 KiB page is a costly trap. With 2 MiB pages hello world takes a fifth of the
// page faults and about 40% less time; large compiles run as fast and peak a few percent higher.
// Where the system disables transparent huge pages, the option changes nothing.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always";
}
