// Built into every program of a sanitizer build. A finding aborts the process
// instead of exiting with status 1, so that an end-to-end test, which expects
// status 1 from many refusals, sees a program that did not exit normally.
// ASAN_OPTIONS and UBSAN_OPTIONS still override these defaults.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:"
           "detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1:halt_on_error=1:print_stacktrace=1";
}
