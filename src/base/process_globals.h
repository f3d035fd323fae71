// What may live at namespace or static scope, and why. Everything else a
// run touches is owned by an object and handed in: the configuration (a
// RunConfig the run reads and hands down), the Velmor files all conferences
// share (one VelmorBase made at start-up), the progress listener.
//
// What stays, because a signal handler or the exit routines reach it, and
// neither can be handed an argument:
//   - the stop request (platform/stop_signals.cpp: `requested`), set by the
//     signal handler and read at the safe points;
//   - the exit stages (base/exit_routines.cpp: `stages`, `registered`), run
//     by atexit in their order;
//   - the fatal hook and what it holds (base/fatal_error.h: FatalErrorHook,
//     the held text `fatalText` and its `lineEnd`, the `pendingFatalUndo` of
//     the posting in hand and its context `postingInHand` in
//     import/post_message.cpp, `faultBeingUndone`), since fatalError is
//     called from every layer and ends the process;
//   - the installed system seam (platform/system.h: `installed`, with
//     `linuxSystem()::system`), which tests swap for a fake.
//
// Not moved yet, and to go: the conference's buffers and ring (msgBuffer,
// bodyBuffer, dupeRing, sortedRing and the ring file), its header file
// (headerFile), its pointer file and MSGID store, the own-postings file, the
// display's windows, and the run's log and phase (run/program_run.cpp); the
// shared-I/O policy (sharedio: `retryPolicy()`, `sharingActive`; platform:
// `publishByRenameOnly`), to become one value of the configuration handed
// down, and the Linux system's cache of resolved directories
// (platform/dos_path.cpp), to become a member of that system. The fault
// injection, the open files and the sharing check already are its members.
//
// Tables are constexpr and hold characters rather than pointers, so that
// they lie in read-only data. To list what is left (types b, B, d, D):
//   for f in build/libharlow_*.a; do nm -C --defined-only $f | grep -E ' [bBdD] '; done |
//     grep -v -E 'guard variable|vtable|typeinfo' | sort -u
#pragma once
