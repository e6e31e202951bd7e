#pragma once
// A program run as its own process, with what it printed caught (Windows).
#include <windows.h>

#include <string>

namespace lumetra::test {

struct ProcessRun {
  DWORD code = 0xFFFFFFFF;  // the exit code; this when the program did not start or end
  std::string out;          // its standard output, and its standard error when asked for
};

// Runs the command line and waits up to 30 s for it to end. Its standard error goes into out
// with withErrors, else to this process's standard error.
inline ProcessRun RunProcess(std::wstring commandLine, bool withErrors = false) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ProcessRun run;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = withErrors ? writeEnd : ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  ::CloseHandle(writeEnd);
  if (started) {
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
      run.out.append(chunk, got);
    }
    ::WaitForSingleObject(process.hProcess, 30000);
    ::GetExitCodeProcess(process.hProcess, &run.code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(readEnd);
  return run;
}

}  // namespace lumetra::test
