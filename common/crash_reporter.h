// The crash reporter: a fatal signal or an exception that nobody catches
// writes one XML report of the fault, the registers, the call stack and the
// machine into the report folder, then the process ends the way it would
// have without us. The terminal and the updater both compile it; a static
// object installs it when the program is loaded.
//
// Everything the report needs at fault time that is not async-signal-safe
// to obtain (the program's path, the local time offset, the processor's
// identity, the default folder) is taken when the reporter is installed or
// its folder is set, so the handler itself only reads memory, /proc files
// and calls the kernel.
#pragma once

#include <cstddef>
#include <string>

namespace quill::crash {

// Windows' status codes, which the report keeps so that its readers do not
// have to know where it was written.
enum : unsigned {
  CODE_GUARD_PAGE = 0x80000001u,
  CODE_DATATYPE_MISALIGNMENT = 0x80000002u,
  CODE_BREAKPOINT = 0x80000003u,
  CODE_SINGLE_STEP = 0x80000004u,
  CODE_ACCESS_VIOLATION = 0xC0000005u,
  CODE_IN_PAGE_ERROR = 0xC0000006u,
  CODE_INVALID_HANDLE = 0xC0000008u,
  CODE_ILLEGAL_INSTRUCTION = 0xC000001Du,
  CODE_NONCONTINUABLE_EXCEPTION = 0xC0000025u,
  CODE_INVALID_DISPOSITION = 0xC0000026u,
  CODE_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu,
  CODE_FLT_DENORMAL_OPERAND = 0xC000008Du,
  CODE_FLT_DIVIDE_BY_ZERO = 0xC000008Eu,
  CODE_FLT_INEXACT_RESULT = 0xC000008Fu,
  CODE_FLT_INVALID_OPERATION = 0xC0000090u,
  CODE_FLT_OVERFLOW = 0xC0000091u,
  CODE_FLT_STACK_CHECK = 0xC0000092u,
  CODE_FLT_UNDERFLOW = 0xC0000093u,
  CODE_INT_DIVIDE_BY_ZERO = 0xC0000094u,
  CODE_INT_OVERFLOW = 0xC0000095u,
  CODE_PRIV_INSTRUCTION = 0xC0000096u,
  CODE_STACK_OVERFLOW = 0xC00000FDu,
  CODE_FATAL_APP_EXIT = 0x40000015u,  // abort()
  CODE_CPP_EXCEPTION = 0xE06D7363u,   // an exception nobody caught
};

// The name the report gives a code: the table's name, "C++ 异常" (in code
// page 936) for an uncaught exception, else nullptr.
const char* ExceptionName(unsigned code);

// Installs the signal handlers and the terminate handler, once. The static
// object of crash_reporter.cpp calls it at load.
void Install();
// Puts the previous handlers back.
void Uninstall();

// The report folder, ending in "/"; the folder is created. A folder longer
// than the reporter's 256 bytes is cut to what fits (still ending in "/").
// Empty: the default folder (Ostrel/Exceptions/ in the user's data folder).
void SetReportFolder(const std::string& folder);
std::string ReportFolder();
std::string DefaultReportFolder();

// True once a report was written (or its file could not be created).
bool ReportWritten();

// Tests only: walk the stack by the frame-pointer chain, as the reporter
// does when the unwinder is missing.
void ForceFramePointerWalk(bool on);

// The report's file name for a local time, without the folder:
// "<program> YYYY-MM-DD hh-mm-ss.mmm.xml".
std::string ReportFileName(const std::string& program, int year, int month, int day, int hour, int minute,
                           int second, int millisecond);

}  // namespace quill::crash
