// Fontconfig keeps its caches until the process ends; leak checking (sanitizer builds)
// is not about them. Read by LeakSanitizer at start; unused otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
