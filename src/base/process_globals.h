// What may live at namespace or static scope, and why. Everything else a
// run touches is owned by an object and handed in: the configuration (a
// RunConfig the run reads and hands down), the Velmor files all conferences
// share (one VelmorBase made at start-up), the conference in hand (one
// ConferenceWork per link, conference/conference_work.h, over the large
// buffers the run obtains once, ConferenceBuffers), the import's wait budget
// (StoredMessageWaits, kept by the run), MSGID.DAT (a MsgidSerials of the
// export pass), the progress listener and the progress screen's windows.
//
// What stays, because a signal handler, the exit routines or the fatal hook
// reach it, and none of them can be handed an argument:
//   - the stop request (platform/stop_signals.cpp: `requested`), set by the
//     signal handler and read at the safe points;
//   - the exit routines' table (base/exit_routines.cpp: `table`), run by
//     atexit in their stages;
//   - the fatal hook (base/fatal_error.h: FatalErrorHook), since fatalError
//     is called from every layer and ends the process, and what a report
//     needs besides its message (base/fatal_error.cpp: `faultReport`: the
//     undo of the posting in hand with its context, the fault being undone,
//     the disk path);
//   - the held outputs (base/console_output.cpp: `outputs`: the fatal
//     hook's text, the notices, the line end), which an exit routine writes
//     out;
//   - what the run's fatal hook puts on record (run/program_run.cpp:
//     `fatalRecord`: pointers to the run's log and configuration while they
//     live, the handler in force, the phase);
//   - the display (display/screen_primitives.cpp: `display`: the screen's
//     cells, cursor, terminal and mouse, and the user's screen as it was
//     before the run), which the start-up fatal handler's message box draws
//     on and an exit routine puts back;
//   - the installed system seam (platform/linux_system.cpp: `installed`,
//     and `linuxSystem()::system`, never destroyed since the exit routines
//     close files through it), which tests swap for a fake and a program's
//     start for the crash explorer's recording (recordFileOpsIfAsked). What
//     the shared I/O and the waits need are members of the system in force
//     (System::retryPolicy, 60 x 1 s; System::sharingActive, set by
//     detectFileSharing; System::beforePause, the screen's waiting frame,
//     wired by the run), since every shared call reaches that system and it
//     is installed once; a test sets them on the system it installs. The
//     cache of resolved directories (DosPathResolver) belongs to the Linux
//     system.
//
// Values of the configuration handed down (config/run_config.h): the quiet
// time of the "still being written" rule (stillWritingQuietSeconds, to the
// import), the publication mode (publishMode, to the export, which passes
// it to every publishFile) and the retry policy (retryPolicy, which the run
// hands to the system in force once HARLOW.CFG is read).
//
// Tables are constexpr and hold characters rather than pointers, so that
// they lie in read-only data. To list what is left (types b, B, d, D):
//   for f in build/libharlow_*.a; do nm -C --defined-only $f | grep -E ' [bBdD] '; done |
//     grep -v -E 'guard variable|vtable|typeinfo' | sort -u
// Nine are left: FatalErrorHook, faultReport, outputs, fatalRecord, table,
// requested, display, installed, linuxSystem()::system.
#pragma once
