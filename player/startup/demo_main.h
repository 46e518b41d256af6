// demo's whole run from its command line to its exit code: export and exit, or set
// up, load the modules, the music and the document, and play once. Exit codes: 0 a
// normal end (or an export, or "exit" in the setup), 1 a bad command line, a module
// that cannot be loaded or an export that failed, 10 music or document that cannot be
// loaded, -1 playback that could not start.
#pragma once

class SetupStepC;

int demo_main(int argc, char** argv);

// The progress of the document load, a fraction from 0 to 1, for the setup's loading
// window. Escape pressed by then (in the loading window, or headless in the event
// queue) ends the process at once with 0 through end_while_loading.
void post_loading_progress(SetupStepC& setup, float fraction);
[[noreturn]] void end_while_loading(SetupStepC& setup);
