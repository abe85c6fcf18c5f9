// Sanitizer defaults of the libFuzzer binaries (not of the corpus replays).
// An input (at most 8 KiB under `make fuzz`) frees well under a megabyte, so
// a 4 MB quarantine still holds the frees of several inputs and catches a use
// after free within one; a larger one puts nearly every allocation on a cold
// page, and page faults then cost the server targets more than their parsers
// (16 MB -> 4 MB: system time of the server targets down by a third).
// ASAN_OPTIONS given at run time still win.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
