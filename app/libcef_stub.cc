// The engine library file that the application loads from the executable's folder. The simulated
// engine itself lives in the bootstrap executable; this file stands for the library on disk.
extern "C" __attribute__((visibility("default"))) int cef_sim_library_marker() { return 1; }
