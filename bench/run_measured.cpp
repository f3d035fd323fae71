// run_measured [--terminal] DIRECTORY OUTPUT_FILE PROGRAM
//
// Runs PROGRAM in DIRECTORY the way cron would (a new session, so no
// controlling terminal; standard input from /dev/null; standard output and
// error into OUTPUT_FILE) and prints "seconds max_rss_kib exit_code": the
// wall time from fork to reaping, and the peak resident set of the program
// and of the programs it waited for (reset.exe), from wait4. With
// --terminal the program keeps this one's controlling terminal (it draws
// its display there); standard output and error still go to OUTPUT_FILE.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  bool keepTerminal = argc == 5 && std::strcmp(argv[1], "--terminal") == 0;
  if (keepTerminal) {
    --argc;
    ++argv;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: run_measured [--terminal] DIRECTORY OUTPUT_FILE PROGRAM\n");
    return 2;
  }
  int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) {
    std::perror(argv[2]);
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (!keepTerminal) setsid();
    int nullInput = open("/dev/null", O_RDONLY);
    dup2(nullInput, 0);
    dup2(output, 1);
    dup2(output, 2);
    if (chdir(argv[1]) != 0) _exit(126);
    execl(argv[3], argv[3], static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 1;
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d\n", elapsed.count(), usage.ru_maxrss, code);
  return 0;
}
