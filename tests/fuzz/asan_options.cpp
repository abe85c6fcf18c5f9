// Sanitizer defaults of the libFuzzer binaries (not of the corpus replays).
// An input frees some kilobytes, so a 16 MB quarantine still holds the frees
// of hundreds of inputs and catches a use after free within one; with the
// default 256 MB one nearly every allocation lands on a cold page, which made
// the server targets spend more time in page faults than in their parsers.
// ASAN_OPTIONS given at run time still win.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
