// Leak checking for this program's processes, which load the decoder and
// demultiplexer components and FFmpeg's libraries with them. GCC 12's leak
// checker crashes reading the dynamic thread-local blocks those modules
// leave behind (its tracer faults on a stale block and the check never
// runs), so thread-local storage is not scanned here. GLib's per-thread
// event-loop data and glibc's last dlerror text are held only there: they
// are not leaks of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:_dlerror_run\n";
}
